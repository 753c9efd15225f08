/*
 * A Windows program that uses lqrx.dll the way Windows applications do: it
 * loads the DLL by name (from the program's own folder first), finds every
 * export by name, and prints a label to a file through the port library
 * beside the DLL. It checks the file and exits 0 when all went well.
 *
 *   host.exe [file]      (default: host_label.prn in the current folder)
 */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "lqrx.h"
#include "lqrx_export_names.h"

/* The calls this program makes, with the DLL's calling convention. */
typedef void(LQRX_CALL* SetMessageSinkFn)(K_MessageSink sink, void* user);
typedef int(LQRX_CALL* CreatePrnFn)(int selection, const char* filename);
typedef int(LQRX_CALL* PrnTextFn)(int x, int y, int ori, int font, int type, int hor_factor, int ver_factor,
                                  char mode, int numeric, const char* data);
typedef int(LQRX_CALL* PrnBarcodeFn)(int x, int y, int ori, char type, int narrow, int width, int height,
                                     char mode, int numeric, const char* data);
typedef int(LQRX_CALL* DrawBoxFn)(char mode, int x, int y, int width, int height, int top, int side);
typedef int(LQRX_CALL* PrintOutFn)(int width, int height, int copies, int amount);
typedef void(LQRX_CALL* ClosePrnFn)(void);
typedef int(LQRX_CALL* VersionFn)(int show);

/* The label's bytes as the printer receives them. */
static const char kExpected[] =
    "\002L\r\nD11\r\n"
    "121100000400030Hello from Windows\r\n"
    "1E5206001000030LQRX-0042\r\n"
    "A2\r\n1X1100000200020b0400020000030003\r\nA1\r\n"
    "^01\r\nQ0001\r\nE\r\n";

static int messages;

/* No message box may wait for a click: every message is printed instead. */
static void PrintMessage(int id, const char* caption, const char* text, int icon, void* user) {
    (void)icon;
    (void)user;
    ++messages;
    fprintf(stderr, "message %d: %s: %s\n", id, caption, text);
}

static FARPROC Find(HMODULE dll, const char* name) {
    FARPROC f = GetProcAddress(dll, name);
    if (!f) fprintf(stderr, "lqrx.dll does not export %s\n", name);
    return f;
}

/* The file's bytes, at most room; -1 when it cannot be read. */
static long ReadAll(const char* path, char* out, long room) {
    FILE* file = fopen(path, "rb");
    if (!file) return -1;
    long length = (long)fread(out, 1, (size_t)room, file);
    fclose(file);
    return length;
}

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "host_label.prn";
    HMODULE dll = LoadLibraryW(L"lqrx.dll");
    if (!dll) {
        fprintf(stderr, "lqrx.dll does not load (error %lu)\n", (unsigned long)GetLastError());
        return 1;
    }

    int missing = 0, found = 0;
    for (const char* const* name = kLqrxExports; *name; ++name) {
        if (Find(dll, *name))
            ++found;
        else
            ++missing;
    }
    if (missing) return 1;

    /* (Casts between function pointer types are how GetProcAddress is used.) */
    SetMessageSinkFn set_sink = (SetMessageSinkFn)(void (*)(void))Find(dll, "K_Set_MessageSink");
    CreatePrnFn create_prn = (CreatePrnFn)(void (*)(void))Find(dll, "K_CreatePrn");
    PrnTextFn prn_text = (PrnTextFn)(void (*)(void))Find(dll, "K_Prn_Text");
    PrnBarcodeFn prn_barcode = (PrnBarcodeFn)(void (*)(void))Find(dll, "K_Prn_Barcode");
    DrawBoxFn draw_box = (DrawBoxFn)(void (*)(void))Find(dll, "K_Draw_Box");
    PrintOutFn print_out = (PrintOutFn)(void (*)(void))Find(dll, "K_Print_Out");
    ClosePrnFn close_prn = (ClosePrnFn)(void (*)(void))Find(dll, "K_ClosePrn");
    VersionFn version = (VersionFn)(void (*)(void))Find(dll, "K_Get_DLL_VersionA");

    set_sink(PrintMessage, NULL);
    if (version(0) != LQRX_VERSION_NUMBER) {
        fprintf(stderr, "lqrx.dll is version %d, this program was built for %d\n", version(0), LQRX_VERSION_NUMBER);
        return 1;
    }
    DeleteFileA(path);
    int results[5];
    results[0] = create_prn(0, path);
    results[1] = prn_text(30, 40, 1, 2, 0, 1, 1, 'N', 0, "Hello from Windows");
    results[2] = prn_barcode(30, 100, 1, 'E', 2, 5, 60, 'N', 0, "LQRX-0042");
    results[3] = draw_box('A', 20, 20, 400, 200, 3, 3);
    results[4] = print_out(1, 1, 1, 1);
    close_prn();
    for (int i = 0; i < 5; ++i) {
        if (results[i] != 0) {
            fprintf(stderr, "call %d of the label returned %d\n", i + 1, results[i]);
            return 1;
        }
    }
    if (messages) return 1;

    char bytes[1024];
    long length = ReadAll(path, bytes, (long)sizeof bytes);
    const long expected = (long)(sizeof kExpected - 1);
    if (length != expected || memcmp(bytes, kExpected, (size_t)expected) != 0) {
        fprintf(stderr, "%s holds %ld bytes, not the %ld of the label:\n", path, length, expected);
        if (length > 0) fwrite(bytes, 1, (size_t)length, stderr);
        return 1;
    }
    FreeLibrary(dll);
    printf("%d exports found; the label went to %s\n", found, path);
    return 0;
}
