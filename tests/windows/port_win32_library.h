// The Windows port library as the tests under Wine load it (see
// LoadModule), every function found by name (undecorated, as callers find
// them).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lqrx_port.h"

namespace port_win32 {

// Loads the port DLL once per process and resolves its exports into typed function pointers, which
// the tests then call. Get builds the one shared table on first use: LoadModule picks the DLL,
// then Find fills each slot and remembers the first name it could not resolve. Neither failure is
// reported here; PortTest::SetUp checks module and missing before it calls through any pointer,
// then puts the port in a known state. Job makes data whose position can be recognised, and
// FirstDifference tells where the received bytes part from it.
struct PortLibrary {
    HMODULE module = nullptr;
    std::string missing;  // the first function not found
    // decltype takes the signature from lqrx_port.h without evaluating its operand, so the test
    // program needs no import library for these names. A slot stays null when its export is
    // absent.
    decltype(&::PortOpen) Open = nullptr;
    decltype(&::PortOpenNumber) OpenNumber = nullptr;
    decltype(&::PortClose) Close = nullptr;
    decltype(&::PortWrite) Write = nullptr;
    decltype(&::PortRead) Read = nullptr;
    decltype(&::PortSetTimeouts) SetTimeouts = nullptr;
    decltype(&::PortErrorDialogOn) ErrorDialogOn = nullptr;
    decltype(&::PortErrorDialogOff) ErrorDialogOff = nullptr;
    decltype(&::PortProcessDialogOn) ProcessDialogOn = nullptr;
    decltype(&::PortProcessDialogOff) ProcessDialogOff = nullptr;
    decltype(&::PortSetSerial) SetSerial = nullptr;
    decltype(&::PortUsbCount) UsbCount = nullptr;
    decltype(&::PortUsbName) UsbName = nullptr;
    decltype(&::PortUsbPath) UsbPath = nullptr;
    decltype(&::PortNetCount) NetCount = nullptr;
    decltype(&::PortNetName) NetName = nullptr;
    decltype(&::PortNetList) NetList = nullptr;
    decltype(&::PortNewHandle) NewHandle = nullptr;
    decltype(&::PortFreeHandle) FreeHandle = nullptr;
    decltype(&::PortOpenHandle) OpenHandle = nullptr;
    decltype(&::PortOpenNumberHandle) OpenNumberHandle = nullptr;
    decltype(&::PortCloseHandle) CloseHandle = nullptr;
    decltype(&::PortWriteHandle) WriteHandle = nullptr;
    decltype(&::PortReadHandle) ReadHandle = nullptr;
    decltype(&::PortSetTimeoutsHandle) SetTimeoutsHandle = nullptr;
    decltype(&::PortSetSerialHandle) SetSerialHandle = nullptr;
    decltype(&::PortSetDialogsHandle) SetDialogsHandle = nullptr;

    // The static local is initialised once, at the first call, even with several threads, and is
    // const from then on.
    static const PortLibrary& Get() {
        static const PortLibrary library = Load();
        return library;
    }

private:
    // With no module each slot becomes null and missing holds the first name asked for,
    // "PortOpen". The step through void* avoids a compiler warning about casts between unrelated
    // function types.
    template <typename F>
    void Find(F& slot, const char* name) {
        slot = module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
        if (!slot && missing.empty()) missing = name;
    }

    // LQRXPORT_DLL, else the build's own (LQRXPORT_PATH, a Unix path of
    // the build folder: Wine's drive Z: is the Unix root), else
    // lqrxport.dll beside the test program.
    static HMODULE LoadModule() {
        wchar_t path[MAX_PATH];
        DWORD n = GetEnvironmentVariableW(L"LQRXPORT_DLL", path, MAX_PATH);
        // n is 0 for an unset variable and at least MAX_PATH for a value that does not fit; both
        // fall through. A value that fits is final: if that DLL fails to load, the result is null
        // and no other place is tried.
        if (n > 0 && n < MAX_PATH) return LoadLibraryW(path);
#ifdef LQRXPORT_PATH
        std::string built = LQRXPORT_PATH;
        // For example "/build/lqrxport.dll" becomes "Z:\build\lqrxport.dll".
        if (!built.empty() && built[0] == '/') built = "Z:" + built;
        for (char& c : built)
            if (c == '/') c = '\\';
        if (HMODULE module = LoadLibraryA(built.c_str())) return module;
#endif
        n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        // A path cut off at MAX_PATH gives an empty string. find_last_of then returns npos, npos +
        // 1 wraps to 0, and the bare name lqrxport.dll goes to the loader's own search.
        std::wstring here(path, n < MAX_PATH ? n : 0);
        here = here.substr(0, here.find_last_of(L"\\/") + 1) + L"lqrxport.dll";
        return LoadLibraryW(here.c_str());
    }

