#pragma once

#include "record/command_info.h"
#include "record/config_record.h"
#include "config/session.h"
#include "device/clock.h"
#include "device/device_link.h"
#include "sim/virtual_d2xx.h"
#include "tests/support/scripted_prompts.h"

#include <QList>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

// One virtual unit on a virtual clock, and what an operation works with around it.
struct UnitRig {
    explicit UnitRig(const char *serial = "12345") : unit(driver.addDevice("Quorvatex", serial)) {}

    // A record a write accepts as it is.
    static void makeWritable(ConfigRecord &r) {
        r.setText(Field::edPassword, "ABCD1234");
        r.setText(Field::ip, "10.0.0.1");
        r.showUnitNumber(12345);
        r.ShowDeviceMac(12345);
    }
    // The unit's firmware, also as the window knows it after a read.
    void useFirmware(const QByteArray &version) {
        unit.firmwareVersion = version;
        const QList<QByteArray> parts = version.split('.');
        record.setFirmwareVersion(parts.value(0).toInt(), parts.value(1).toInt());
    }
    bool linkOpen() const { return driver.isOpen(0); }
    // Virtual time spent by what the lambda runs.
    template <typename F> std::int64_t elapsed(F &&run) {
        const std::int64_t start = clock.now();
        run();
        return clock.now() - start;
    }

    VirtualClock clock;
    VirtualD2xx driver{clock};
    VirtualUnit &unit;
    DeviceLink link{driver, clock};
    ConfigRecord record;
    CommandInfo status;
    ScriptedPrompts prompts;
    Session session{record, link, status, prompts};
};

class UnitFixture : public ::testing::Test, public UnitRig {};
