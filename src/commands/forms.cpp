// Forms and stored graphics: storing a label format read from a file,
// printing a label that recalls stored forms, placing and deleting a graphic
// that the printer holds.
#include "commands/forms.h"

#include "frame/field_record.h"
#include "frame/graphic_records.h"
#include "frame/printing.h"
#include "frame/whole_file.h"

using namespace lqrx;

namespace {

constexpr Export kSetForm{"K_Set_Form()"};
constexpr Export kPrintForm{"K_Print_Form()"};
constexpr Export kLoadGraphic{"K_Load_Graphic()"};
constexpr Export kDelGraphic{"K_Del_Graphic()"};

// A name of 100 or more characters is sent as the whole rest of the list.
constexpr std::size_t kListedNameLimit = 100;

// "r", the name, CR LF; of every ";," pair in the name only the comma stays.
void PutRecallLine(Line& lead, std::string_view name) {
    lead.Put('r');
    for (std::size_t i = 0; i < name.size(); ++i)
        if (!(name[i] == ';' && i + 1 < name.size() && name[i + 1] == ',')) lead.Put(name[i]);
    lead.Put("\r\n");
}

// The recall lines of a comma-separated list of form names, in which ";,"
// is a comma that belongs to the name. 0, or 2282 for two commas in a row
// behind a name.
int ComposeRecallLines(Line& lead, std::string_view names) {
    constexpr auto npos = std::string_view::npos;
    std::size_t at = 0;
    while (at < names.size()) {
        const std::string_view rest = names.substr(at);
        std::size_t comma = rest.find(',');
        if (comma == 0 || comma == npos || comma >= kListedNameLimit) {
            lead.Put('r');
            lead.Put(rest);
            lead.Put("\r\n");
            return 0;
        }
        while (comma != npos && rest[comma - 1] == ';') comma = rest.find(',', comma + 1);
        const std::size_t end = comma == npos ? rest.size() : comma;
        if (end + 1 < rest.size() && rest[end + 1] == ',') return LQRX_PRINT_FORM_COMMAS;
        PutRecallLine(lead, rest.substr(0, end));
        at += end + 1;
    }
    return 0;
}

}  // namespace

namespace lqrx {

std::size_t StoreLinePlace(std::string_view content) {
    const std::size_t n = content.size();
    // The print line: "E" with LF before it and CR behind it.
    std::size_t print_line = 0;
    for (std::size_t i = n >= 3 ? n - 2 : 0; i >= 1; --i) {
        if (content[i] == 'E' && content[i - 1] == '\n' && content[i + 1] == '\r') {
            print_line = i;
            break;
        }
    }
    if (print_line != 0) {
        // The quantity line in front of it: "Q" with LF before it and a digit behind it.
        for (std::size_t j = print_line - 1; j >= 1; --j)
            if (content[j] == 'Q' && content[j - 1] == '\n' && IsDigit(content[j + 1])) return j;
        return print_line;
    }
    for (std::size_t k = n >= 2 ? n - 1 : 0; k >= 1; --k)
        if (content[k - 1] == '\r' && content[k] == '\n') return k + 1;
    return n;
}

}  // namespace lqrx

