// PAPPL 1.3 browses DNS-SD for its device lists (the "devices" command, the
// web page that adds a printer) even when it could not reach an Avahi daemon,
// and Avahi asserts on the missing client: the whole server aborted when a
// user opened the page on a machine without the daemon. The program's own
// definition stands in for Avahi's (PAPPL reaches it through the symbol
// table) and refuses a browse without a client, which PAPPL takes as a
// browse that could not start.
#include <avahi-client/lookup.h>
#include <dlfcn.h>

using Browse = AvahiServiceBrowser* (*)(AvahiClient*, AvahiIfIndex, AvahiProtocol, const char*, const char*,
                                        AvahiLookupFlags, AvahiServiceBrowserCallback, void*);

extern "C" __attribute__((visibility("default"))) AvahiServiceBrowser* avahi_service_browser_new(
    AvahiClient* client, AvahiIfIndex interface, AvahiProtocol protocol, const char* type, const char* domain,
    AvahiLookupFlags flags, AvahiServiceBrowserCallback callback, void* userdata) {
    if (client == nullptr) return nullptr;
    static const auto real = reinterpret_cast<Browse>(dlsym(RTLD_NEXT, "avahi_service_browser_new"));
    if (real == nullptr) return nullptr;
    return real(client, interface, protocol, type, domain, flags, callback, userdata);
}
