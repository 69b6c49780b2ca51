#include "device/detection.h"

#include <cctype>
#include <cstdint>
#include <cstring>

bool ListDeviceString(D2xx &driver, FT_DWORD index, FT_DWORD which, char (&buffer)[FT_LIST_STRING_SIZE]) {
    std::memset(buffer, 0, sizeof buffer);
    FT_STATUS status = driver.FT_ListDevices(reinterpret_cast<void *>(static_cast<std::uintptr_t>(index)),
                                             buffer, FT_LIST_BY_INDEX | which);
    buffer[FT_LIST_STRING_SIZE - 1] = 0;
    return status == FT_OK;
}

std::optional<QByteArray> ListDeviceString(D2xx &driver, FT_DWORD index, FT_DWORD which) {
    char buffer[FT_LIST_STRING_SIZE];
    if (!ListDeviceString(driver, index, which, buffer))
        return std::nullopt;
    return QByteArray(buffer);
}

int DeviceDetection::validUnitNumber(const char *description, const char *serial) {
    if (!isUnitDescription(description))
        return 0;
    const long long n = unitNumber(serial);
    return n >= 1 && n <= MaxUnitNumber ? static_cast<int>(n) : 0;
}

long long DeviceDetection::unitNumber(const char *serial) {
    const char *p = serial;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    constexpr long long limit = 1LL << 40; // far beyond any valid number; stops overflow
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        if (value < limit)
            value = value * 10 + (*p - '0');
        ++p;
    }
    return negative ? -value : value;
}

bool DeviceDetection::isUnitDescription(const char *description) {
    return std::strcmp(description, "Quorvatex") == 0 || std::strcmp(description, "OBSIDIBOX") == 0;
}

void DeviceDetection::showNoUnit() {
    view_.setSerNum(NoSerNumText);
    view_.setPanel16(NoFirmwareText);
    view_.setButton5Enabled(false);
}

bool DeviceDetection::DetectDevice() {
    FT_DWORD count = 0;
    // A failed count query says nothing about what is attached, so nothing is changed.
    if (driver_.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK)
        return false;

    if (count == 0) {
        DetectedSerial = 0;
        showNoUnit();
        // With no unit known, the read and write go back to opening device index 0.
        link_.setTargetSerial({});
        return false;
    }

    bool again = false;
    for (FT_DWORD i = 0; i < count; ++i) {
        char description[FT_LIST_STRING_SIZE];
        if (!ListDeviceString(driver_, i, FT_OPEN_BY_DESCRIPTION, description)) {
            // Freshly announced devices often cannot be asked yet.
            again = true;
            break;
        }
        if (!isUnitDescription(description))
            continue;

        char serial[FT_LIST_STRING_SIZE];
        if (!ListDeviceString(driver_, i, FT_OPEN_BY_SERIAL_NUMBER, serial)) {
            again = true;
            continue;
        }

        long long n = unitNumber(serial);
        if (n < 1 || n > MaxUnitNumber) {
            showNoUnit();
            continue;
        }
        if (n == DetectedSerial)
            continue; // handled already

        view_.setSerNum(QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')));
        DetectedSerial = static_cast<int>(n);
        view_.ShowDeviceMac(static_cast<int>(n));
        // A new unit: the previous unit's version must not choose the protocol of a write to this
        // one. The write button stays as it was: a write before this unit told its version refuses.
        view_.forgetFirmwareVersion();
        // Talk to the device recognised here, not to whatever sits at index 0.
        link_.setTargetSerial(QByteArray(serial));

        ReadOutcome outcome = view_.Button1Click();
        if (outcome == ReadOutcome::Read) {
            view_.setButton5Enabled(true);
            return again;
        }
        if (outcome == ReadOutcome::Cancelled)
            return again;
        if (outcome == ReadOutcome::LinkNotOpened) {
            // Not counted as handled: the next notice, or the retry, reads it.
            DetectedSerial = 0;
            again = true;
        }
        clock_.sleep(PauseAfterFailedReadMs);
    }
    return again;
}