extern "C" {

LQRX_API int LQRX_CALL K_Set_Form(const char* formfile, const char* form_name, int mem_mode) {
    kSetForm.Trace().Text("formfile", formfile).Text("form_name", form_name).Int("mem_mode", mem_mode);
    if (int rc = Check(kSetForm, LQRX_SET_FORM_ARGUMENT)
                     .Range("mem_mode", mem_mode, 1, 2)
                     .Text("form_name", form_name)
                     .NotNull("formfile", formfile)
                     .result())
        return rc;
    if (int rc = kSetForm.RequireJob(LQRX_SET_FORM_ARGUMENT)) return rc;
    Line store;
    store.Put('s').Put(MemoryLetter(mem_mode)).Put(TextOf(form_name)).Crlf();
    if (!store.ok()) return kSetForm.Refuse(LQRX_SET_FORM_ARGUMENT, "%s", "form_name is too long for its record");

    static_assert(LQRX_MAX_FORM_FILE <= UINT32_MAX);
    WholeFile file;
    if (int rc = file.Read(kSetForm, formfile, LQRX_MAX_FORM_FILE, LQRX_SET_FORM_OPEN, LQRX_SET_FORM_MEMORY))
        return rc;
    const std::size_t place = StoreLinePlace({reinterpret_cast<const char*>(file.data()), file.size()});
    int rc = 0;
    if (place > UINT32_MAX - store.size()) rc = ReportNoBufferMemory();
    else rc = On_WriteToBuffer(Job().JobBuffer, static_cast<uint32_t>(place) + store.size());
    if (rc == 0) {
        AppendToJob(file.data(), static_cast<uint32_t>(place));
        AppendToJob(store.data(), store.size());
    }
    return rc;
}

LQRX_API int LQRX_CALL K_Print_Form(int width, int height, int copies, int amount, const char* form_name) {
    kPrintForm.Trace()
        .Int("width", width)
        .Int("height", height)
        .Int("copies", copies)
        .Int("amount", amount)
        .Text("form_name", form_name);
    if (int rc = Check(kPrintForm, LQRX_PRINT_FORM_ARGUMENT)
                     .AtLeast("width", width, 1)
                     .AtLeast("height", height, 1)
                     .Range("copies", copies, 1, LQRX_MAX_COPIES)
                     .Range("amount", amount, 1, LQRX_MAX_AMOUNT)
                     .Text("form_name", form_name)
                     .result())
        return rc;
    if (int rc = kPrintForm.RequireJob(LQRX_PRINT_FORM_ARGUMENT)) return rc;

    // In storage of its own: CloseLabel composes the size record behind it
    // in a Line.
    LocalLine lead;
    if (ComposeRecallLines(lead, TextOf(form_name)))
        return kPrintForm.Refuse(LQRX_PRINT_FORM_COMMAS, LQRX_MSG_FORM_NAME_COMMAS, "%s",
                                 "form_name holds an empty name between two commas");
    static constexpr std::string_view kOverlay[] = {"", "A1\r\n", "A2\r\n"};
    const int logic = Job().LogicMode;
    lead.Put(kOverlay[InRange(logic, 0, 2) ? logic : 0]);
    if (!lead.ok()) return kPrintForm.Refuse(LQRX_PRINT_FORM_ARGUMENT, "%s", "form_name is too long for its records");

    const int rc = CloseLabel(width, height, copies, amount, lead.view());
    if (rc == kCloseLabelDoesNotFit)
        return kPrintForm.Refuse(LQRX_PRINT_FORM_ARGUMENT, "%s", "the label's closing records do not fit the label header");
    return rc;
}

LQRX_API int LQRX_CALL K_Load_Graphic(int x, int y, const char* graphic_name) {
    kLoadGraphic.Trace().Int("x", x).Int("y", y).Text("graphic_name", graphic_name);
    if (int rc = Check(kLoadGraphic, LQRX_LOAD_GRAPHIC_ARGUMENT)
                     .Position(x, y)
                     .Text("graphic_name", graphic_name)
                     .result())
        return rc;
    Line line;
    PutGraphicPlacement(line, x, y, TextOf(graphic_name));
    return kLoadGraphic.ToFields(line, LQRX_LOAD_GRAPHIC_ARGUMENT);
}

// mem_mode 1 deletes from module A, any other value from module B.
LQRX_API int LQRX_CALL K_Del_Graphic(int mem_mode, const char* graphic) {
    kDelGraphic.Trace().Int("mem_mode", mem_mode).Text("graphic", graphic);
    if (int rc = Check(kDelGraphic, LQRX_DEL_GRAPHIC_ARGUMENT).Text("graphic", graphic).result()) return rc;
    Line line;
    PutGraphicDelete(line, MemoryLetter(mem_mode), TextOf(graphic));
    return kDelGraphic.ToJob(line, LQRX_DEL_GRAPHIC_ARGUMENT);
}

}  // extern "C"
