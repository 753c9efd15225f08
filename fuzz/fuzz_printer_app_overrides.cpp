// lqrx-printer-app's page overrides (a client's Print-Job, Create-Job or
// Validate-Job carries them): any bytes read as an IPP message, its
// "overrides" read as the application reads them. Taken overrides hold only
// ranges from 1 up and choices in their bounds, and no two hold for the
// same page.
#include <cups/cups.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "overrides.h"

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size, at;
};

ssize_t ReadBytes(void* user, ipp_uchar_t* buffer, size_t bytes) {
    auto* in = static_cast<Bytes*>(user);
    const size_t n = bytes < in->size - in->at ? bytes : in->size - in->at;
    std::memcpy(buffer, in->data + in->at, n);
    in->at += n;
    return ssize_t(n);
}

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in{data, size, 0};
    ipp_t* message = ippNew();
    if (ippReadIO(&in, ReadBytes, 1, nullptr, message) != IPP_STATE_DATA) {
        ippDelete(message);
        return 0;
    }
    std::vector<lqrxapp::Override> list;
    const std::string why = lqrxapp::ReadOverrides(ippFindAttribute(message, "overrides", IPP_TAG_ZERO), list);
    Check(why.empty() || list.empty());
    Check(list.size() <= std::size_t(lqrxapp::kMaxOverrides));
    for (const auto& entry : list) {
        Check(!entry.pages.empty() || !entry.documents.empty());
        for (const auto* ranges : {&entry.pages, &entry.documents}) {
            Check(ranges->size() <= std::size_t(lqrxapp::kMaxOverrideRanges));
            for (const auto& r : *ranges) Check(r.first >= 1 && r.last >= r.first);
        }
        const auto& c = entry.choices;
        Check(c.darkness >= -100 && c.darkness <= 100);
        Check(c.quality == 0 || (c.quality >= IPP_QUALITY_DRAFT && c.quality <= IPP_QUALITY_HIGH));
        Check(c.copies >= 0 && c.copies <= LQRX_MAX_COPIES);
        Check(c.content == 0 || (c.content & (c.content - 1)) == 0);
    }
    // One override at most holds for a page: the first that does.
    for (int page = 1; page <= 4 && !list.empty(); ++page) {
        int holding = 0;
        for (const auto& entry : list) {
            bool in_pages = entry.pages.empty(), in_documents = entry.documents.empty();
            for (const auto& r : entry.pages) in_pages = in_pages || (page >= r.first && page <= r.last);
            for (const auto& r : entry.documents) in_documents = in_documents || (1 >= r.first && 1 <= r.last);
            holding += in_pages && in_documents;
        }
        Check(holding <= 1);
        lqrxapp::ChoicesFor(list, 1, page, lqrxapp::PageChoices{});
    }
    ippDelete(message);
    return 0;
}
