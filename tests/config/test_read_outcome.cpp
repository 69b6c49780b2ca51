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

} // namespace
