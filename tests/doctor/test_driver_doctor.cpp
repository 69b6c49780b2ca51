// The doctor where FTDI's driver library carries the bridges, asked through the driver seam: the
// virtual unit stands in for the driver, the library's state is given.
#include "device/driver_doctor.h"
#include "sim/virtual_d2xx.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A library in working order, with no missing calls. Cases spoil this copy, so each states only
// what differs.
DriverLibrary loadedLibrary() {
    DriverLibrary library;
    library.name = QStringLiteral("ftd2xx.dll");
    library.loaded = true;
    library.path = QStringLiteral("C:\\Windows\\System32\\ftd2xx.dll");
    return library;
}

// One row of the table: arrange sets up the virtual driver and the library before the probe. The
// text fragments are UTF-8 and are converted when compared.
struct Case {
    const char *name;
    std::function<void(VirtualD2xx &, DriverLibrary &)> arrange;
    Finding finding;
    std::vector<const char *> sentenceHas;
    std::vector<const char *> detailsHas;
};

class DriverDoctor : public ::testing::TestWithParam<Case> {
protected:
    // Must stay declared before driver, which is constructed from it: members are initialised in
    // the order of declaration.
    VirtualClock clock;
    VirtualD2xx driver{clock};
};

// GoogleTest makes a new fixture for each case, so devices and planted failures do not carry over
// to the next.
TEST_P(DriverDoctor, FindsWhatKeepsTheUnitsBridgeShut) {
    const Case &c = GetParam();
    DriverLibrary library = loadedLibrary();
    c.arrange(driver, library);
    const Diagnosis d = DiagnoseDriver(ProbeDriver(driver, library));
    EXPECT_EQ(d.finding, c.finding) << d.sentence.toStdString();
    for (const char *part : c.sentenceHas)
        EXPECT_TRUE(d.sentence.contains(QString::fromUtf8(part)))
            << d.sentence.toStdString() << " / " << part;
    // The details begin with the sentence and go on with the facts.
    EXPECT_TRUE(d.details.startsWith(d.sentence)) << d.details.toStdString();
    for (const char *part : c.detailsHas)
        EXPECT_TRUE(d.details.contains(QString::fromUtf8(part))) << d.details.toStdString() << " / " << part;
    // Whatever the doctor opened it closed again.
    for (int i = 0; i < driver.deviceCount(); ++i)
        EXPECT_FALSE(driver.isOpen(i)) << i;
}

