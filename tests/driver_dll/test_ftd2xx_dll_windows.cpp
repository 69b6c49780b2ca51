// The program's backend on FTDI's library, loaded from a file as the program loads ftd2xx.dll, with
// the stand-in library behind it: the units the test describes answer through the library's calls.
#include "device/detection.h"
#include "device/device_link.h"
#include "device/driver_doctor.h"
#include "device/ftd2xx_dll_windows.h"
#include "protocol/parameter_block.h"
#include "record/command_info.h"
#include "sim/sample_unit.h"
#include "sim/unit_description.h"
#include "sim/virtual_d2xx.h"
#include "tests/support/field_values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace {

// A path the library loader takes: absolute, with its drive.
std::wstring libraryPath(const char *file) {
    return QDir::toNativeSeparators(QFileInfo(QString::fromUtf8(file)).absoluteFilePath()).toStdWString();
}

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    void TearDown() override { qunsetenv(UnitDescriptionVariable); }

    // Describes the units the next library loaded finds; the calls it is made go to calls.txt.
    void describe(const QByteArray &devices, const QByteArray &fail = "{}") {
        description = "{\"devices\": " + devices + ", \"fail\": " + fail + ", \"log\": \"" +
                      QDir::fromNativeSeparators(home.filePath("calls.txt")).toUtf8() + "\"}";
        QFile file(home.filePath("units.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(description);
        file.close();
        qputenv(UnitDescriptionVariable, QDir::toNativeSeparators(file.fileName()).toLocal8Bit());
    }
    QList<QByteArray> calls() const {
        QFile file(home.filePath("calls.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    QTemporaryDir home;
    QByteArray description;
    VirtualClock clock;
};

TEST_F(StandInTest, ListsAndOpensTheUnitBySerialNumber) {
    describe(R"([{"description": "FT232R USB UART", "serial": "A50285BI"},
                 {"description": "Quorvatex", "serial": "00412"}])");
    Ftd2xxDll driver(libraryPath(LUMIVANE_STANDIN).c_str());
    ASSERT_TRUE(driver.library().usable()) << driver.library().loadReason.toStdString();
    EXPECT_TRUE(driver.library().missingCalls.isEmpty());

    FT_DWORD count = 0;
    ASSERT_EQ(driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ListDeviceString(driver, 0, FT_OPEN_BY_DESCRIPTION), QByteArray("FT232R USB UART"));
    EXPECT_EQ(ListDeviceString(driver, 1, FT_OPEN_BY_DESCRIPTION), QByteArray("Quorvatex"));
    EXPECT_EQ(ListDeviceString(driver, 1, FT_OPEN_BY_SERIAL_NUMBER), QByteArray("00412"));
    EXPECT_EQ(ListDeviceString(driver, 2, FT_OPEN_BY_SERIAL_NUMBER), std::nullopt);

    DeviceLink link(driver, clock);
    link.setTargetSerial("00412");
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(link.Close(), FT_OK);
    // The unit recognised is the one opened, by its serial number, not the device at index 0.
    EXPECT_TRUE(calls().contains("FT_OpenEx 00412")) << calls().join(' ').toStdString();
    EXPECT_FALSE(calls().contains("FT_Open 0"));
    EXPECT_EQ(calls().last(), "FT_Close");
}

// A settings read and a write of it through the library give what the same exchange gives against
// the virtual unit in this process: the same fields and the same driver calls, one by one.
TEST_F(StandInTest, WholeSettingsReadAndWriteAsInProcess) {
    describe(R"([{"description": "Quorvatex", "serial": "12345", "firmware": "1.02", "sample": true}])");
    VirtualD2xx local(clock);
    UnitBench bench;
    ASSERT_EQ(ApplyUnitDescription(description, local, bench), QString());

    struct Run {
        ConfigRecord read;
        ConfigRecord again;
        bool ok = false;
    };
    const auto exchange = [this](D2xx &driver, Run &run) {
        CommandInfo status;
        DeviceLink link(driver, clock);
        link.setTargetSerial("12345");
        if (!link.Open() || !ReadParameterBlock(run.read, link, status))
            return;
        run.read.showUnitNumber(12345);
        run.read.ShowDeviceMac(12345);
        run.read.setText(Field::Edit1, QStringLiteral("900"));
        if (!WriteParameterBlock(run.read, link, status) || !ReadParameterBlock(run.again, link, status))
            return;
        run.ok = link.Close() == FT_OK;
    };
    Ftd2xxDll driver(libraryPath(LUMIVANE_STANDIN).c_str());
    Run viaLibrary;
    Run inProcess;
    exchange(driver, viaLibrary);
    exchange(local, inProcess);
    ASSERT_TRUE(inProcess.ok);
    ASSERT_TRUE(viaLibrary.ok) << calls().join(' ').toStdString();

    for (const FieldInfo &info : allFields()) {
        EXPECT_EQ(valueOf(viaLibrary.read, info.field), valueOf(inProcess.read, info.field))
            << qPrintable(fieldName(info.field));
        EXPECT_EQ(valueOf(viaLibrary.again, info.field), valueOf(inProcess.again, info.field))
            << qPrintable(fieldName(info.field));
    }
    EXPECT_EQ(viaLibrary.again.text(Field::Edit1), QStringLiteral("900"));
    EXPECT_EQ(viaLibrary.read.text(Field::ip), QString::fromLatin1(SampleUnit::ServerAddress));
    EXPECT_EQ(calls(), local.calls());
}

struct Refusal {
    const char *name;
    const char *library; // null: a file that is not there
    const char *sentenceHas;
};

class LibraryRefusal : public StandInTest, public ::testing::WithParamInterface<Refusal> {};

// Without the library, or with one that lacks a call, nothing is called and every call fails; the
// doctor names the driver to install.
TEST_P(LibraryRefusal, EveryCallFailsAndTheDoctorNamesTheDriver) {
    describe(R"([{"description": "Quorvatex", "serial": "12345"}])");
    const std::wstring file = GetParam().library ? libraryPath(GetParam().library)
                                                 : home.filePath("absent/ftd2xx.dll").toStdWString();
    Ftd2xxDll driver(QDir::toNativeSeparators(QString::fromStdWString(file)).toStdWString().c_str());
    EXPECT_FALSE(driver.library().usable());

    FT_DWORD count = 7;
    EXPECT_EQ(driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OTHER_ERROR);
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(driver.FT_OpenEx(const_cast<char *>("12345"), FT_OPEN_BY_SERIAL_NUMBER, &handle),
              FT_OTHER_ERROR);
    EXPECT_EQ(driver.FT_Open(0, &handle), FT_OTHER_ERROR);
    FT_DWORD moved = 9;
    EXPECT_EQ(driver.FT_Read(handle, &count, 4, &moved), FT_OTHER_ERROR);
    EXPECT_EQ(moved, 0u);
    DeviceLink link(driver, clock);
    EXPECT_FALSE(link.Open());
    EXPECT_EQ(link.openFailures(), 1u);
    EXPECT_TRUE(calls().isEmpty()) << calls().join(' ').toStdString();

    const Diagnosis d = DiagnoseDriver(ProbeDriver(driver, driver.library()));
    EXPECT_EQ(d.finding, Finding::NoDriver);
    EXPECT_TRUE(d.sentence.contains(QString::fromUtf8(GetParam().sentenceHas))) << d.sentence.toStdString();
    EXPECT_TRUE(d.sentence.contains(QStringLiteral("драйвер FTDI D2XX (CDM)"))) << d.sentence.toStdString();
}

const Refusal refusals[] = {
    {"Absent", nullptr, "Не найдена библиотека ftd2xx.dll"},
    {"WithoutQueueStatus", LUMIVANE_STANDIN_INCOMPLETE, "нет функции FT_GetQueueStatus"},
};
INSTANTIATE_TEST_SUITE_P(Libraries, LibraryRefusal, ::testing::ValuesIn(refusals),
                         [](const auto &info) { return std::string(info.param.name); });

// The program's own name is looked for in its folder and the system's only: the test's folder
// holds no ftd2xx.dll, and neither the current folder nor PATH is searched.
TEST_F(StandInTest, TheDriversOwnNameIsNotLookedForInTheCurrentFolder) {
    describe("[]");
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(LUMIVANE_STANDIN), home.filePath("ftd2xx.dll")));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QDir::toNativeSeparators(home.path()).toLocal8Bit() + ";" + path);
    Ftd2xxDll driver;
    const DriverLibrary library = driver.library();
    QDir::setCurrent(before);
    qputenv("PATH", path);
    EXPECT_FALSE(library.loaded) << library.path.toStdString();
    EXPECT_EQ(library.name, QStringLiteral("ftd2xx.dll"));
    EXPECT_FALSE(library.loadReason.isEmpty());
}

} // namespace
