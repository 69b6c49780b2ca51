// The units a description file sets up behind the stand-in driver library.
#include "sim/sample_unit.h"
#include "sim/unit_description.h"
#include "sim/virtual_d2xx.h"

#include <gtest/gtest.h>

namespace {

const QByteArray Full = R"({"devices": [{"description": "FT232R USB UART", "serial": "A1"},
                                        {"description": "OBSIDIBOX", "serial": "00412", "firmware": "1.02",
                                         "sample": true, "plugged": false},
                                        {}],
                            "fail": {"FT_OpenEx": 3, "FT_ListDevices:serial": 4},
                            "log": "C:/temp/calls.txt"})";

TEST(UnitDescription, SetsUpTheDevicesInOrder) {
    VirtualClock clock;
    VirtualD2xx driver(clock);
    UnitBench bench;
    ASSERT_EQ(ApplyUnitDescription(Full, driver, bench), QString());
    ASSERT_EQ(driver.deviceCount(), 3);
    EXPECT_EQ(driver.serial(0), "A1");
    EXPECT_EQ(driver.serial(1), "00412");
    EXPECT_FALSE(driver.isPlugged(1));
    EXPECT_EQ(driver.unit(1).firmwareVersion, "1.02");
    EXPECT_EQ(driver.unit(1).settings.network.value("SERIP"), SampleUnit::ServerAddress);
    // Left out: the virtual unit's own defaults.
    EXPECT_EQ(driver.serial(2), "12345");
    EXPECT_EQ(driver.unit(2).firmwareVersion, VirtualUnit().firmwareVersion);
    EXPECT_EQ(bench.log, QStringLiteral("C:/temp/calls.txt"));

    FT_HANDLE handle = nullptr;
    EXPECT_EQ(driver.FT_OpenEx(const_cast<char *>("A1"), FT_OPEN_BY_SERIAL_NUMBER, &handle),
              FT_DEVICE_NOT_OPENED);
    char text[FT_LIST_STRING_SIZE] = {};
    EXPECT_EQ(driver.FT_ListDevices(nullptr, text, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER), FT_IO_ERROR);
}

TEST(UnitDescription, RefusesWhatItDoesNotKnowAndSetsUpNothing) {
    const struct {
        const char *json;
        const char *why;
    } cases[] = {
        {"[]", "not a JSON object"},
        {R"({"units": []})", "unknown key \"units\""},
        {R"({"devices": {}})", "devices is not an array"},
        {R"({"devices": [1]})", "devices[0] is not an object"},
        {R"({"devices": [{"name": "x"}]})", "devices[0]: unknown key \"name\""},
        {R"({"devices": [{}, {"serial": 12345}]})", "devices[1].serial is not a string"},
        {R"({"devices": [{"sample": "yes"}]})", "devices[0].sample is not a boolean"},
        {R"({"devices": [{}], "fail": {"FT_Reed": 4}})", "fail: unknown call \"FT_Reed\""},
        {R"({"devices": [{}], "fail": {"FT_Read": 0}})", "fail.FT_Read is not a status above 0"},
        {R"({"devices": [{}], "fail": {"FT_Read": 2.5}})", "fail.FT_Read is not a status above 0"},
        {R"({"devices": [{}], "log": 1})", "log is not a string"},
    };
    for (const auto &c : cases) {
        VirtualClock clock;
        VirtualD2xx driver(clock);
        UnitBench bench;
        EXPECT_EQ(ApplyUnitDescription(c.json, driver, bench), QString::fromUtf8(c.why)) << c.json;
        EXPECT_EQ(driver.deviceCount(), 0) << c.json;
    }
}

// A file cut short anywhere (a test that wrote it half, a disk that filled up) sets up nothing.
TEST(UnitDescription, EveryTruncationIsRefusedWhole) {
    for (qsizetype length = 0; length < Full.size(); ++length) {
        VirtualClock clock;
        VirtualD2xx driver(clock);
        UnitBench bench;
        EXPECT_FALSE(ApplyUnitDescription(Full.left(length), driver, bench).isEmpty()) << length;
        EXPECT_EQ(driver.deviceCount(), 0) << length;
        EXPECT_TRUE(bench.log.isEmpty()) << length;
    }
}

} // namespace
