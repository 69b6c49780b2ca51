#pragma once

#include "device/clock.h"
#include "device/d2xx.h"
#include "device/device_link.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// How the settings read that detection starts came out. The window classifies Button1Click's
// result: a link that could not be opened usually means the system announced the bridge before it
// was ready, so the unit is not counted as handled and is looked at again. A read the engineer
// cancelled ends the scan: he stopped it, nothing more is read until he asks or plugs again.
enum class ReadOutcome { Read, Failed, LinkNotOpened, Cancelled };

// What detection changes in the window and what it runs there. Detection lives in the device layer
// and knows neither the record nor the read, so the window hands them in.
struct DetectionView {
    std::function<void(const QString &)> setSerNum;
    std::function<void(const QString &)> setPanel16;
    std::function<void(bool)> setButton5Enabled;
    // ConfigRecord::ShowDeviceMac: derives DeviceMac from the unit number and shows it.
    std::function<void(int)> ShowDeviceMac;
    // A new unit must not be written with the protocol learnt from the previous one.
    std::function<void()> forgetFirmwareVersion;
    // Button1Click, the settings read.
    std::function<ReadOutcome()> Button1Click;
};

// Asks the driver for one of device i's strings (FT_OPEN_BY_DESCRIPTION or FT_OPEN_BY_SERIAL_NUMBER).
// The buffer is zeroed and its last byte kept zero, so a driver that fills all of it still leaves a
// terminated string. False, or nothing, when the driver cannot list it.
bool ListDeviceString(D2xx &driver, FT_DWORD index, FT_DWORD which, char (&buffer)[FT_LIST_STRING_SIZE]);
std::optional<QByteArray> ListDeviceString(D2xx &driver, FT_DWORD index, FT_DWORD which);

// Recognises a plugged-in unit among the attached D2XX devices by its USB description, shows its
// number and reads its settings once per plug-in.
class DeviceDetection {
public:
    static constexpr int PauseAfterFailedReadMs = 1000;
    static constexpr int MaxUnitNumber = 99999;
    static inline const QString NoSerNumText = QStringLiteral("Номер");
    static inline const QString NoFirmwareText = QStringLiteral("Прошивка");

    DeviceDetection(D2xx &driver, DeviceLink &link, Clock &clock, DetectionView view)
        : driver_(driver), link_(link), clock_(clock), view_(std::move(view)) {}

    // Runs for every device-change notice. Returns true when a unit could not be handled yet
    // (its strings could not be listed or its link not opened) and detection should run again
    // shortly even without a further notice.
    bool DetectDevice();

    // The unit number for which an automatic read was last started; 0 when none.
    int DetectedSerial = 0;

    // The USB serial number read as a decimal number from its start: leading white space and a
    // sign allowed, no digits gives 0; values too large for an int saturate.
    static long long unitNumber(const char *serial);
    // "Quorvatex" for current units, "OBSIDIBOX" for the older model; compared exactly.
    static bool isUnitDescription(const char *description);
    // The unit number of a listed device: 0 unless the description is a unit's and the serial
    // number gives a valid number.
    static int validUnitNumber(const char *description, const char *serial);

private:
    void showNoUnit();

    D2xx &driver_;
    DeviceLink &link_;
    Clock &clock_;
    DetectionView view_;
};
