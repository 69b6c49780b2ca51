#include "device/ftdi_d2xx_linux.h"

#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <ftdi.h>
#include <libusb.h>
#include <string>

namespace {

// Frees what libftdi allocated, on every way out.
struct ContextDeleter {
    void operator()(ftdi_context *context) const { ftdi_free(context); }
};
using Context = std::unique_ptr<ftdi_context, ContextDeleter>;

struct DeviceList {
    ftdi_device_list *head = nullptr;
    ~DeviceList() { ftdi_list_free(&head); }
};

void warn(ftdi_context *context, const char *call) {
    qWarning("libftdi: %s failed: %s", call, context ? ftdi_get_error_string(context) : "no context");
}

enum class UsbString { Description, Serial };

// Reads one of the device's strings, asking libftdi for that one only: a bridge without a serial
// string would make a combined query fail (libftdi then asks for string index 0, which libusb
// refuses), and with it the description and every bridge listed after it. A string the device does
// not have reads as empty, as the D2XX driver lists it.
bool readString(ftdi_context *context, libusb_device *device, UsbString which, std::string &text) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) < 0) {
        qWarning("libftdi: libusb_get_device_descriptor failed");
        return false;
    }
    const bool wantsSerial = which == UsbString::Serial;
    if ((wantsSerial ? descriptor.iSerialNumber : descriptor.iProduct) == 0) {
        text.clear();
        return true;
    }
    char buffer[FT_LIST_STRING_SIZE] = {};
    const int result =
        wantsSerial ? ftdi_usb_get_strings(context, device, nullptr, 0, nullptr, 0, buffer, sizeof buffer)
                    : ftdi_usb_get_strings(context, device, nullptr, 0, buffer, sizeof buffer, nullptr, 0);
    if (result < 0) {
        warn(context, "ftdi_usb_get_strings");
        return false;
    }
    text = buffer;
    return true;
}

void copyListed(const std::string &text, void *buffer) {
    const std::size_t length = std::min<std::size_t>(text.size(), FT_LIST_STRING_SIZE - 1);
    std::memcpy(buffer, text.data(), length);
    static_cast<char *>(buffer)[length] = '\0';
}

} // namespace

struct FtdiD2xx::Connection {
    Context context;
    int readTimeoutMs = 500;
    ReadAhead received{[this](std::uint8_t *into, std::uint32_t room) {
        return ftdi_read_data(context.get(), into, static_cast<int>(room));
    }};
};

FtdiD2xx::FtdiD2xx(Clock &clock) : clock_(clock) {}

FtdiD2xx::~FtdiD2xx() {
    for (auto &connection : connections_)
        ftdi_usb_close(connection->context.get());
}

FtdiD2xx::Connection *FtdiD2xx::connection(FT_HANDLE handle) const {
    for (const auto &connection : connections_)
        if (connection.get() == handle)
            return connection.get();
    return nullptr;
}

FT_STATUS FtdiD2xx::FT_ListDevices(void *arg1, void *arg2, FT_DWORD flags) {
    Context context(ftdi_new());
    if (!context)
        return FT_INSUFFICIENT_RESOURCES;
    DeviceList list;
    // Vendor and product 0 make libftdi look for 0403 with its common product ids.
    const int count = ftdi_usb_find_all(context.get(), &list.head, 0, 0);
    if (count < 0) {
        warn(context.get(), "ftdi_usb_find_all");
        return FT_IO_ERROR;
    }
    if (flags & FT_LIST_NUMBER_ONLY) {
        if (!arg1)
            return FT_INVALID_PARAMETER;
        *static_cast<FT_DWORD *>(arg1) = static_cast<FT_DWORD>(count);
        return FT_OK;
    }
    if (!(flags & FT_LIST_BY_INDEX) || !arg2)
        return FT_INVALID_PARAMETER;
    const int index = static_cast<int>(reinterpret_cast<std::uintptr_t>(arg1));
    ftdi_device_list *entry = list.head;
    for (int i = 0; entry && i < index; ++i)
        entry = entry->next;
    if (!entry || index < 0)
        return FT_DEVICE_NOT_FOUND;
    std::string text;
    if (!readString(context.get(), entry->dev,
                    (flags & FT_OPEN_BY_SERIAL_NUMBER) ? UsbString::Serial : UsbString::Description, text))
        return FT_IO_ERROR;
    copyListed(text, arg2);
    return FT_OK;
}

