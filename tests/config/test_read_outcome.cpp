#include "config/read_settings.h"
#include "tests/support/unit_rig.h"

#include <functional>

namespace {

// Detection reads a unit again only when its read failed because the link could not be opened; any
// other failure counts the unit as handled. The read itself says which it was.
class ReadOutcomeTable : public UnitFixture {};

struct OutcomeCase {
    const char *name;
    std::function<void(UnitRig &)> setup;
    ReadOutcome outcome;
};

TEST_F(ReadOutcomeTable, TellsAnUnopenableLinkFromOtherFailures) {
    const OutcomeCase cases[] = {
        {"read", [](UnitRig &) {}, ReadOutcome::Read},
        {"settings skipped", [](UnitRig &w) { w.record.setFlag(Field::UnReadBox, true); }, ReadOutcome::Read},
        {"bridge not openable", [](UnitRig &w) { w.driver.failCall("FT_Open", FT_DEVICE_NOT_OPENED); },
         ReadOutcome::LinkNotOpened},
        {"bridge not configurable", [](UnitRig &w) { w.driver.failCall("FT_SetLatencyTimer", FT_IO_ERROR); },
         ReadOutcome::LinkNotOpened},
        {"silent version", [](UnitRig &w) { w.unit.setFault("FL_READ_VERSION$", Fault::NoReply); },
         ReadOutcome::Failed},
        {"fatal query", [](UnitRig &w) { w.unit.setFault("GSM_GET_PASSWORD$", Fault::NoReply); },
         ReadOutcome::Failed},
        {"framed read",
         [](UnitRig &w) {
             w.unit.firmwareVersion = "1.02";
             w.unit.setFrameFault(1, Fault::ErrorReply, -1, 3);
         },
         ReadOutcome::Failed},
    };
    for (const OutcomeCase &c : cases) {
        SCOPED_TRACE(c.name);
        UnitRig world;
        c.setup(world);
        EXPECT_EQ(ReadSettings(world.session), c.outcome);
        EXPECT_FALSE(world.linkOpen());
    }
}

// What a read that ended well brought in: the write's check and a profile's base take only a whole one.
TEST_F(ReadOutcomeTable, TellsHowMuchOfTheSettingsCameIn) {
    struct ExtentCase {
        const char *name;
        std::function<void(UnitRig &)> setup;
        ReadExtent extent;
    };
    const ExtentCase cases[] = {
        {"text queries", [](UnitRig &) {}, ReadExtent::Whole},
        {"framed records", [](UnitRig &w) { w.unit.firmwareVersion = "1.02"; }, ReadExtent::Whole},
        {"settings skipped", [](UnitRig &w) { w.record.setFlag(Field::UnReadBox, true); },
         ReadExtent::VersionOnly},
        {"no password set", [](UnitRig &w) { w.unit.setFault("GSM_GET_PASSWORD$", Fault::Empty); },
         ReadExtent::NotConfigured},
        {"a query skipped", [](UnitRig &w) { w.unit.setFault("FL_GET_MODE$", Fault::NoReply); },
         ReadExtent::Partial},
        {"both",
         [](UnitRig &w) {
             w.unit.setFault("GSM_GET_PASSWORD$", Fault::Empty);
             w.unit.setFault("GSM_GET_CPOINT3$", Fault::ShortReply);
         },
         ReadExtent::Partial},
    };
    for (const ExtentCase &c : cases) {
        SCOPED_TRACE(c.name);
        UnitRig world;
        c.setup(world);
        ReadExtent extent = ReadExtent::Whole;
        ASSERT_EQ(ReadSettings(world.session, &extent), ReadOutcome::Read);
        EXPECT_EQ(extent, c.extent);
        // The red line lists what was skipped, exactly when the read says it was partial.
        EXPECT_EQ(!world.status.note().isEmpty(), c.extent == ReadExtent::Partial);
    }
}

} // namespace
