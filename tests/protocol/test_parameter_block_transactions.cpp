/*
 * Runs whole writes and reads of the parameter block against a simulated unit and checks what went
 * over the link. A write sends frames 128 to 131 and a read sends 0 to 3, one per record and in
 * that order, with repeats where a reply is missing or truncated. The tests compare the frame
 * codes, the status line, the simulated time and the unit's stored records. They also check the
 * link, which stays open after success and is closed after a failure.
 */
#include "protocol/parameter_block.h"
#include "record/conversion_error.h"
#include "tests/protocol/test_parameter_block_fixture.h"
#include "tests/support/unit_rig.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class ParameterBlockTest : public UnitFixture {
protected:
    // Leaves an open link and a record that can be written as it stands, so a test changes just
    // the field it is about. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        unit.firmwareVersion = "1.02";
        ASSERT_TRUE(link.Open());
        record.setUtcOffsetMinutes(180);
        record.showUnitNumber(90000);
        record.ShowDeviceMac(90000);
        applySettings(record, everythingChanged);
        // Valid coordinates are required, since blank ones would throw before the first frame is
        // sent.
        applySettings(record, pointsA);
    }

    // The codes of the frames the unit was sent, in order.
    std::vector<int> codesSent() const {
        // The code sits in bytes 12 and 13, low byte first. The casts to unsigned matter from 128
        // on, because a signed char would turn 0x80 into -128. Requests without the frame header
        // are skipped, and a repeated frame is listed once per attempt.
        std::vector<int> codes;
        for (const QByteArray &request : unit.requests())
            if (request.startsWith("HDRV1.0"))
                codes.push_back(std::uint8_t(request[12]) | (std::uint8_t(request[13]) << 8));
        return codes;
    }
};

TEST_F(ParameterBlockTest, WriteThenReadIntoAFreshRecordGivesBackEveryField) {
    ASSERT_TRUE(WriteParameterBlock(record, link, status));
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(codesSent(), (std::vector<int>{128, 129, 130, 131}));
    // Chunk pauses only: record 1 (140 bytes) goes as 64 + 64 + 12, record 3 (76) as 64 + 12.
    EXPECT_EQ(clock.now(), 30);
    EXPECT_EQ(unit.record(1).mid(28, 6).toHex(' '), "00 50 25 00 00 01");

    ConfigRecord fresh;
    fresh.setUtcOffsetMinutes(180);
    // Empties the request log, so that the codes below belong to the read alone.
    unit.clearLog();
    ASSERT_TRUE(ReadParameterBlock(fresh, link, status));
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(codesSent(), (std::vector<int>{0, 1, 2, 3}));
    // Still the 30 ms of the write, which are three chunk pauses of 10 ms. The read added no time.
    EXPECT_EQ(clock.now(), 30);
    for (Field field : carriedFields(record))
        EXPECT_EQ(valueOf(fresh, field), valueOf(record, field)) << qPrintable(fieldName(field));
    EXPECT_TRUE(unit.unexpected().isEmpty());
}

// Whatever key an engineer can type, a framed read shows it so that writing the window back leaves
// the unit's key bytes as they were: typed keys come back as typed, spaces and "~" included; a
// key given as hexadecimal digits comes back as the text its bytes make or, where the edit cannot
// hold those, as the digits again.
TEST_F(ParameterBlockTest, AReadKeyWrittenBackLeavesTheUnitsKeyBytesAlone) {
    const struct {
        const char *key;
        // Selects the key size: 5 characters or 10 hexadecimal digits when true, 13 characters or
        // 26 digits when false.
        bool bit64;
        const char *shown; // null: as typed
    } keys[] = {
        {"ab de", true, nullptr},
        {"~ ~ ~", true, nullptr},
        {"a=$b ", true, nullptr},
        {"my key~ 12345", false, nullptr},
        {"0A1B2C3D4E", true, nullptr},
        {"4142434445", true, "ABCDE"},
        {"0123456789abcdef0123456789", false, "0123456789ABCDEF0123456789"},
        {"4142434445464748494A4B4C4D", false, "ABCDEFGHIJKLM"},
        {"7E20412042204320442045207E", false, "~ A B C D E ~"},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        record.setFlag(Field::WEP, true);
        record.setFlag(k.bit64 ? Field::bit64 : Field::bit128, true);
        record.setText(Field::WiFiKey, k.key);
        ASSERT_TRUE(WriteParameterBlock(record, link, status));
        // The encryption type at offset 51 and the 15 key bytes behind it.
        const QByteArray stored = unit.record(1).mid(51, 16);

        ConfigRecord fresh;
        ASSERT_TRUE(ReadParameterBlock(fresh, link, status));
        EXPECT_EQ(fresh.text(Field::WiFiKey), k.shown ? QString(k.shown) : QString(k.key));
        fresh.showUnitNumber(90000);
        fresh.ShowDeviceMac(90000);
        ASSERT_TRUE(WriteParameterBlock(fresh, link, status));
        // Compares the stored bytes and not the texts, because "4142434445" and "ABCDE" are two
        // spellings of the same five bytes.
        EXPECT_EQ(unit.record(1).mid(51, 16).toHex(' '), stored.toHex(' '));
    }
}