FT_STATUS FtdiD2xx::open(int index, const char *serial, FT_HANDLE *handle) {
    auto connection = std::make_unique<Connection>();
    connection->context.reset(ftdi_new());
    ftdi_context *context = connection->context.get();
    if (!context)
        return FT_INSUFFICIENT_RESOURCES;

    DeviceList list;
    if (ftdi_usb_find_all(context, &list.head, 0, 0) < 0) {
        warn(context, "ftdi_usb_find_all");
        return FT_IO_ERROR;
    }
    libusb_device *chosen = nullptr;
    int i = 0;
    for (ftdi_device_list *entry = list.head; entry; entry = entry->next, ++i) {
        if (serial) {
            std::string text;
            if (readString(context, entry->dev, UsbString::Serial, text) && text == serial) {
                chosen = entry->dev;
                break;
            }
        } else if (i == index) {
            chosen = entry->dev;
            break;
        }
    }
    if (!chosen)
        return FT_DEVICE_NOT_FOUND;
    if (ftdi_usb_open_dev(context, chosen) < 0) {
        warn(context, "ftdi_usb_open_dev");
        return FT_DEVICE_NOT_OPENED;
    }
    *handle = connection.get();
    connections_.push_back(std::move(connection));
    return FT_OK;
}

FT_STATUS FtdiD2xx::FT_Open(int deviceIndex, FT_HANDLE *handle) {
    return open(deviceIndex, nullptr, handle);
}

FT_STATUS FtdiD2xx::FT_OpenEx(void *arg, FT_DWORD flags, FT_HANDLE *handle) {
    if (flags != FT_OPEN_BY_SERIAL_NUMBER || !arg)
        return FT_INVALID_PARAMETER;
    return open(-1, static_cast<const char *>(arg), handle);
}

FT_STATUS FtdiD2xx::FT_SetDivisor(FT_HANDLE handle, std::uint16_t divisor) {
    Connection *c = connection(handle);
    if (!c)
        return FT_INVALID_HANDLE;
    if (divisor == 0)
        return FT_INVALID_BAUD_RATE;
    // The bridge's 3 MHz base clock divided: divisor 3 is 1,000,000 baud.
    if (ftdi_set_baudrate(c->context.get(), 3000000 / divisor) < 0) {
        warn(c->context.get(), "ftdi_set_baudrate");
        return FT_INVALID_BAUD_RATE;
    }
    return FT_OK;
}

FT_STATUS FtdiD2xx::FT_SetTimeouts(FT_HANDLE handle, FT_DWORD readTimeoutMs, FT_DWORD writeTimeoutMs) {
    Connection *c = connection(handle);
    if (!c)
        return FT_INVALID_HANDLE;
    c->readTimeoutMs = static_cast<int>(readTimeoutMs);
    c->context->usb_read_timeout = static_cast<int>(readTimeoutMs);
    c->context->usb_write_timeout = static_cast<int>(writeTimeoutMs);
    return FT_OK;
}

FT_STATUS FtdiD2xx::FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength,
                                              std::uint8_t stopBits, std::uint8_t parity) {
    Connection *c = connection(handle);
    if (!c)
        return FT_INVALID_HANDLE;
    if ((wordLength != 7 && wordLength != 8) || (stopBits != 0 && stopBits != 2) || parity > 4)
        return FT_INVALID_PARAMETER;
    const auto bits = wordLength == 8 ? BITS_8 : BITS_7;
    const auto stop = stopBits == 0 ? STOP_BIT_1 : STOP_BIT_2;
    if (ftdi_set_line_property(c->context.get(), bits, stop, static_cast<ftdi_parity_type>(parity)) < 0) {
        warn(c->context.get(), "ftdi_set_line_property");
        return FT_IO_ERROR;
    }
    return FT_OK;
}

FT_STATUS FtdiD2xx::FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                                      std::uint8_t xoff) {
    Connection *c = connection(handle);
    if (!c)
        return FT_INVALID_HANDLE;
    // The D2XX flow-control values are libftdi's shifted into the high byte.
    const int result = flowControl == 0x0400 ? ftdi_setflowctrl_xonxoff(c->context.get(), xon, xoff)
                                             : ftdi_setflowctrl(c->context.get(), flowControl);
    if (result < 0) {
        warn(c->context.get(), "ftdi_setflowctrl");
        return FT_IO_ERROR;
    }
    return FT_OK;
}

