#pragma once

#include "device/clock.h"
#include "device/device_link.h"
#include "device/ftdi_d2xx_linux.h"
#include "tests/support/emulated_ft232r.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Virtual time in which every pause lasts at least one step. The backend polls the bridge once per
// pause while a reply is missing, and each poll is a real USB transfer through the test bed: a
// coarser step keeps the read time-out of every variable-length reply (the text protocol waits it
// out on each one) cheap in real time. What arrives does not depend on it: the emulated bridge has
// every reply ready at once.
class SteppedClock final : public Clock {
public:
    static constexpr int StepMs = 10;
    void sleep(int ms) override { now_ += ms < StepMs ? StepMs : ms; }
    std::int64_t now() const override { return now_; }

private:
    std::int64_t now_ = 0;
};

// Emulated bridges on a fresh test bed and the libftdi1 backend over them, in virtual time: the
// USB traffic is real, the read loop's waiting costs little real time.
class UsbTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString why = UsbTestBed::unavailableReason();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        bed = std::make_unique<UsbTestBed>();
        driver = std::make_unique<FtdiD2xx>(clock);
        link = std::make_unique<DeviceLink>(*driver, clock);
    }
    // Every libusb handle closes before the test bed goes.
    void TearDown() override {
        link.reset();
        driver.reset();
        bed.reset();
    }

    EmulatedFt232r &plug(const QByteArray &description = "Quorvatex", const QByteArray &serial = "12345") {
        return bed->plug({description, serial, true});
    }
    FT_DWORD listedCount() {
        FT_DWORD count = 0;
        EXPECT_EQ(driver->FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
        return count;
    }
    // One of device i's strings, or the status when the driver refused.
    std::string listed(FT_DWORD index, FT_DWORD which) {
        char text[FT_LIST_STRING_SIZE] = {};
        const FT_STATUS status = driver->FT_ListDevices(
            reinterpret_cast<void *>(static_cast<std::uintptr_t>(index)), text, FT_LIST_BY_INDEX | which);
        return status == FT_OK ? std::string(text) : "status " + std::to_string(status);
    }

    SteppedClock clock;
    std::unique_ptr<UsbTestBed> bed;
    std::unique_ptr<FtdiD2xx> driver;
    std::unique_ptr<DeviceLink> link;
};

// Collects what the program writes to its warning log while it lives.
class WarningLog {
public:
    WarningLog() : previous_(qInstallMessageHandler(&WarningLog::handle)) { lines().clear(); }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;

    static QStringList &lines() {
        static QStringList collected;
        return collected;
    }
    QString lineWith(const QString &part) const {
        for (const QString &line : lines())
            if (line.contains(part))
                return line;
        return {};
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) {
        lines().append(message);
    }
    QtMessageHandler previous_;
};
