// Selection 11: USB printers of the USB printing class, as SetupAPI lists
// their device interfaces (GUID_DEVINTERFACE_USBPRINT, present ones, in the
// order SetupAPI gives). The name is "manufacturer model" of the printer's
// IEEE 1284 device ID (asked of the printer through the usbprint driver),
// else the description the bus reported, else the device's description,
// else "USB printer N". The path is the device interface path, which
// CreateFile opens.
#include "port/win32/win_port.h"  // first: the Windows headers below need <windows.h>

#include <setupapi.h>
#include <winioctl.h>

// The device property key and interface class below are defined here.
#include <initguid.h>

#include <devpkey.h>
#include <usbprint.h>

#include <string>
#include <vector>

#include "lqrx_port.h"

namespace lqrxport {

namespace {

constexpr std::size_t kMaxUsbPrinters = 1024;

// The printer's IEEE 1284 device ID: two bytes of length (big-endian, the
// two included), then the text. Empty when the driver does not tell.
std::string DeviceId(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    unsigned char buffer[1024];
    DWORD got = 0;
    std::string id;
    if (DeviceIoControl(h, IOCTL_USBPRINT_GET_1284_ID, nullptr, 0, buffer, sizeof buffer, &got, nullptr) && got > 2 &&
        got <= sizeof buffer) {
        std::size_t length = (std::size_t{buffer[0]} << 8) | buffer[1];
        if (length < 2 || length > got) length = got;
        id.assign(reinterpret_cast<const char*>(buffer + 2), length - 2);
    }
    CloseHandle(h);
    return id;
}

std::string Property(HDEVINFO set, SP_DEVINFO_DATA* device, const DEVPROPKEY& key) {
    wchar_t text[512];
    DEVPROPTYPE type = 0;
    if (!SetupDiGetDevicePropertyW(set, device, &key, &type, reinterpret_cast<BYTE*>(text), sizeof text - sizeof(wchar_t),
                                   nullptr, 0) ||
        type != DEVPROP_TYPE_STRING)
        return {};
    text[sizeof text / sizeof text[0] - 1] = L'\0';
    return CleanName(Narrow(text));
}

std::string RegistryText(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property) {
    wchar_t text[512];
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, device, property, &type, reinterpret_cast<BYTE*>(text),
                                           sizeof text - sizeof(wchar_t), nullptr) ||
        type != REG_SZ)
        return {};
    text[sizeof text / sizeof text[0] - 1] = L'\0';
    return CleanName(Narrow(text));
}

}  // namespace

std::vector<Device> ScanUsbPrinters() {
    std::vector<Device> found;
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return found;
    for (DWORD i = 0; found.size() < kMaxUsbPrinters; ++i) {
        SP_DEVICE_INTERFACE_DATA interface{};
        interface.cbSize = sizeof interface;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, i, &interface)) break;
        DWORD need = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &interface, nullptr, 0, &need, nullptr);
        if (need < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) || need > 64 * 1024) continue;
        std::vector<unsigned char> storage(need);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (!SetupDiGetDeviceInterfaceDetailW(set, &interface, detail, need, nullptr, &device)) continue;
        const std::wstring wide_path(detail->DevicePath,
                                     wcsnlen(detail->DevicePath, (need - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W,
                                                                                  DevicePath)) / sizeof(wchar_t)));
        const std::string path = Narrow(wide_path);
        if (path.empty()) continue;
        std::string name = DeviceIdName(DeviceId(wide_path));
        if (name.empty()) name = Property(set, &device, DEVPKEY_Device_BusReportedDeviceDesc);
        if (name.empty()) name = RegistryText(set, &device, SPDRP_FRIENDLYNAME);
        if (name.empty()) name = RegistryText(set, &device, SPDRP_DEVICEDESC);
        if (name.empty()) name = "USB printer " + Decimal(static_cast<unsigned long>(found.size() + 1));
        found.push_back({name, path});
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

}  // namespace lqrxport