FT_STATUS FtdiD2xx::FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs) {
    Connection *c = connection(handle);
    if (!c)
        return FT_INVALID_HANDLE;
    if (ftdi_set_latency_timer(c->context.get(), latencyMs) < 0) {
        warn(c->context.get(), "ftdi_set_latency_timer");
        return FT_IO_ERROR;
    }
    return FT_OK;
}

FT_STATUS FtdiD2xx::FT_Purge(FT_HANDLE handle, FT_DWORD mask) {
    Connection *c = connection(handle);
    if (!c)
        return FT_INVALID_HANDLE;
    if (mask & FT_PURGE_RX)
        c->received.clear();
    int result = 0;
    if ((mask & FT_PURGE_RX) && (mask & FT_PURGE_TX))
        result = ftdi_tcioflush(c->context.get());
    else if (mask & FT_PURGE_RX)
        result = ftdi_tciflush(c->context.get());
    else if (mask & FT_PURGE_TX)
        result = ftdi_tcoflush(c->context.get());
    if (result < 0) {
        warn(c->context.get(), "ftdi_tcioflush");
        return FT_IO_ERROR;
    }
    return FT_OK;
}

FT_STATUS FtdiD2xx::FT_Write(FT_HANDLE handle, const void *buffer, FT_DWORD length, FT_DWORD *written) {
    if (written)
        *written = 0;
    Connection *c = connection(handle);
    if (!c)
        return FT_INVALID_HANDLE;
    const int result = ftdi_write_data(c->context.get(), static_cast<const unsigned char *>(buffer),
                                       static_cast<int>(length));
    if (result < 0) {
        warn(c->context.get(), "ftdi_write_data");
        return FT_IO_ERROR;
    }
    if (written)
        *written = static_cast<FT_DWORD>(result);
    return FT_OK;
}

FT_STATUS FtdiD2xx::FT_Read(FT_HANDLE handle, void *buffer, FT_DWORD length, FT_DWORD *received) {
    if (received)
        *received = 0;
    Connection *c = connection(handle);
    if (!c)
        return FT_INVALID_HANDLE;
    ftdi_context *context = c->context.get();
    ReadAhead &ahead = c->received;
    const ReadResult result =
        ReadUntilDeadline([&ahead](std::uint8_t *into, std::uint32_t room) { return ahead.take(into, room); },
                          clock_, static_cast<std::uint8_t *>(buffer), length, c->readTimeoutMs);
    if (received)
        *received = result.received;
    if (result.failed) {
        warn(context, "ftdi_read_data");
        return FT_IO_ERROR;
    }
    return FT_OK;
}

FT_STATUS FtdiD2xx::FT_GetQueueStatus(FT_HANDLE handle, FT_DWORD *rxBytes) {
    if (rxBytes)
        *rxBytes = 0;
    Connection *c = connection(handle);
    if (!c)
        return FT_INVALID_HANDLE;
    const int held = c->received.queued();
    if (held < 0) {
        warn(c->context.get(), "ftdi_read_data");
        return FT_IO_ERROR;
    }
    if (rxBytes)
        *rxBytes = static_cast<FT_DWORD>(held);
    return FT_OK;
}

FT_STATUS FtdiD2xx::FT_ResetDevice(FT_HANDLE handle) {
    Connection *c = connection(handle);
    if (!c)
        return FT_INVALID_HANDLE;
    if (ftdi_usb_reset(c->context.get()) < 0) {
        warn(c->context.get(), "ftdi_usb_reset");
        return FT_IO_ERROR;
    }
    return FT_OK;
}

FT_STATUS FtdiD2xx::FT_Close(FT_HANDLE handle) {
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [handle](const auto &connection) { return connection.get() == handle; });
    if (it == connections_.end())
        return FT_INVALID_HANDLE;
    const int result = ftdi_usb_close((*it)->context.get());
    // libftdi leaves its error text alone when the interface cannot be released (the bridge is
    // gone), so its text would still be whatever failed before: say what failed here.
    if (result < 0)
        qWarning("libftdi: ftdi_usb_close failed: the interface could not be released (%d)", result);
    connections_.erase(it); // the handle is released whatever the close reported
    return result < 0 ? FT_IO_ERROR : FT_OK;
}