    static PortLibrary Load() {
        PortLibrary l;
        l.module = LoadModule();
        l.Find(l.Open, "PortOpen");
        l.Find(l.OpenNumber, "PortOpenNumber");
        l.Find(l.Close, "PortClose");
        l.Find(l.Write, "PortWrite");
        l.Find(l.Read, "PortRead");
        l.Find(l.SetTimeouts, "PortSetTimeouts");
        l.Find(l.ErrorDialogOn, "PortErrorDialogOn");
        l.Find(l.ErrorDialogOff, "PortErrorDialogOff");
        l.Find(l.ProcessDialogOn, "PortProcessDialogOn");
        l.Find(l.ProcessDialogOff, "PortProcessDialogOff");
        l.Find(l.SetSerial, "PortSetSerial");
        l.Find(l.UsbCount, "PortUsbCount");
        l.Find(l.UsbName, "PortUsbName");
        l.Find(l.UsbPath, "PortUsbPath");
        l.Find(l.NetCount, "PortNetCount");
        l.Find(l.NetName, "PortNetName");
        l.Find(l.NetList, "PortNetList");
        l.Find(l.NewHandle, "PortNewHandle");
        l.Find(l.FreeHandle, "PortFreeHandle");
        l.Find(l.OpenHandle, "PortOpenHandle");
        l.Find(l.OpenNumberHandle, "PortOpenNumberHandle");
        l.Find(l.CloseHandle, "PortCloseHandle");
        l.Find(l.WriteHandle, "PortWriteHandle");
        l.Find(l.ReadHandle, "PortReadHandle");
        l.Find(l.SetTimeoutsHandle, "PortSetTimeoutsHandle");
        l.Find(l.SetSerialHandle, "PortSetSerialHandle");
        l.Find(l.SetDialogsHandle, "PortSetDialogsHandle");
        return l;
    }
};

// Every test starts with no port open, the default time-outs and serial
// settings, and the error and progress displays off.
class PortTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves SetUp at once, so the calls below run only with a complete table.
    void SetUp() override {
        ASSERT_NE(port.module, nullptr) << "lqrxport.dll does not load";
        ASSERT_TRUE(port.missing.empty()) << "lqrxport.dll lacks " << port.missing;
        port.Close();
        port.SetTimeouts(0, 0, 0, 0, 0);
        port.SetSerial(5, 8, 0, 0, 0, 0, 0);
        port.ErrorDialogOff();
        port.ProcessDialogOff();
    }
    void TearDown() override {
        // Google Test runs TearDown even after a fatal failure in SetUp, when this pointer can be
        // null.
        if (port.Close) port.Close();
    }

    int Write(const std::string& bytes) {
        return port.Write(1, static_cast<unsigned>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
                          0);
    }

    const PortLibrary& port = PortLibrary::Get();
};

// A job of `size` bytes that shows where a byte went missing or moved.
inline std::string Job(std::size_t size) {
    std::string job(size, '\0');
    // The pattern repeats after 37 bytes: byte 36 is the newline and byte 37 is '0' again. A shift
    // shows unless it is a multiple of 37; losing 4096 bytes moves the pattern by 26.
    for (std::size_t i = 0; i < size; ++i) job[i] = static_cast<char>("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"[i % 37]);
    return job;
}

// Where two byte streams first differ, for a readable failure.
inline std::string FirstDifference(const std::string& got, const std::string& want) {
    // When one stream is a prefix of the other, i stops at the shorter length: 10 bytes against 12
    // differ at byte 10.
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    if (i == got.size() && i == want.size()) return "identical";
    auto around = [i](const std::string& s) {
        // Shows up to 24 bytes starting 8 before the difference. from is at most i, which is at
        // most the length of either string, so substr cannot throw.
        std::size_t from = i < 8 ? 0 : i - 8;
        return "\"" + s.substr(from, 24) + "\"";
    };
    return "differ at byte " + std::to_string(i) + " (got " + std::to_string(got.size()) + " bytes, want " +
           std::to_string(want.size()) + "): got " + around(got) + ", want " + around(want);
}

// Comparing the description with "identical" makes a failure print the place of the difference
// instead of both whole streams.
#define EXPECT_SAME_BYTES(got, want) EXPECT_EQ(::port_win32::FirstDifference(got, want), "identical")

}  // namespace port_win32
