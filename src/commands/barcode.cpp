// One-dimensional barcodes: the printer draws the symbol from its type
// letter; the library checks the data of the types whose data has a fixed
// form and writes one field record.
#include <cstdint>

#include "frame/field_record.h"

using namespace lqrx;

namespace {

constexpr Export kPrnBarcode{"K_Prn_Barcode()"};

constexpr FieldModeCodes kBarcodeModes{LQRX_PRN_BARCODE_MODE_A_NOT_NUMERIC, LQRX_PRN_BARCODE_MODE_C_NOT_NUMERIC,
                                       LQRX_PRN_BARCODE_MODE};

constexpr int kMaxBarWidth = 25;

enum class Rule : uint8_t {
    Unknown,      // no such type
    Free,         // any data
    Digits,       // digits, any length
    ExactDigits,  // exactly `length` digits
    MaxDigits,    // at most `length` digits
    StartCode,    // one of A, B, C, D (upper case)
};

struct BarcodeType {
    Rule rule;
    uint8_t length;
    int16_t length_error;     // message 101
    int16_t character_error;  // message 106
};

// By upper-case letter, A to V. P and V are written in lower case.
constexpr BarcodeType kTypes[] = {
    /* A */ {Rule::Free, 0, 0, 0},
    /* B */ {Rule::ExactDigits, 11, 2343, 2342},
    /* C */ {Rule::ExactDigits, 6, 2345, 2344},
    /* D */ {Rule::Digits, 0, 0, 2346},
    /* E */ {Rule::Free, 0, 0, 0},
    /* F */ {Rule::ExactDigits, 12, 2348, 2347},
    /* G */ {Rule::ExactDigits, 7, 2350, 2349},
    /* H */ {Rule::Free, 0, 0, 0},
    /* I */ {Rule::Free, 0, 0, 0},
    /* J */ {Rule::Digits, 0, 0, 2351},
    /* K */ {Rule::MaxDigits, 14, 2353, 2352},
    /* L */ {Rule::Digits, 0, 0, 2354},
    /* M */ {Rule::ExactDigits, 2, 2356, 2355},
    /* N */ {Rule::ExactDigits, 5, 2358, 2357},
    /* O */ {Rule::Free, 0, 0, 0},
    /* P */ {Rule::Digits, 0, 0, 2359},
    /* Q */ {Rule::ExactDigits, 19, 2361, 2360},
    /* R */ {Rule::ExactDigits, 18, 2363, 2362},
    /* S */ {Rule::Digits, 0, 0, 2364},
    /* T */ {Rule::Free, 0, 0, 0},
    /* U */ {Rule::Unknown, 0, 0, 0},
    /* V */ {Rule::StartCode, 1, 2366, 2365},
};

const BarcodeType* FindType(char letter) {
    const char upper = UpperCase(letter);
    if (upper < 'A' || upper > 'V') return nullptr;
    const BarcodeType& type = kTypes[upper - 'A'];
    return type.rule == Rule::Unknown ? nullptr : &type;
}

// The letter as the record holds it: as given, P and V in lower case.
char RecordLetter(char letter) {
    const char upper = UpperCase(letter);
    return upper == 'P' || upper == 'V' ? LowerCase(letter) : letter;
}

int RefuseLength(const BarcodeType& type, std::string_view data, const char* bound) {
    return kPrnBarcode.Refuse(type.length_error, "data has %zu characters; type '%c' takes %s %zu", data.size(),
                              static_cast<char>('A' + (&type - kTypes)), bound, static_cast<std::size_t>(type.length));
}

// 0, or the refusal of the data by the type's rule.
int CheckData(const BarcodeType& type, std::string_view data) {
    switch (type.rule) {
    case Rule::Unknown:
    case Rule::Free: return 0;
    case Rule::Digits: break;
    case Rule::ExactDigits:
        if (data.size() != type.length) return RefuseLength(type, data, "exactly");
        break;
    case Rule::MaxDigits:
        if (data.size() > type.length) return RefuseLength(type, data, "at most");
        break;
    case Rule::StartCode:
        if (data.size() != type.length) return RefuseLength(type, data, "exactly");
        if (data[0] < 'A' || data[0] > 'D')
            return kPrnBarcode.Refuse(type.character_error, LQRX_MSG_NOT_NUMERIC,
                                      "data starts with '%c', not a start code A..D", data[0]);
        return 0;
    }
    if (NoNonDigit(data)) return 0;
    std::size_t at = 0;
    while (IsDigit(data[at])) ++at;
    return kPrnBarcode.Refuse(type.character_error, LQRX_MSG_NOT_NUMERIC,
                              "data character %zu (0x%02X) is not a digit", at + 1,
                              static_cast<unsigned char>(data[at]));
}

}  // namespace

extern "C" LQRX_API int LQRX_CALL K_Prn_Barcode(int x, int y, int ori, char type, int narrow, int width,
                                                int height, char mode, int numeric, const char* data) {
    kPrnBarcode.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("ori", ori)
        .Char("type", type)
        .Int("narrow", narrow)
        .Int("width", width)
        .Int("height", height)
        .Char("mode", mode)
        .Int("numeric", numeric)
        .Text("data", data);
    if (int rc = Check(kPrnBarcode, LQRX_PRN_BARCODE_ARGUMENT)
                     .Position(x, y)
                     .Range("ori", ori, 1, 4)
                     .Range("narrow", narrow, 0, kMaxBarWidth)
                     .Range("width", width, 0, kMaxBarWidth)
                     .Range("height", height, 0, 999)
                     .Range("numeric", numeric, 0, 99)
                     .NotNull("data", data)
                     .result())
        return rc;
    const BarcodeType* rule = FindType(type);
    if (!rule) return kPrnBarcode.RefuseLetter(LQRX_PRN_BARCODE_TYPE, "type", type, "the barcode letters A..V");
    const std::string_view text = TextOf(data);
    if (int rc = CheckData(*rule, text)) return rc;

    Line line;
    PutFieldHead(line, ori, RecordLetter(type), width, narrow, height, y, x)
        .Put(text)
        .Crlf();
    if (int rc = PutFieldMode(kPrnBarcode, line, UpperCase(mode), numeric, text, kBarcodeModes)) return rc;
    return kPrnBarcode.ToFields(line, LQRX_PRN_BARCODE_ARGUMENT);
}
