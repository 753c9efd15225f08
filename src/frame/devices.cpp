// USB and network printers: their lists, with the two-call buffer protocol,
// and opening one of them by its number (1 first).
#include "frame/export.h"
#include "frame/format.h"
#include "platform/port_library.h"

using namespace lqrx;

namespace {

constexpr Export kGetUSBBufferLen{"K_GetUSBBufferLen()"};
constexpr Export kEnumUSB{"K_EnumUSB()"};
constexpr Export kGetUSBDeviceInfo{"K_GetUSBDeviceInfo()"};
constexpr Export kGetNetPrinterBufferLen{"K_GetNetPrinterBufferLen()"};
constexpr Export kEnumNetPrinter{"K_EnumNetPrinter()"};
constexpr Export kCreateUSBPort{"K_CreateUSBPort()"};
constexpr Export kCreateNetPort{"K_CreateNetPort()"};

using CountFn = decltype(&PortUsbCount);
using TextFn = decltype(&PortUsbName);

// The count of the port library's list (kept in *count) and, when there is
// one, the length of the whole list (kept in *length).
int ListLength(CountFn count_fn, TextFn list_fn, int* count, int* length) {
    *count = count_fn();
    *length = 0;
    if (*count > 0) {
        int found = list_fn(-1, nullptr, 0);
        *length = found > 0 ? found : 0;
    }
    return *length;
}

// The list into pbuf, which holds its length and a NUL; `empty` when there
// is no list or no buffer. A list that grew since the last length call
// (`allocated`, -1 when there was none) is cut to the room allocated then.
int CopyList(TextFn list_fn, void* pbuf, int allocated, int empty) {
    int length = list_fn(-1, nullptr, 0);
    if (length <= 0 || !pbuf) return empty;
    if (allocated >= 0 && allocated < length) length = allocated;
    // A length of INT_MAX leaves no room for the NUL in an int size.
    if (length == 0x7fffffff) return empty;
    list_fn(-1, static_cast<char*>(pbuf), length + 1);
    return LQRX_OK;
}

// One item of a device: written only when the room offered (NUL included)
// is larger than its length, and then its length stored in *room.
void DeviceItem(TextFn item_fn, int index, char* buffer, int* room) {
    if (!room) return;
    int length = item_fn(index, nullptr, 0);
    if (length < *room) {
        item_fn(index, buffer, *room);
        *room = length;
    }
}

}  // namespace

extern "C" {

LQRX_API int LQRX_CALL K_GetUSBBufferLen(void) {
    kGetUSBBufferLen.Trace();
    const port::Api* api = port::Get();
    if (!api) {
        Job().UsbDeviceCount = 0;
        Job().UsbListLength = 0;
        return 0;
    }
    return ListLength(api->UsbCount, api->UsbName, &Job().UsbDeviceCount, &Job().UsbListLength);
}

LQRX_API int LQRX_CALL K_EnumUSB(void* pbuf) {
    kEnumUSB.Trace().Address("pbuf", pbuf);
    const port::Api* api = port::Get();
    if (!api) return LQRX_ENUM_USB_EMPTY;
    return CopyList(api->UsbName, pbuf, Job().UsbListLength, LQRX_ENUM_USB_EMPTY);
}

LQRX_API int LQRX_CALL K_GetUSBDeviceInfo(int nPort, char* pDeviceName, int* pDeviceNameLen, char* pDevicePath,
                                          int* pDevicePathLen) {
    kGetUSBDeviceInfo.Trace()
        .Int("nPort", nPort)
        .Address("pDeviceName", pDeviceName)
        .IntRef("pDeviceNameLen", pDeviceNameLen)
        .Address("pDevicePath", pDevicePath)
        .IntRef("pDevicePathLen", pDevicePathLen);
    if (nPort < 1 || nPort > Job().UsbDeviceCount) return LQRX_USB_DEVICE_NUMBER;
    const port::Api* api = port::Get();
    if (!api) return LQRX_USB_DEVICE_NUMBER;
    DeviceItem(api->UsbName, nPort - 1, pDeviceName, pDeviceNameLen);
    DeviceItem(api->UsbPath, nPort - 1, pDevicePath, pDevicePathLen);
    return LQRX_OK;
}

LQRX_API int LQRX_CALL K_GetNetPrinterBufferLen(void) {
    kGetNetPrinterBufferLen.Trace();
    const port::Api* api = port::Get();
    if (!api) {
        Job().NetPrinterCount = 0;
        Job().NetListLength = 0;
        return 0;
    }
    return ListLength(api->NetCount, api->NetList, &Job().NetPrinterCount, &Job().NetListLength);
}

LQRX_API int LQRX_CALL K_EnumNetPrinter(void* pbuf) {
    kEnumNetPrinter.Trace().Address("pbuf", pbuf);
    const port::Api* api = port::Get();
    if (!api) return LQRX_ENUM_NET_EMPTY;
    return CopyList(api->NetList, pbuf, Job().NetListLength, LQRX_ENUM_NET_EMPTY);
}

LQRX_API int LQRX_CALL K_CreateUSBPort(int nPort) {
    kCreateUSBPort.Trace().Int("nPort", nPort);
    if (nPort < 1 || nPort > Job().UsbDeviceCount) return LQRX_USB_DEVICE_NUMBER;
    char number[12] = {};  // the digits of any int and the NUL
    Decimal(static_cast<unsigned long long>(nPort), number);
    return K_CreatePort(4, 0, number);
}

LQRX_API int LQRX_CALL K_CreateNetPort(int nPort) {
    kCreateNetPort.Trace().Int("nPort", nPort);
    if (nPort < 1 || nPort > Job().NetPrinterCount) return LQRX_NET_DEVICE_NUMBER;
    char address[20] = {};
    // Without a port library the open below reports it (2043).
    if (const port::Api* api = port::Get()) api->NetName(nPort - 1, address, sizeof address);
    address[sizeof address - 1] = '\0';  // whatever the port library left there
    return K_CreatePort(5, 0, address);
}

}  // extern "C"
