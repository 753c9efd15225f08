// Page overrides refused when the job is created: Print-Job, Create-Job and
// Validate-Job answer client-error-attributes-or-values-not-supported, with
// the overrides among the unsupported attributes, for overrides the printer
// cannot honour (overrides.h says which).
//
// PAPPL 1.3 has no hook for a job's attributes; it checks a request's
// document attributes in _papplJobValidateDocumentAttributes, which it
// reaches through its symbol table (as the job entry points of
// job_threads.cpp), so the program's definition stands in for it: PAPPL's
// checks, then the overrides. A job reaching its printer is checked again
// when it starts (labels.cpp).
#include <pappl/pappl.h>

#include <string>
#include <vector>

#include "app.h"
#include "overrides.h"

#define LQRX_APP_EXPORT __attribute__((visibility("default")))

extern "C" LQRX_APP_EXPORT bool _papplJobValidateDocumentAttributes(pappl_client_t* client) {
    static const auto next =
        reinterpret_cast<bool (*)(pappl_client_t*)>(lqrxapp::PapplNext("_papplJobValidateDocumentAttributes"));
    const bool valid = next(client);
    ipp_t* request = papplClientGetRequest(client);
    ipp_attribute_t* attr = request != nullptr ? ippFindAttribute(request, "overrides", IPP_TAG_ZERO) : nullptr;
    if (attr == nullptr) return valid;
    std::vector<lqrxapp::Override> overrides;
    const std::string why = lqrxapp::ReadOverrides(attr, overrides);
    if (why.empty()) return valid;
    papplLogClient(client, PAPPL_LOGLEVEL_ERROR, "The overrides are refused: %s.", why.c_str());
    papplClientRespondIPPUnsupported(client, attr);
    return false;
}
