#include "protocol/text_exchange.h"
#include "tests/support/unit_rig.h"

#include <gtest/gtest.h>

namespace {

struct TextExchange : ::testing::Test, UnitRig {
    void SetUp() override { ASSERT_TRUE(link.Open()); }

    StepResult run(const TextCommand &command, const ReplyShape &shape) {
        unit.clearLog();
        driver.clearCalls();
        start = clock.now();
        return run_(command, shape);
    }
    std::int64_t elapsed() const { return clock.now() - start; }

    std::int64_t start = 0;

private:
    StepResult run_(const TextCommand &command, const ReplyShape &shape) {
        return RunTextStep(link, command, shape);
    }
};

// Accepted at the first attempt, one case per reply form: the exact bytes sent, what the step
// yields, and how long it took (a whole reply shorter than the size asked for ends the read once
// the line has stayed quiet behind it; the prescribed read sits out the time-out then).
struct AcceptedCase {
    const char *name;
    TextCommand command;
    ReplyShape shape;
    QByteArray reply; // what the unit answers; null: its own answer
    QByteArray sent;
    std::int64_t number;
    QByteArray value;
    bool noValue;
    std::int64_t prescribedMs;
    std::int64_t fastMs = 0;
};

// Stray bytes are looked for that long behind a reply that ends before the size asked for.
constexpr std::int64_t QuietMs = StrayPauseMs + HandOverMs;

TEST_F(TextExchange, EachReplyFormIsAcceptedAtTheFirstAttempt) {
    const QByteArray key("ab$;\0", 5);
    const AcceptedCase cases[] = {
        {"number",
         TextCommand::format("FL_GET_RATE$"),
         ReplyShape::number(4),
         QByteArray("\x2C\x01\x00\x00", 4),
         "FL_GET_RATE$",
         300,
         {},
         false,
         0},
        {"number of two bytes",
         TextCommand::format("FL_GET_ADD_R$"),
         ReplyShape::number(2),
         {},
         "FL_GET_ADD_R$",
         10,
         {},
         false,
         0},
        {"number all ones",
         TextCommand::format("GSM_GET_PERIODSEND$"),
         ReplyShape::number(4),
         "\xFF\xFF\xFF\xFF",
         "GSM_GET_PERIODSEND$",
         0xFFFFFFFF,
         {},
         true,
         0},
        {"record",
         TextCommand::format("GSM_GET_SMS,%d$", 2),
         ReplyShape::record(5),
         {},
         "GSM_GET_SMS,2$",
         0,
         {},
         false,
         0},
        {"record EMPTY",
         TextCommand::format("GSM_GET_CPOINT%d$", 3),
         ReplyShape::record(20),
         "EMPTY" + QByteArray(15, ' '),
         "GSM_GET_CPOINT3$",
         0,
         {},
         true,
         0},
        {"fixed text",
         TextCommand::format("FL_READ_VERSION$"),
         ReplyShape::fixedText(9),
         {},
         "FL_READ_VERSION$",
         0,
         {},
         false,
         0},
        {"fixed text EMPTY",
         TextCommand::format("GSM_GET_PASSWORD$"),
         ReplyShape::fixedText(8),
         "EMPTYabc",
         "GSM_GET_PASSWORD$",
         0,
         {},
         true,
         0},
        {"key-value", TextCommand::format("GSERPORT$"), ReplyShape::keyValue("SERPORT", 15), "SERPORT=2224;",
         "GSERPORT$", 0, "2224", false, 500, QuietMs},
        // The last byte closes the reply whatever it is; a reply without a ";" waits the time-out.
        {"key-value closed by a carriage return", TextCommand::format("GSERPORT$"),
         ReplyShape::keyValue("SERPORT", 15), "SERPORT=2224\r", "GSERPORT$", 0, "2224", false, 500, 500},
        {"key-value cut short", TextCommand::format("GSERIP$"), ReplyShape::keyValue("SERIP", 23),
         "SERIP=10.0.0.1", "GSERIP$", 0, "10.0.0.", false, 500, 500},
        {"key-value with bytes behind its closing byte", TextCommand::format("GSERPORT$"),
         ReplyShape::keyValue("SERPORT", 15), "SERPORT=22;xy", "GSERPORT$", 0, "22;x", false, 500, 500},
        // A name may hold its closing byte: nothing tells it is whole before the time-out.
        {"network name holding the closing byte", TextCommand::format("GWFPOINT$"),
         ReplyShape::keyText("WFPOINT", 44), "WFPOINT=ab;cd;", "GWFPOINT$", 0, "ab;cd", false, 500, 500},
        {"key number closed by a carriage return", TextCommand::format("GDHCP$"),
         ReplyShape::keyNumber("DHCP", 8), "DHCP=0\r", "GDHCP$", 0, "0", false, 500, 500},
        {"key-value of full size",
         TextCommand::format("GSERIP$"),
         ReplyShape::keyValue("SERIP", 14),
         "SERIP=1.2.3.4;",
         "GSERIP$",
         0,
         {},
         false,
         0},
        {"key number", TextCommand::format("GDHCP$"), ReplyShape::keyNumber("DHCP", 8), "DHCP=1;", "GDHCP$",
         1, "1", false, 500, QuietMs},
        {"key number with key bytes", TextCommand::format("GWKEY$"), ReplyShape::keyNumber("WKEY", 22),
         "WKEY=1:" + key + ";", "GWKEY$", 1, "1:" + key, false, 500, QuietMs},
        {"echo", TextCommand::format("DHCP=%d;$", 1), ReplyShape::echo(), {}, "DHCP=1;$", 0, {}, false, 0},
        {"echo with raw bytes",
         TextCommand::format("WKEY=%d:", 1).append(key).append(";$"),
         ReplyShape::echo(),
         {},
         "WKEY=1:" + key + ";$",
         0,
         {},
         false,
         0},
        {"acknowledgement",
         TextCommand::format("GSM_SET_CPOINT%d,", 1).append(QByteArray(20, '$')).append("$"),
         ReplyShape::acknowledge(),
         {},
         "GSM_SET_CPOINT1," + QByteArray(20, '$') + "$",
         0,
         {},
         false,
         0},
    };
    for (const AcceptedCase &c : cases) {
        SCOPED_TRACE(c.name);
        unit.clearFaults();
        if (!c.reply.isNull())
            unit.setReply(c.sent, c.reply);
        const StepResult result = run(c.command, c.shape);
        ASSERT_EQ(result.outcome, StepOutcome::Accepted) << result.reply.toHex().constData();
        EXPECT_EQ(result.attempts, 1);
        EXPECT_EQ(unit.requests(), QList<QByteArray>{c.sent});
        EXPECT_TRUE(unit.unexpected().isEmpty());
        EXPECT_EQ(result.noValue, c.noValue);
        if (c.shape.form == ReplyForm::Number || c.shape.form == ReplyForm::KeyNumber) {
            EXPECT_EQ(result.number, c.number);
        }
        if (!c.value.isNull()) {
            EXPECT_EQ(result.value, c.value);
        }
        EXPECT_EQ(elapsed(), c.fastMs);
        // Every attempt purges before it sends, then reads.
        ASSERT_GE(driver.calls().size(), 3);
        EXPECT_EQ(driver.calls()[0], "FT_Purge 3");
        EXPECT_TRUE(driver.calls()[1].startsWith("FT_Write"));

        // The prescribed read gives the same, later.
        link.setReadMode(ReadMode::Prescribed);
        const StepResult prescribed = run(c.command, c.shape);
        link.setReadMode(ReadMode::Whole);
        EXPECT_EQ(prescribed.reply, result.reply);
        EXPECT_EQ(prescribed.value, result.value);
        EXPECT_EQ(prescribed.number, result.number);
        EXPECT_EQ(elapsed(), c.prescribedMs);
        EXPECT_EQ(driver.calls(),
                  (QList<QByteArray>{
                      "FT_Purge 3", "FT_Write " + QByteArray::number(c.sent.size()),
                      "FT_Read " + QByteArray::number(c.shape.size ? c.shape.size : c.sent.size() - 1)}));
    }
}

// When a reply of each shape counts as whole, byte by byte as it could arrive: never before all of
// it is in, since the rest would then be purged and the reply judged cut short. A network name may
// hold its closing byte, so nothing in it shows its end.
TEST(ReplyShapeEnd, AReplyIsWholeOnlyWhenAllOfItIsIn) {
    const QByteArray key64("ab;d;", 5);
    const QByteArray key128("a;c;e;g;i;k;m", 13);
    const struct {
        const char *name;
        ReplyShape shape;
        QByteArray reply;
        int wholeAt; // the shortest leading part that is whole; -1: none
        int quietMs = StrayPauseMs + HandOverMs;
    } cases[] = {
        {"number", ReplyShape::number(4), QByteArray("\x01\x02\x03\x04", 4), 4},
        {"record", ReplyShape::record(20), QByteArray(20, ';'), 20},
        {"key-value", ReplyShape::keyValue("SERIP", 23), "SERIP=10.0.0.1;", 15},
        {"key-value, empty value", ReplyShape::keyValue("SERIP", 23), "SERIP=;", 7},
        {"key-value without closing byte", ReplyShape::keyValue("SERIP", 23), "SERIP=10.0.0.1", -1},
        {"key number", ReplyShape::keyNumber("DHCP", 8), "DHCP=1;", 7},
        {"64-bit key holding the closing byte", ReplyShape::keyNumber("WKEY", 22), "WKEY=1:" + key64 + ";",
         13},
        {"128-bit key holding the closing byte", ReplyShape::keyNumber("WKEY", 22), "WKEY=2:" + key128 + ";",
         21},
        {"no key", ReplyShape::keyNumber("WKEY", 22), "WKEY=0:;", 8},
        {"key type not yet told", ReplyShape::keyNumber("WKEY", 22), "WKEY=;", -1},
        // A name may hold the closing byte: it is never whole before its full size.
        {"network name", ReplyShape::keyText("WFPOINT", 44), "WFPOINT=ab;cd;", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ReplyEnd end = c.shape.end(c.shape.size);
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(c.reply.constData());
        int wholeAt = -1;
        for (int length = 0; length <= c.reply.size() && wholeAt < 0; ++length)
            if (end.whole(bytes, static_cast<std::uint32_t>(length)))
                wholeAt = length;
        EXPECT_EQ(wholeAt, c.wholeAt);
        EXPECT_EQ(end.quietMs(), c.quietMs);
    }
}

TEST_F(TextExchange, EchoIsReadAgainstTheCommandLessItsDollar) {
    run(TextCommand::format("DHCP=%d;$", 1), ReplyShape::echo());
    EXPECT_EQ(driver.calls(), (QList<QByteArray>{"FT_Purge 3", "FT_Write 8", "FT_Read 7"}));
}

// Short, missing or unacceptable replies: five attempts, each a purge and a complete resend, a
// 100 ms pause after each, then the step fails after about 3 s. A reply that is whole but wrong
// (another key, no number) is rejected once the line is quiet behind it, without sitting out the
// time-out first.
struct RetryCase {
    const char *name;
    TextCommand command;
    ReplyShape shape;
    QByteArray reply; // null: silent
    bool wholeButWrong = false;
};

TEST_F(TextExchange, RejectedRepliesAreRetriedFiveTimesThenFail) {
    const RetryCase cases[] = {
        {"number, no reply", TextCommand::format("FL_GET_RATE$"), ReplyShape::number(4), {}},
        {"number, short", TextCommand::format("FL_GET_COUNT_R$"), ReplyShape::number(4), "\x01\x02\x03"},
        {"fixed text of 7 answered with 6", TextCommand::format("FL_GET_NDIST$"), ReplyShape::fixedText(7),
         "NDIST="},
        {"record, short", TextCommand::format("GSM_GET_CPOINT1$"), ReplyShape::record(20),
         QByteArray(19, 'x')},
        {"key-value, bare key", TextCommand::format("GSERIP$"), ReplyShape::keyValue("SERIP", 23), "SERIP="},
        {"key-value, other key", TextCommand::format("GDEVIP$"), ReplyShape::keyValue("DEVIP", 23),
         "SERIP=10.0.0.1;", true},
        {"key number, no number", TextCommand::format("GDHCP$"), ReplyShape::keyNumber("DHCP", 8), "DHCP=x;",
         true},
        {"echo, short", TextCommand::format("AUTH=%d;$", 0), ReplyShape::echo(), "AUTH=0"},
        {"acknowledgement, no reply",
         TextCommand::format("GSM_SET_SERNUM,%s$", "00123"),
         ReplyShape::acknowledge(),
         {}},
    };
    for (const RetryCase &c : cases) {
        SCOPED_TRACE(c.name);
        unit.clearFaults();
        unit.setReply("*", c.reply.isNull() ? QByteArray() : c.reply);
        const StepResult result = run(c.command, c.shape);
        EXPECT_EQ(result.outcome, StepOutcome::Failed);
        EXPECT_EQ(result.attempts, 5);
        EXPECT_EQ(unit.requests(), QList<QByteArray>(5, c.command.bytes()));
        EXPECT_EQ(driver.calls().count("FT_Purge 3"), 5);
        EXPECT_EQ(elapsed(), 5 * ((c.wholeButWrong ? QuietMs : 500) + 100));

        link.setReadMode(ReadMode::Prescribed);
        const StepResult prescribed = run(c.command, c.shape);
        link.setReadMode(ReadMode::Whole);
        EXPECT_EQ(prescribed.outcome, StepOutcome::Failed);
        EXPECT_EQ(prescribed.reply, result.reply);
        EXPECT_EQ(elapsed(), 5 * (500 + 100));
    }
}

TEST_F(TextExchange, AStepRecoversAfterMissedReplies) {
    unit.setFault("FL_GET_RATE", Fault::NoReply, 1);
    unit.setFault("FL_GET_RATE", Fault::ShortReply, 2);
    const StepResult result = run(TextCommand::format("FL_GET_RATE$"), ReplyShape::number(4));
    ASSERT_TRUE(result.accepted());
    EXPECT_EQ(result.attempts, 4);
    EXPECT_EQ(result.number, 30);
    EXPECT_EQ(elapsed(), 3 * 600);
}

TEST_F(TextExchange, AnOverlongReplyYieldsWhatWasAskedAndTheRestIsPurged) {
    unit.setReply("FL_GET_RATE$", QByteArray("\x10\x00\x00\x00XY", 6), 1);
    StepResult result = run(TextCommand::format("FL_GET_RATE$"), ReplyShape::number(4));
    ASSERT_TRUE(result.accepted());
    EXPECT_EQ(result.number, 16);
    EXPECT_EQ(elapsed(), 0);

    // The two extra bytes must not be taken as the start of the next reply.
    result = run(TextCommand::format("FL_GET_ADD_R$"), ReplyShape::number(2));
    ASSERT_TRUE(result.accepted());
    EXPECT_EQ(result.number, 10);
}

TEST_F(TextExchange, WrongContentOfTheRightSizeIsAMismatchWithoutRetry) {
    unit.setFault("DHCP", Fault::WrongEcho);
    StepResult result = run(TextCommand::format("DHCP=%d;$", 0), ReplyShape::echo());
    EXPECT_EQ(result.outcome, StepOutcome::Mismatch);
    EXPECT_EQ(result.reply, "XHCP=0;");
    EXPECT_EQ(result.attempts, 1);
    EXPECT_EQ(elapsed(), 0);

    unit.setReply("GSM_SET_SMS,1", "SET_NO");
    result = run(TextCommand::format("GSM_SET_SMS,%d,", 1).append(QByteArray(21, '\0')).append("$"),
                 ReplyShape::acknowledge());
    EXPECT_EQ(result.outcome, StepOutcome::Mismatch);
    EXPECT_EQ(result.reply, "SET_NO");
    EXPECT_EQ(unit.requests().size(), 1);
}

TEST_F(TextExchange, ACommandThatDoesNotFitIsRefusedBeforeSending) {
    const QByteArray longName(250, 'n');
    const struct {
        const char *name;
        TextCommand command;
        ReplyShape shape;
    } cases[] = {
        {"text over 255 bytes", TextCommand::format("WFPOINT=%s;$", longName.constData()),
         ReplyShape::echo()},
        {"raw bytes over 255", TextCommand::format("GSM_SET_SMS,%d,", 1).append(longName).append("$"),
         ReplyShape::acknowledge()},
        // Fits in the command buffer, but its echo would overrun the 100-byte reply area.
        {"echo longer than the reply area",
         TextCommand::format("SERIP=%s;$", QByteArray(100, '1').constData()), ReplyShape::echo()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StepResult result = run(c.command, c.shape);
        EXPECT_EQ(result.outcome, StepOutcome::Failed);
        EXPECT_EQ(result.attempts, 0);
        EXPECT_TRUE(unit.requests().isEmpty());
        EXPECT_TRUE(driver.calls().isEmpty());
        EXPECT_EQ(elapsed(), 0);
    }

    // The longest echo that fits the reply area still goes out.
    const StepResult result =
        run(TextCommand::format("SERIP=%s;$", QByteArray(93, '1').constData()), ReplyShape::echo());
    EXPECT_TRUE(result.accepted());
}

TEST_F(TextExchange, ExchangeTextIsPurgeSendRead) {
    ASSERT_TRUE(link.FormatCommand("FL_READ_VERSION$"));
    driver.clearCalls();
    std::uint8_t reply[9];
    EXPECT_EQ(ExchangeText(link, reply, 9), 9u);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(reply), 9), "WIFI-1.01");
    EXPECT_EQ(driver.calls(), (QList<QByteArray>{"FT_Purge 3", "FT_Write 16", "FT_Read 9"}));
}

} // namespace
