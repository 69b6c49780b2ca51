#include "device/device_link.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

std::optional<QByteArray> FormatCommandText(const char *format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0)
        return std::nullopt;
    std::vector<char> text(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    // Up to the first zero byte, as the command buffer counts it.
    return QByteArray(text.data());
}

bool DeviceLink::Open() {
    // A second Open without a Close would leak the first handle.
    Close();

    FT_HANDLE handle = nullptr;
    FT_STATUS status;
    if (targetSerial_.isEmpty()) {
        status = driver_.FT_Open(0, &handle);
    } else {
        // The driver takes the serial number as a zero-terminated text it may not keep.
        QByteArray serial = targetSerial_;
        status = driver_.FT_OpenEx(serial.data(), FT_OPEN_BY_SERIAL_NUMBER, &handle);
    }
    if (status != FT_OK || handle == nullptr) {
        ++openFailures_;
        return false;
    }
    handle_ = handle;

    // The unit's serial line: 1,000,000 baud (divisor 3), 8N1, no flow control, and a 1 ms latency
    // timer so short replies are handed over at once.
    const bool configured =
        driver_.FT_SetDivisor(handle_, 3) == FT_OK &&
        driver_.FT_SetTimeouts(handle_, ReadTimeoutMs, WriteTimeoutMs) == FT_OK &&
        driver_.FT_SetDataCharacteristics(handle_, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE) == FT_OK &&
        driver_.FT_SetFlowControl(handle_, FT_FLOW_NONE, 0, 0) == FT_OK &&
        driver_.FT_SetLatencyTimer(handle_, 1) == FT_OK;
    if (!configured) {
        Close();
        return false;
    }
    return true;
}

FT_STATUS DeviceLink::Purge() {
    if (!isOpen())
        return FT_INVALID_HANDLE;
    return driver_.FT_Purge(handle_, FT_PURGE_RX | FT_PURGE_TX);
}

FT_STATUS DeviceLink::Send() {
    return WriteRaw(commandBuffer.bytes, commandBuffer.length);
}

FT_STATUS DeviceLink::WriteRaw(const void *bytes, std::uint32_t count) {
    TransferCount = 0;
    if (!isOpen())
        return FT_INVALID_HANDLE;
    DWORD written = 0;
    const FT_STATUS status = driver_.FT_Write(handle_, bytes, count, &written);
    TransferCount = std::min<DWORD>(written, count);
    return status;
}

std::uint32_t DeviceLink::Read(void *destination, std::uint32_t n) {
    TransferCount = 0;
    if (!isOpen() || n == 0)
        return 0;
    DWORD received = 0;
    driver_.FT_Read(handle_, destination, n, &received);
    TransferCount = std::min<DWORD>(received, n);
    return TransferCount;
}

FT_STATUS DeviceLink::Close() {
    if (!isOpen())
        return FT_OK;
    FT_HANDLE handle = handle_;
    handle_ = nullptr;
    driver_.FT_ResetDevice(handle);
    return driver_.FT_Close(handle);
}

bool DeviceLink::FormatCommand(const char *format, ...) {
    std::memset(commandBuffer.bytes, 0, sizeof commandBuffer.bytes);
    commandBuffer.length = 0;

    va_list args;
    va_start(args, format);
    const std::optional<QByteArray> text = FormatCommandText(format, args);
    va_end(args);
    // A text that does not fit is refused whole rather than sent cut short.
    if (!text || text->size() > CommandBuffer::Usable)
        return false;
    std::memcpy(commandBuffer.bytes, text->constData(), static_cast<std::size_t>(text->size()));
    commandBuffer.length = static_cast<std::uint32_t>(text->size());
    return true;
}

void DeviceLink::AppendCommandBytes(const void *bytes, std::uint32_t count) {
    const auto *source = static_cast<const std::uint8_t *>(bytes);
    for (std::uint32_t i = 0; i < count && commandBuffer.length < CommandBuffer::Usable; ++i)
        commandBuffer.bytes[commandBuffer.length++] = source[i];
}
