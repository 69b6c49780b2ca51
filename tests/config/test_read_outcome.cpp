#include "config/read_settings.h"
#include "tests/config/unit_fixture.h"

#include <functional>

namespace {

// Detection reads a unit again only when its read failed because the link could not be opened; any
// other failure counts the unit as handled. The read itself says which it was.
class ReadOutcomeTable : public UnitFixture {};

struct OutcomeCase {
    const char *name;
    std::function<void(UnitWorld &)> setup;
    ReadOutcome outcome;
};

TEST_F(ReadOutcomeTable, TellsAnUnopenableLinkFromOtherFailures) {
    const OutcomeCase cases[] = {
        {"read", [](UnitWorld &) {}, ReadOutcome::Read},
        {"settings skipped", [](UnitWorld &w) { w.record.setFlag(Field::UnReadBox, true); },
         ReadOutcome::Read},
        {"bridge not openable", [](UnitWorld &w) { w.driver.failCall("FT_Open", FT_DEVICE_NOT_OPENED); },
         ReadOutcome::LinkNotOpened},
        {"bridge not configurable",
         [](UnitWorld &w) { w.driver.failCall("FT_SetLatencyTimer", FT_IO_ERROR); },
         ReadOutcome::LinkNotOpened},
        {"silent version", [](UnitWorld &w) { w.unit.setFault("FL_READ_VERSION$", Fault::NoReply); },
         ReadOutcome::Failed},
        {"fatal query", [](UnitWorld &w) { w.unit.setFault("GSM_GET_PASSWORD$", Fault::NoReply); },
         ReadOutcome::Failed},
        {"framed read",
         [](UnitWorld &w) {
             w.unit.firmwareVersion = "1.02";
             w.unit.setFrameFault(1, Fault::ErrorReply, -1, 3);
         },
         ReadOutcome::Failed},
    };
    for (const OutcomeCase &c : cases) {
        SCOPED_TRACE(c.name);
        UnitWorld world;
        c.setup(world);
        EXPECT_EQ(Button1ClickOutcome(world.session), c.outcome);
        EXPECT_FALSE(world.linkOpen());
    }
}

} // namespace