const Case cases[] = {
    {"LibraryNotInstalled",
     [](VirtualD2xx &driver, DriverLibrary &library) {
         // A device is attached, yet the finding must be about the library, as without it the
         // device cannot be asked for.
         driver.addDevice();
         library.loaded = false;
         library.path.clear();
         library.loadError = 126;
         library.loadReason = QStringLiteral("Не найден указанный модуль.");
     },
     Finding::NoDriver,
     {"ftd2xx.dll", "установите драйвер FTDI D2XX (CDM)", "ftdichip.com"},
     {"не загружена: Не найден указанный модуль. (код 126)", "https://ftdichip.com/drivers/d2xx-drivers/"}},
    {"LibraryWithoutOneCall",
     [](VirtualD2xx &driver, DriverLibrary &library) {
         driver.addDevice();
         // The library did load, so the sentence can name the file it came from and advise
         // installing again. One missing call is enough to make it unusable.
         library.missingCalls = QStringList{QStringLiteral("FT_GetQueueStatus")};
     },
     Finding::NoDriver,
     {"нет функции FT_GetQueueStatus", "C:\\Windows\\System32\\ftd2xx.dll", "FTDI D2XX (CDM) заново"},
     {"Нет функций: FT_GetQueueStatus"}},
    {"LibraryWithoutTwoCalls",
     [](VirtualD2xx &, DriverLibrary &library) {
         // Two names call for the plural form in the sentence, joined by a comma in the order
         // given.
         library.missingCalls = QStringList{QStringLiteral("FT_SetDivisor"), QStringLiteral("FT_Purge")};
     },
     Finding::NoDriver,
     {"нет функций FT_SetDivisor, FT_Purge"},
     {}},
    {"ListRefused",
     [](VirtualD2xx &driver, DriverLibrary &) {
         driver.addDevice();
         // The part after the colon picks one use of the call: here asking for the count fails,
         // while a later case fails only the description.
         driver.failCall("FT_ListDevices:count", FT_IO_ERROR);
     },
     Finding::UsbError,
     {"FT_IO_ERROR (4)"},
     {"FT_ListDevices: FT_IO_ERROR (4)"}},
    {"NothingAttached",
     [](VirtualD2xx &, DriverLibrary &) {},
     Finding::NoBridge,
     {"не найден"},
     {"Устройств FTDI в списке драйвера: 0"}},
    {"OnlyAnotherFtdiDevice",
     [](VirtualD2xx &driver, DriverLibrary &) {
         // The failure planted below works as a trap: were this device opened, the refusal would
         // give UsbError as for a refused unit, and not NoBridge.
         driver.addDevice("FT232R USB UART", "A50285BI");
         // Opening it would take it from whatever program uses it.
         driver.failCall("FT_OpenEx", FT_OTHER_ERROR);
     },
     Finding::NoBridge,
     {"не найден"},
     {"Устройств FTDI в списке драйвера: 1"}},
    {"UnitHeldByAnotherProgram",
     [](VirtualD2xx &driver, DriverLibrary &) {
         driver.addDevice("Quorvatex", "00412");
         // This status alone is read as the unit being held by someone else; the next case has
         // another status and gets UsbError.
         driver.failCall("FT_OpenEx", FT_DEVICE_NOT_OPENED);
     },
     Finding::Busy,
     {"«00412» занят другой программой"},
     {"Устройство 0: «Quorvatex», серийный номер «00412»; открытие: FT_DEVICE_NOT_OPENED (3)"}},
    {"UnitRefusedOtherwise",
     [](VirtualD2xx &driver, DriverLibrary &) {
         driver.addDevice("OBSIDIBOX", "777");
         driver.failCall("FT_OpenEx", FT_INSUFFICIENT_RESOURCES);
     },
     Finding::UsbError,
     {"«777» (FT_INSUFFICIENT_RESOURCES (5))"},
     {}},
    {"UnitWithoutSerialIsOpenedByIndex",
     [](VirtualD2xx &driver, DriverLibrary &) {
         // Takes index 0, so the unit below is number 1, counted from zero. The failure is planted
         // on FT_Open and not on FT_OpenEx, so Busy can come only from opening by index.
         driver.addDevice("FT232R USB UART", "A1");
         driver.addDevice("Quorvatex", "");
         driver.failCall("FT_Open", FT_DEVICE_NOT_OPENED);
     },
     Finding::Busy,
     {"№ 1 занят"},
     {}},
    {"UnitStringsNotListed",
     [](VirtualD2xx &driver, DriverLibrary &) {
         driver.addDevice();
         // The count still works, so a device is known to be there but not whether it is a unit.
         // That must be reported as an error and not as NoBridge.
         driver.failCall("FT_ListDevices:description", FT_IO_ERROR);
     },
     Finding::UsbError,
     {"описание устройства 0"},
     {"Устройство 0: описание и серийный номер не получены"}},
    {"UnitOpensNow",
     [](VirtualD2xx &driver, DriverLibrary &) {
         // A foreign device comes first, so the unit must be picked by its description and not by
         // its place in the list.
         driver.addDevice("FT232R USB UART", "A1");
         driver.addDevice("Quorvatex", "12345");
     },
     Finding::Opens,
     {"открывается"},
     {"Библиотека ftd2xx.dll: C:\\Windows\\System32\\ftd2xx.dll", "открытие: успешно"}},
};

INSTANTIATE_TEST_SUITE_P(Findings, DriverDoctor, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A library that cannot be used is not asked anything: its calls are not there to be made.
TEST(DriverDoctorProbe, AsksNothingOfAnUnusableLibrary) {
    VirtualClock clock;
    VirtualD2xx driver(clock);
    driver.addDevice();
    // Covers both ways to be unusable: not loaded, then loaded but lacking FT_Close. The driver is
    // shared by both rounds, so its record of calls must stay empty throughout.
    for (const bool loaded : {false, true}) {
        DriverLibrary library = loadedLibrary();
        library.loaded = loaded;
        if (loaded)
            library.missingCalls = QStringList{QStringLiteral("FT_Close")};
        // The result is not looked at; what counts is that the probe left no call behind.
        ProbeDriver(driver, library);
        EXPECT_TRUE(driver.calls().isEmpty()) << driver.calls().join(' ').toStdString();
    }
}

TEST(DriverDoctorProbe, StatusNamesAsTheDriverDocumentsThem) {
    EXPECT_EQ(StatusName(FT_OK), QStringLiteral("FT_OK (0)"));
    EXPECT_EQ(StatusName(FT_DEVICE_NOT_OPENED), QStringLiteral("FT_DEVICE_NOT_OPENED (3)"));
    EXPECT_EQ(StatusName(FT_NOT_SUPPORTED), QStringLiteral("FT_NOT_SUPPORTED (17)"));
    // The highest status that has a name: 18 is still named, while 19 below falls back to the bare
    // number.
    EXPECT_EQ(StatusName(FT_OTHER_ERROR), QStringLiteral("FT_OTHER_ERROR (18)"));
    EXPECT_EQ(StatusName(19), QStringLiteral("код 19"));
}

} // namespace
