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
    FT_DWORD written = 0;
    const FT_STATUS status = driver_.FT_Write(handle_, bytes, count, &written);
    TransferCount = std::min<FT_DWORD>(written, count);
    return status;
}

std::uint32_t DeviceLink::Read(void *destination, std::uint32_t n) {
    TransferCount = 0;
    if (!isOpen() || n == 0)
        return 0;
    FT_DWORD received = 0;
    driver_.FT_Read(handle_, destination, n, &received);
    TransferCount = std::min<FT_DWORD>(received, n);
    return TransferCount;
}

std::uint32_t DeviceLink::Read(void *destination, std::uint32_t n, const ReplyEnd &end) {
    if (readMode_ == ReadMode::Prescribed || !end.known() || end.exactCount() >= n)
        return Read(destination, n);
    TransferCount = 0;
    if (!isOpen())
        return 0;
    FT_DWORD queued = 0;
    // A driver that cannot tell what it holds gets the plain read.
    if (driver_.FT_GetQueueStatus(handle_, &queued) != FT_OK)
        return Read(destination, n);

    auto *bytes = static_cast<std::uint8_t *>(destination);
    std::uint32_t received = 0;
    // The plain read's time-out, to the microsecond, so this read never takes a byte it would not.
    const std::int64_t deadline = clock_.nowMicros() + std::int64_t{ReadTimeoutMs} * 1000;
    // Nothing is whole before `least` bytes are in: the driver's own read waits for them. When it
    // comes back short, the time-out has passed and it took all there was.
    const std::uint32_t least = std::min(end.least(), n);
    if (least > 0) {
        FT_DWORD got = 0;
        const FT_STATUS status = driver_.FT_Read(handle_, bytes, least, &got);
        received = std::min<FT_DWORD>(got, least);
        if (status != FT_OK || received < least) {
            TransferCount = received;
            return received;
        }
    }
    std::int64_t lastArrival = clock_.nowMicros();
    const std::int64_t quiet = std::int64_t{end.quietMs()} * 1000;
    for (;;) {
        if (driver_.FT_GetQueueStatus(handle_, &queued) != FT_OK)
            break;
        if (queued > 0 && received < n) {
            FT_DWORD got = 0;
            const FT_DWORD take = std::min<FT_DWORD>(queued, n - received);
            const FT_STATUS status = driver_.FT_Read(handle_, bytes + received, take, &got);
            const FT_DWORD taken = std::min<FT_DWORD>(got, take);
            received += taken;
            if (taken > 0)
                lastArrival = clock_.nowMicros();
            if (status != FT_OK)
                break;
        }
        const std::int64_t now = clock_.nowMicros();
        if (received >= n || now >= deadline)
            break;
        // A reply that looks whole may still grow by stray bytes behind it.
        if (end.whole(bytes, received) && now - lastArrival >= quiet)
            break;
        // The bridge hands data over at its 1 ms latency timer; looking more often finds nothing.
        clock_.sleepMicros(std::min<std::int64_t>(1000, deadline - now));
    }
    TransferCount = received;
    return received;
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

ReplyEnd ReplyEnd::count(std::uint32_t bytes) {
    ReplyEnd end;
    if (bytes == 0)
        return end;
    end.exactCount_ = bytes;
    end.least_ = bytes;
    end.rule_ = [bytes](const std::uint8_t *, std::uint32_t received) { return received >= bytes; };
    return end;
}

ReplyEnd ReplyEnd::closedBy(char closing, std::uint32_t least) {
    return when(least, [closing, least](const std::uint8_t *bytes, std::uint32_t received) {
        return received >= least && received > 0 && bytes[received - 1] == static_cast<std::uint8_t>(closing);
    });
}

ReplyEnd ReplyEnd::when(std::uint32_t least, Rule rule) {
    ReplyEnd end;
    end.least_ = least;
    end.rule_ = std::move(rule);
    return end;
}

void DeviceLink::AppendCommandBytes(const void *bytes, std::uint32_t count) {
    const auto *source = static_cast<const std::uint8_t *>(bytes);
    for (std::uint32_t i = 0; i < count && commandBuffer.length < CommandBuffer::Usable; ++i)
        commandBuffer.bytes[commandBuffer.length++] = source[i];
}