TEST_F(ParameterBlockTest, FailedRecordOneLeavesRecordZeroApplied) {
    ASSERT_TRUE(WriteParameterBlock(record, link, status));
    unit.clearLog();
    unit.setFrameFault(1, Fault::NoReply);

    ConfigRecord fresh;
    // The write above has already moved the clock, so the duration is measured from here.
    const std::int64_t start = clock.now();
    EXPECT_FALSE(ReadParameterBlock(fresh, link, status));
    EXPECT_EQ(status.text(), "Ошибка при считывании параметров.");
    EXPECT_TRUE(status.isRed());
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(codesSent(), (std::vector<int>{0, 1, 1, 1, 1, 1}));
    // Five attempts, each with a 500 ms time-out and a 100 ms pause, make 3000 ms.
    EXPECT_EQ(clock.now() - start, 5 * (500 + 100));
    // Record 0 arrived and stays; record 1 and later never did.
    EXPECT_EQ(fresh.text(Field::Edit1), "600");
    EXPECT_EQ(fresh.choice(Field::WriteMethod), 0);
    EXPECT_TRUE(fresh.flag(Field::StaticBox));
    // The 120 and the blank latitude are what a fresh record shows, since the fields of records 1
    // and 3 were not touched.
    EXPECT_EQ(fresh.text(Field::Edit2), "120");
    EXPECT_EQ(fresh.text(Field::Point1Latd), "");
}

struct WriteCase {
    const char *name;
    // Runs after SetUp, on the filled record and the simulated unit, just before the write.
    std::function<void(ConfigRecord &, VirtualUnit &)> setup;
    bool result;
    QString text; // the status line afterwards ("" with black: untouched)
    std::vector<int> codes;
};

// A case shows as its name in test listings, not as a dump of its bytes.
void PrintTo(const WriteCase &c, std::ostream *os) {
    *os << c.name;
}

// A missing reply is tried five times and a truncated one is repeated too: two truncated replies
// and a good one list 131 three times. A bad checksum or an error reply ends the write at once. A
// bad netmask sets a red message, yet the write goes through and returns true.
const WriteCase writeCases[] = {
    {"BadNetmaskStillSendsAllFour",
     [](ConfigRecord &r, VirtualUnit &) { r.setText(Field::Netmask, "255.255.255"); },
     true,
     "Неверная IP маска прибора",
     {128, 129, 130, 131}},
    {"PointOffTheGlobeSendsNothing",
     [](ConfigRecord &r, VirtualUnit &) { r.setText(Field::Point2Latd, "91"); },
     false,
     "Неверная широта контрольной точки 2",
     {}},
    {"ErrorReplyToRecordTwo",
     [](ConfigRecord &, VirtualUnit &u) { u.setFrameFault(130, Fault::ErrorReply, -1, 5); },
     false,
     "Ошибка при сохранении параметров",
     {128, 129, 130}},
    {"SilentUnit",
     [](ConfigRecord &, VirtualUnit &u) { u.setFrameFault(128, Fault::NoReply); },
     false,
     "Ошибка при считывании параметров.",
     {128, 128, 128, 128, 128}},
    {"BadChecksumIsNotRetried",
     [](ConfigRecord &, VirtualUnit &u) { u.setFrameFault(129, Fault::BadChecksum); },
     false,
     "Неверный ответ прибора.",
     {128, 129}},
    {"TruncatedThenWhole",
     [](ConfigRecord &, VirtualUnit &u) { u.setFrameFault(131, Fault::Truncated, 2); },
     true,
     "",
     {128, 129, 130, 131, 131, 131}},
};

// Uses WithParamInterface because ParameterBlockTest already derives from the GoogleTest base
// class, which TestWithParam would bring in a second time.
class WriteOutcome : public ParameterBlockTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteOutcome, EndsAsTheUnitAnswers) {
    const WriteCase &c = GetParam();
    c.setup(record, unit);
    std::vector<QByteArray> before;
    for (int i = 0; i < 4; ++i)
        before.push_back(unit.record(i));
    EXPECT_EQ(WriteParameterBlock(record, link, status), c.result);
    EXPECT_EQ(status.text(), c.text);
    EXPECT_EQ(status.isRed(), !c.text.isEmpty());
    // A failed write closes the link, even when the coordinates were refused before anything was
    // sent.
    EXPECT_EQ(link.isOpen(), c.result);
    EXPECT_EQ(codesSent(), c.codes);
    // A successful case with any message is expected to have a zero netmask, so a new case with a
    // different warning needs its own check here.
    if (c.result) {
        // The netmask that did not parse went as 0.0.0.0; the other addresses as typed.
        const QByteArray expectedMask =
            c.text.isEmpty() ? QByteArray::fromHex("ffff0000") : QByteArray(4, '\0');
        EXPECT_EQ(unit.record(1).mid(41, 4).toHex(), expectedMask.toHex());
        EXPECT_EQ(unit.record(1).mid(36, 4).toHex(), "0a000002");
    } else if (c.codes.empty()) {
        // Nothing was sent, so all four stored records must equal the copies taken before the
        // write.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(unit.record(i), before[static_cast<std::size_t>(i)]);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WriteOutcome, ::testing::ValuesIn(writeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ParameterBlockTest, CoordinateThatIsNoNumberStopsBeforeAnythingIsSent) {
    record.setText(Field::Point3Lonm, "5'");
    try {
        WriteParameterBlock(record, link, status);
        ADD_FAILURE() << "the write went on";
    } catch (const ConversionError &error) {
        // The second apostrophe belongs to the typed text "5'" and the third closes the quotation.
        EXPECT_EQ(error.message(), "'5'' is not a valid integer value");
    }
    // All coordinates are converted before the first frame goes out, so the exception cannot leave
    // the unit with half a block. The link is closed on this way out as well.
    EXPECT_TRUE(codesSent().empty());
    EXPECT_FALSE(link.isOpen());
}

} // namespace
