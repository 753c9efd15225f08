// MaxiCode symbols.
//
//   ori "u" "00000" row(y) column(x) primary(5) secondary(4) country(3)
//   service(3) data CR LF
#include "frame/export.h"
#include "frame/field_record.h"
#include "lqrx.h"
#include "symbols/field_modes.h"
#include "symbols/symbols.h"

namespace lqrx {

namespace {
// Refusals from either export carry this caption, because the shared builder does all the
// checking; the other two captions serve only the traces.
constexpr Export kBuilder{"On_Bar2d_Maxi()"};
constexpr Export kMaxi{"K_Bar2d_Maxi()"};
constexpr Export kMaxiOri{"K_Bar2d_Maxi_Ori()"};
}  // namespace

int On_Bar2d_Maxi(int x, int y, int ori, int primary, int secondary, int country, int service, char mode,
                  int numeric, const char* data) {
    const SymbolModeRules& rules = kMaxiModes;
    // RefusesStep hands an out-of-range step to the range check and replaces an accepted one by 0,
    // which passes. As kMaxiModes checks the step always, numeric 120 is refused even in mode N,
    // which never writes it. The null check has to stay ahead of Resolve, which takes data as a
    // string_view, and that cannot be built from a null pointer.
    if (int rc = Check(kBuilder, rules.argument)
                     .Position(x, y)
                     .Range("ori", ori, 1, 4)
                     .Range("primary", primary, 0, 99999)
                     .Range("secondary", secondary, 0, 9999)
                     .Range("country", country, 0, 999)
                     .Range("service", service, 0, 999)
                     .Range("numeric", rules.RefusesStep(numeric) ? numeric : 0, 0, kMaxStep)
                     .NotNull("data", data)
                     .result())
        return rc;

    SymbolMode field_mode;
    if (int rc = SymbolMode::Resolve(kBuilder, rules, mode, numeric, data, field_mode)) return rc;

    Line line;
    field_mode.PutBefore(line);
    // No separators stand between the numbers, so the zero padding alone marks where each ends:
    // primary 12345, secondary 67, country 840 and service 1 give "123450067840001". Row y goes
    // before column x, the reverse of the parameter order.
    PutFieldHead(line, ori, 'u', 0, 0, 0, y, x).Pad5(primary).Pad4(secondary).Pad3(country).Pad3(service);
    line.Put(data);
    field_mode.PutEnd(line);
    // Until this call the record exists only in the local line, so an earlier return leaves no
    // partial record behind.
    return kBuilder.ToFields(line, rules.argument);
}

}  // namespace lqrx

using namespace lqrx;

extern "C" LQRX_API int LQRX_CALL K_Bar2d_Maxi(int x, int y, int primary, int secondary, int country, int service,
                                               char mode, int numeric, const char* data) {
    kMaxi.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("primary", primary)
        .Int("secondary", secondary)
        .Int("country", country)
        .Int("service", service)
        .Char("mode", mode)
        .Int("numeric", numeric)
        .Text("data", data);
    // Rotation is fixed at 1 here; otherwise the call equals K_Bar2d_Maxi_Ori.
    return On_Bar2d_Maxi(x, y, 1, primary, secondary, country, service, mode, numeric, data);
}

extern "C" LQRX_API int LQRX_CALL K_Bar2d_Maxi_Ori(int x, int y, int ori, int primary, int secondary, int country,
                                                   int service, char mode, int numeric, const char* data) {
    // Traced before any check, so the values are the caller's own, including ones that the builder
    // then refuses.
    kMaxiOri.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("ori", ori)
        .Int("primary", primary)
        .Int("secondary", secondary)
        .Int("country", country)
        .Int("service", service)
        .Char("mode", mode)
        .Int("numeric", numeric)
        .Text("data", data);
    return On_Bar2d_Maxi(x, y, ori, primary, secondary, country, service, mode, numeric, data);
}
