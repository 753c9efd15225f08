// The network printer list: printers named in LQRX_NET_PRINTERS, in the
// per-user printers file ($XDG_CONFIG_HOME/lqrx/printers, by default
// ~/.config/lqrx/printers), in the system printers file (LQRX_SYSTEM_PRINTERS,
// by default /etc/lqrx/printers), then printers that advertise raw printing
// (_pdl-datastream._tcp) through DNS-SD while an Avahi daemon runs. The same
// address is listed once, under its first name.
//
// Printers file: one printer a line, "host", "host:port" or
// "name = host[:port]" ("[v6 address]:port" for IPv6; port 9100 when none is
// given); blank lines and lines starting with "#" are skipped, and so are
// invalid lines and lines longer than 1024 bytes. LQRX_NET_PRINTERS takes
// the same entries separated by ";".
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/simple-watch.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "port/port.h"
#include "port/printer_text.h"

namespace lqrxport {

namespace {

// Upper limit in milliseconds for the whole DNS-SD search. It is checked between poll rounds of up
// to 50 ms, so a search can run slightly past it.
constexpr int kBrowseMs = 1500;

// The first kMaxPrintersFile of a regular file; empty when there is none.
std::string ReadSmallFile(const std::string& path) {
    // O_NONBLOCK matters when the path names a FIFO: without it the open would wait for a writer
    // and never reach the file type check below.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st;
    std::string text;
    // The type is taken from the open descriptor, not the path, so the file checked is the file
    // read even if the path is replaced meanwhile.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.resize(kMaxPrintersFile);
        std::size_t got = 0;
        while (got < kMaxPrintersFile) {
            ssize_t n = read(fd, text.data() + got, kMaxPrintersFile - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // Cuts off the unused zero bytes of the buffer; after a read error the part already read
        // is kept. The size limit can fall in the middle of a line, hence the pass through
        // KeepWholeLines.
        text.resize(got);
        KeepWholeLines(&text);
    }
    close(fd);
    return text;
}

// Only absolute directories count. With XDG_CONFIG_HOME=conf and HOME=/home/u the result is
// /home/u/.config/lqrx/printers; with neither usable it is empty, and the caller skips the
// per-user file.
std::string UserPrintersFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') return std::string(config) + "/lqrx/printers";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.config/lqrx/printers";
    return {};
}

// ---- DNS-SD through Avahi, loaded only when it is there -------------------

struct Avahi {
    decltype(&avahi_simple_poll_new) poll_new;
    decltype(&avahi_simple_poll_get) poll_get;
    decltype(&avahi_simple_poll_iterate) poll_iterate;
    decltype(&avahi_simple_poll_free) poll_free;
    decltype(&avahi_client_new) client_new;
    decltype(&avahi_client_free) client_free;
    decltype(&avahi_service_browser_new) browser_new;
    decltype(&avahi_service_browser_free) browser_free;
    decltype(&avahi_service_resolver_new) resolver_new;
    decltype(&avahi_service_resolver_free) resolver_free;
    decltype(&avahi_address_snprint) address_print;
};

// F is deduced from the slot, so each symbol is cast to the type declared in the Avahi headers. A
// missing symbol gives false, which ends the && chain in LoadAvahi.
template <typename F>
bool Find(void* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

const Avahi* LoadAvahi() {
    static Avahi api;
    // Runs once per process, and a failure is remembered as well. The library is never unloaded,
    // because the pointers in api stay in use; a partly filled api is not handed out.
    static const bool loaded = [] {
        void* library = dlopen("libavahi-client.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        // dlsym on this handle also searches the library's dependencies, which is how the poll and
        // address functions of libavahi-common are found.
        return Find(library, "avahi_simple_poll_new", api.poll_new) &&
               Find(library, "avahi_simple_poll_get", api.poll_get) &&
               Find(library, "avahi_simple_poll_iterate", api.poll_iterate) &&
               Find(library, "avahi_simple_poll_free", api.poll_free) &&
               Find(library, "avahi_client_new", api.client_new) && Find(library, "avahi_client_free", api.client_free) &&
               Find(library, "avahi_service_browser_new", api.browser_new) &&
               Find(library, "avahi_service_browser_free", api.browser_free) &&
               Find(library, "avahi_service_resolver_new", api.resolver_new) &&
               Find(library, "avahi_service_resolver_free", api.resolver_free) &&
               Find(library, "avahi_address_snprint", api.address_print);
    }();
    return loaded ? &api : nullptr;
}

// State shared by the callbacks through their data pointer. It lives on the stack of
// AddDnsSdPrinters, so the client must be freed before that function returns.
struct Browse {
    const Avahi* api;
    AvahiClient* client = nullptr;
    std::vector<Device>* list;
    // Resolvers started whose Resolved call is still to come.
    int pending = 0;
    bool all_for_now = false;
    bool failed = false;
};

void Resolved(AvahiServiceResolver* r, AvahiIfIndex interface, AvahiProtocol, AvahiResolverEvent event,
              const char* name, const char*, const char*, const char*, const AvahiAddress* address, uint16_t port,
              AvahiStringList*, AvahiLookupResultFlags, void* data) {
    auto* browse = static_cast<Browse*>(data);
    if (event == AVAHI_RESOLVER_FOUND && address && name) {
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        browse->api->address_print(text, sizeof text, address);
        std::string where = text;
        if (address->proto == AVAHI_PROTO_INET6) {
            // A link-local address is ambiguous without its interface, so interface 2 adds "%2"
            // inside the brackets.
            if (std::strncmp(text, "fe80:", 5) == 0) where += "%" + Decimal(interface);
            where = "[" + where + "]";
        }
        where += ":" + Decimal(port);
        std::string label = CleanName(name);
        // The entry has the form "name = host:port", so a name that itself contains "=" would be
        // split in the wrong place; such a printer is listed by address alone.
        AddPrinterEntry(label.find('=') == std::string::npos ? label + " = " + where : where, browse->list);
    }
    // Done for failed lookups too. Freeing the resolver prevents a second callback, so pending
    // drops exactly once for each resolver.
    browse->api->resolver_free(r);
    --browse->pending;
}

void Browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
             const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* data) {
    auto* browse = static_cast<Browse*>(data);
    switch (event) {
    case AVAHI_BROWSER_NEW:
        // At most 64 lookups are open at once, and a service announced beyond that is skipped, not
        // queued. Only a resolver that was really created is counted; otherwise the search would
        // wait for a callback that never comes.
        if (browse->pending < 64 &&
            browse->api->resolver_new(browse->client, interface, protocol, name, type, domain, AVAHI_PROTO_UNSPEC,
                                      AvahiLookupFlags(0), Resolved, browse))
            ++browse->pending;
        break;
    case AVAHI_BROWSER_ALL_FOR_NOW: browse->all_for_now = true; break;
    case AVAHI_BROWSER_FAILURE: browse->failed = true; break;
    default: break;
    }
}

// Avahi can call this before client_new has returned, while browse.client is still null, so it
// touches only the flag.
void ClientState(AvahiClient*, AvahiClientState state, void* data) {
    if (state == AVAHI_CLIENT_FAILURE) static_cast<Browse*>(data)->failed = true;
}

void AddDnsSdPrinters(std::vector<Device>& list) {
    // Only the exact value "0" turns the search off; an empty value leaves it on.
    const char* wanted = std::getenv("LQRX_DNSSD");
    if (wanted && std::strcmp(wanted, "0") == 0) return;
    // Only a running daemon is asked; nothing is started for this.
    struct stat st;
    if (stat("/run/avahi-daemon/socket", &st) != 0 || !S_ISSOCK(st.st_mode)) return;
    const Avahi* api = LoadAvahi();
    if (!api) return;
    AvahiSimplePoll* poll = api->poll_new();
    if (!poll) return;
    Browse browse{api, nullptr, &list};
    int error = 0;
    browse.client = api->client_new(api->poll_get(poll), AvahiClientFlags(0), ClientState, &browse, &error);
    if (browse.client) {
        AvahiServiceBrowser* browser =
            api->browser_new(browse.client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, "_pdl-datastream._tcp", nullptr,
                             AvahiLookupFlags(0), Browsed, &browse);
        if (browser) {
            const int64_t end = NowMs() + kBrowseMs;
            // Callbacks run inside poll_iterate on this thread, so Browse needs no lock. The end
            // of the announcements is not enough to stop: with two resolvers pending, the loop
            // goes on until both have reported, the client or browser fails, or time runs out.
            while (!browse.failed && !(browse.all_for_now && browse.pending == 0) && NowMs() < end)
                if (api->poll_iterate(poll, 50) != 0) break;
            api->browser_free(browser);
        }
        api->client_free(browse.client);  // frees the resolvers still open
    }
    // Freed last, since the client keeps its watches and timers in this poll object.
    api->poll_free(poll);
}

}  // namespace

// DNS-SD answers arrive in no fixed order, so they come after the configured sources. Each call
// builds the list afresh and can take as long as the DNS-SD search.
std::vector<Device> FindNetPrinters() {
    std::vector<Device> list;
    if (const char* named = std::getenv("LQRX_NET_PRINTERS")) AddPrinterEntries(named, ';', &list);
    std::string user = UserPrintersFile();
    if (!user.empty()) AddPrinterEntries(ReadSmallFile(user), '\n', &list);
    // An empty variable counts as unset and selects the default file.
    const char* system = std::getenv("LQRX_SYSTEM_PRINTERS");
    AddPrinterEntries(ReadSmallFile(system && *system ? system : "/etc/lqrx/printers"), '\n', &list);
    AddDnsSdPrinters(list);
    return list;
}

}  // namespace lqrxport
