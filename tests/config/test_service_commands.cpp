/*
 * Runs the debug-log commands, reading and clearing, against a simulated unit and compares the
 * requests sent, the message shown and the file left behind. A test first loads the unit's log and
 * the answers the prompts will give, since a command runs to its end within the one call and asks
 * for them on the way. Two value tables vary the log size and the reply to a clear. The outcome
 * test builds a rig of its own for each row, because its rows also break the bridge or stop the
 * operation midway.
 */
#include "config/service_commands.h"

#include "tests/config/service_fixture.h"
#include "tests/support/file_bytes.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

namespace {

using Icon = Prompts::Icon;

// One row of the reading table. The unit holds logSize bytes and reports that number itself,
// unless reportedSize makes it claim another.
struct ReadCase {
    const char *name;
    int logSize;
    std::optional<std::uint32_t> reportedSize;
    std::optional<QList<QByteArray>> requests; // not compared when none
    QString text;
    Icon icon;
    // False where the size alone settles the matter: an empty or too large log ends the command
    // before a file name is asked for.
    bool dialogShown;
    // Copied also switches on the comparison of the file with the unit's log, byte for byte.
    LogCopyOutcome outcome;
};

// A case shows as its name in test listings, not as a dump of its bytes.
void PrintTo(const ReadCase &c, std::ostream *os) {
    *os << c.name;
}

class ReadDebugLogTable : public ServiceFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadDebugLogTable, RequestsAndDump) {
    const ReadCase &c = GetParam();
    unit.debugLog = logBytes(c.logSize);
    unit.reportedLogSize = c.reportedSize;
    // An older, longer file of that name is replaced, not overwritten in part.
    {
        // The block closes the file, and so flushes it, before the command opens the same name.
        // Its 1000 bytes outlast logs of 260 and 500 bytes, so a tail left over from it would make
        // the final comparison fail.
        QFile old(dump);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1000, 'x'));
    }
    prompts.saveAnswers = {dump};

    EXPECT_EQ(commands.ReadDebugLog(false), c.outcome);

    if (c.requests) {
        // Whole lists are compared, so an extra, repeated or misplaced request fails as well.
        EXPECT_EQ(unit.textRequests(), *c.requests);
    }
    expectLastMessage(c.text, c.icon);
    EXPECT_EQ(prompts.saveDialogs.size(), c.dialogShown ? 1u : 0u);
    if (c.outcome == LogCopyOutcome::Copied) {
        EXPECT_EQ(readBytes(dump), unit.debugLog);
    }
}

// A chunk request carries an offset and a length, at most 250: 260 bytes are asked for as 250 from
// 0 and 10 from 250. The rows also pin the limit of the size: 3999 is copied, while a reported
// 4000 ends in ReadFailed after the size request alone, although the unit holds only 10 bytes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ReadDebugLogTable,
    ::testing::Values(
        ReadCase{"TwoChunks",
                 260,
                 {},
                 QList<QByteArray>{"DEBUG_LOG_SIZE$", "DEBUG_READ_LOG,0,250$", "DEBUG_READ_LOG,250,10$"},
                 "Отладочный журнал успешно считан.",
                 Icon::Information,
                 true,
                 LogCopyOutcome::Copied},
        // A whole multiple of the chunk ends with a request for nothing, which succeeds.
        ReadCase{"WholeChunks",
                 500,
                 {},
                 QList<QByteArray>{"DEBUG_LOG_SIZE$", "DEBUG_READ_LOG,0,250$", "DEBUG_READ_LOG,250,250$",
                                   "DEBUG_READ_LOG,500,0$"},
                 "Отладочный журнал успешно считан.",
                 Icon::Information,
                 true,
                 LogCopyOutcome::Copied},
        ReadCase{"Largest",
                 3999,
                 {},
                 std::nullopt,
                 "Отладочный журнал успешно считан.",
                 Icon::Information,
                 true,
                 LogCopyOutcome::Copied},
        ReadCase{"Empty",
                 0,
                 {},
                 QList<QByteArray>{"DEBUG_LOG_SIZE$"},
                 "Отладочный журнал не содержит записей",
                 Icon::Information,
                 false,
                 LogCopyOutcome::LogEmpty},
        ReadCase{"TooLarge", 10, 4000, QList<QByteArray>{"DEBUG_LOG_SIZE$"},
                 "Ошибка при чтении отладочного журнала", Icon::Error, false, LogCopyOutcome::ReadFailed}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return info.param.name; });

// The table leaves the request list of the largest log to this count.
TEST_F(ServiceFixture, FullReadAsksFor3999BytesIn16Chunks) {
    // The unit holds 300 bytes, yet 3999 are asked for: the full read skips the size request, so
    // the length of the log has no say in it.
    unit.debugLog = logBytes(300);
    prompts.saveAnswers = {dump};

    commands.ReadDebugLog(true);

    const QList<QByteArray> requests = unit.textRequests();
    EXPECT_FALSE(requests.contains("DEBUG_LOG_SIZE$"));
    // Fifteen chunks of 250 make 3750, and the last asks for the remaining 249. The assertion is
    // fatal because the fifteenth request is indexed below.
    ASSERT_EQ(requests.size(), 16);
    EXPECT_EQ(requests.front(), "DEBUG_READ_LOG,0,250$");
    EXPECT_EQ(requests[14], "DEBUG_READ_LOG,3500,250$");
    EXPECT_EQ(requests.back(), "DEBUG_READ_LOG,3750,249$");
    expectLastMessage("Отладочный журнал успешно считан.", Icon::Information);
    const QByteArray file = readBytes(dump);
    EXPECT_EQ(file.size(), 3999);
    // Only the first 300 bytes are compared; of the rest of the file just the length is fixed.
    EXPECT_TRUE(file.startsWith(unit.debugLog));
    // Every chunk is read against 1024 bytes but ends soon after its own length is in: once the line
    // has stayed quiet for stray bytes behind it.
    EXPECT_EQ(clock.now(), 16 * (StrayPauseMs + HandOverMs));
}

TEST_F(ServiceFixture, CancelledDialogLeavesNoFileAndNoMessage) {
    unit.debugLog = logBytes(260);
    // No save answer was loaded, which stands for a dialog the engineer cancels.
    commands.ReadDebugLog(false);
    EXPECT_EQ(prompts.saveDialogs.size(), 1u);
    EXPECT_EQ(prompts.saveDialogs[0].defaultExtension, QStringLiteral("bin"));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    // The dialog comes between the size and the first chunk, so a cancelled copy has read nothing
    // of the log.
    EXPECT_EQ(unit.textRequests(), QList<QByteArray>{"DEBUG_LOG_SIZE$"});
    EXPECT_FALSE(driver.isOpen(0));
}

TEST_F(ServiceFixture, ShortChunkKeepsTheChunksBefore) {
    unit.debugLog = logBytes(600);
    // The key is the beginning of a request, so the fault hits the chunk at offset 250 and leaves
    // the one at 0 alone.
    unit.setFault("DEBUG_READ_LOG,250", Fault::ShortReply);
    prompts.saveAnswers = {dump};

    commands.ReadDebugLog(false);

    EXPECT_EQ(unit.textRequests(),
              (QList<QByteArray>{"DEBUG_LOG_SIZE$", "DEBUG_READ_LOG,0,250$", "DEBUG_READ_LOG,250,250$"}));
    expectLastMessage("Ошибка при чтении отладочного журнала", Icon::Error);
    // The file keeps the first 250 bytes and nothing of the short chunk. The last 100 bytes, from
    // offset 500, are not asked for any more.
    EXPECT_EQ(readBytes(dump), unit.debugLog.left(250));
}

TEST_F(ServiceFixture, SizeReplyOfWrongLengthFails) {
    unit.debugLog = logBytes(260);
    // A reply that is too long is refused like one that is too short, before the save dialog
    // opens.
    unit.setFault("DEBUG_LOG_SIZE", Fault::ExtraBytes);
    commands.ReadDebugLog(false);
    expectLastMessage("Ошибка при чтении отладочного журнала", Icon::Error);
    EXPECT_TRUE(prompts.saveDialogs.empty());
}

TEST_F(ServiceFixture, FileThatCannotBeCreatedStopsBeforeReading) {
    unit.debugLog = logBytes(260);
    // The folder "missing" does not exist and is not created for the engineer. The file is opened
    // before the first chunk is requested, so the unit sees the size request only.
    prompts.saveAnswers = {dir.filePath(QStringLiteral("missing/log.bin"))};
    commands.ReadDebugLog(false);
    expectLastMessage("Не удалось создать файл", Icon::Error);
    EXPECT_EQ(unit.textRequests(), QList<QByteArray>{"DEBUG_LOG_SIZE$"});
}

struct ClearCase {
    const char *name;
    Prompts::Answer answer;
    std::optional<QByteArray> reply; // the unit's own "CLEARED\r\n" when none
    QString text;                    // empty: no message after the question
    Icon icon;
    ClearOutcome outcome;
};

void PrintTo(const ClearCase &c, std::ostream *os) {
    *os << c.name;
}

class ClearDebugLogTable : public ServiceFixture, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearDebugLogTable, ConfirmsAndChecksReply) {
    const ClearCase &c = GetParam();
    unit.debugLog = logBytes(100);
    if (c.reply)
        unit.setReply("DEBUG_CLEAR_LOG$", *c.reply);
    // The answer has to be in place before the call, as the command asks its question while it
    // runs.
    prompts.confirm = c.answer;

    EXPECT_EQ(commands.ClearDebugLog(), c.outcome);

    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_EQ(prompts.messages[0].text, "Вы действительно хотите стереть отладочный журнал?");
    EXPECT_EQ(prompts.messages[0].icon, Icon::Warning);
    EXPECT_EQ(prompts.messages[0].buttons, Prompts::Buttons::YesNo);
    // Declining leaves the question as the only message and sends the unit nothing, although the
    // bridge was opened.
    if (c.answer == Prompts::Answer::No) {
        EXPECT_EQ(prompts.messages.size(), 1u);
        EXPECT_TRUE(unit.requests().isEmpty());
        EXPECT_TRUE(driver.calls().contains("FT_Close")) << "opened and closed all the same";
        EXPECT_FALSE(driver.isOpen(0));
        return;
    }
    EXPECT_EQ(unit.textRequests(), QList<QByteArray>{"DEBUG_CLEAR_LOG$"});
    expectLastMessage(c.text, c.icon);
}

// The reply must be nine bytes long and begin with "CLEARED"; the last two bytes may be anything.
// So "CLEARED!!" passes, "CLEARED" fails with its seven bytes, and "NOTCLEAR!" has the length but
// not the word.
INSTANTIATE_TEST_SUITE_P(
    Replies, ClearDebugLogTable,
    ::testing::Values(ClearCase{"Cleared",
                                Prompts::Answer::Yes,
                                {},
                                "Отладочный журнал стерт",
                                Icon::Information,
                                ClearOutcome::Cleared},
                      ClearCase{"ClearedAnyTwoBytes", Prompts::Answer::Yes, "CLEARED!!",
                                "Отладочный журнал стерт", Icon::Information, ClearOutcome::Cleared},
                      ClearCase{"ClearedAlone", Prompts::Answer::Yes, "CLEARED",
                                "Ошибка при стирании отладочного журнала", Icon::Error, ClearOutcome::Failed},
                      ClearCase{"OtherNineBytes", Prompts::Answer::Yes, "NOTCLEAR!",
                                "Ошибка при стирании отладочного журнала", Icon::Error, ClearOutcome::Failed},
                      ClearCase{
                          "AnsweredNo", Prompts::Answer::No, {}, {}, Icon::Warning, ClearOutcome::Declined}),
    [](const ::testing::TestParamInfo<ClearCase> &info) { return info.param.name; });

// Stops the operation at the given step.
struct StopAt final : OperationSteps {
    explicit StopAt(int step) : step(step) {}
    int step;
    int done = 0;
    void plan(int) override {}
    // False asks the operation to stop. With step 2 the first call gives 1 < 2 and goes on, the
    // second 2 < 2 and stops.
    bool stepDone() override { return ++done < step; }
    void committed() override {}
};

// A unit and a folder for the copy, one per case.
struct CopyRig : UnitRig {
    CopyRig() : UnitRig("00123") {}
    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    QString dump = dir.filePath(QStringLiteral("log.bin"));
};

// The copy's outcome is what lumivane-cli takes its exit code from, so every way a unit or a file
// can end the copy gives its own, together with the text the engineer is told.
TEST(LogCopyOutcomes, EveryWayACopyEndsIsItsOutcome) {
    struct Case {
        const char *name;
        std::function<void(CopyRig &)> setup;
        int stopAt; // the step at which the engineer stops the copy; 0: never
        LogCopyOutcome outcome;
        QString text; // the message box, or the status line when no box is shown
        bool file;    // a file is left at the chosen name
    };
    const auto none = [](CopyRig &) {};
    // Makes a setup that plants one fault. The inner lambda captures by value, since it runs long
    // after this call has returned.
    const auto fault = [](const char *command, Fault f) {
        return [=](CopyRig &w) { w.unit.setFault(command, f); };
    };
    // A failed read and a stop differ in what they leave: an unanswered second chunk keeps the
    // file with the first one, whereas a stop after a chunk leaves no file at the chosen name.
    const Case cases[] = {
        {"copied", none, 0, LogCopyOutcome::Copied, "Отладочный журнал успешно считан.", true},
        {"unplugged", [](CopyRig &w) { w.driver.setPlugged(0, false); }, 0, LogCopyOutcome::NoUnit,
         "Подключите устройство \"Кворватекс WiFi\"", false},
        {"bridge does not open", [](CopyRig &w) { w.driver.failCall("FT_Open", FT_DEVICE_NOT_OPENED); }, 0,
         LogCopyOutcome::NoUnit, "Подключите устройство \"Кворватекс WiFi\"", false},
        {"size not answered", fault("DEBUG_LOG_SIZE", Fault::NoReply), 0, LogCopyOutcome::ReadFailed,
         "Ошибка при чтении отладочного журнала", false},
        {"size cut short", fault("DEBUG_LOG_SIZE", Fault::ShortReply), 0, LogCopyOutcome::ReadFailed,
         "Ошибка при чтении отладочного журнала", false},
        {"size beyond the log", [](CopyRig &w) { w.unit.reportedLogSize = 4000; }, 0,
         LogCopyOutcome::ReadFailed, "Ошибка при чтении отладочного журнала", false},
        {"empty log", [](CopyRig &w) { w.unit.debugLog.clear(); }, 0, LogCopyOutcome::LogEmpty,
         "Отладочный журнал не содержит записей", false},
        {"second chunk not answered", fault("DEBUG_READ_LOG,250", Fault::NoReply), 0,
         LogCopyOutcome::ReadFailed, "Ошибка при чтении отладочного журнала", true},
        {"no file chosen", [](CopyRig &w) { w.prompts.saveAnswers.clear(); }, 0, LogCopyOutcome::NoFile,
         QString(), false},
        {"file cannot be created",
         [](CopyRig &w) { w.prompts.saveAnswers = {w.dir.filePath(QStringLiteral("missing/log.bin"))}; }, 0,
         LogCopyOutcome::CreateFailed, "Не удалось создать файл", false},
        {"stopped after the size", none, 1, LogCopyOutcome::Cancelled, "Операция отменена", false},
        {"stopped after a chunk", none, 2, LogCopyOutcome::Cancelled, "Операция отменена", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, so that no message, file or fault carries over to the next.
        CopyRig w;
        w.unit.debugLog = logBytes(600);
        w.prompts.saveAnswers = {w.dump};
        // Runs after the defaults above so that it can override them, as the empty log and the
        // unchosen file do.
        c.setup(w);
        StopAt stop(c.stopAt);
        // StopAt(0) would stop at the very first step, as 1 < 0 is false, so a row that never
        // stops must not install it.
        if (c.stopAt > 0)
            w.session.steps = &stop;
        ServiceCommands commands(w.session);

        EXPECT_EQ(commands.ReadDebugLog(false), c.outcome);

        // A stop is told in the status line alone, so the box is looked at first and the status
        // line stands in when there is none.
        const QString told = w.prompts.messages.empty() ? w.status.text() : w.prompts.messages.back().text;
        EXPECT_EQ(told, c.text);
        EXPECT_LE(w.prompts.messages.size(), 1u) << "one box at most";
        EXPECT_EQ(QFile::exists(w.dump), c.file);
        EXPECT_FALSE(w.driver.isOpen(0));
    }
}

TEST_F(ServiceFixture, EveryCommandAsksForTheUnitWhenNoneIsAttached) {
    driver.setPlugged(0, false);
    unit.debugLog = logBytes(260);
    // One answer for each of the two reads: a dialog opened by mistake would succeed and be seen
    // in saveDialogs below.
    prompts.saveAnswers = {dump, dump};

    EXPECT_EQ(commands.ClearDebugLog(), ClearOutcome::NoUnit);
    EXPECT_EQ(commands.ReadDebugLog(false), LogCopyOutcome::NoUnit);
    EXPECT_EQ(commands.ReadDebugLog(true), LogCopyOutcome::NoUnit);

    ASSERT_EQ(prompts.messages.size(), 3u);
    for (const auto &shown : prompts.messages) {
        EXPECT_EQ(shown.text, "Подключите устройство \"Кворватекс WiFi\"");
        EXPECT_EQ(shown.icon, Icon::Warning);
    }
    EXPECT_TRUE(unit.requests().isEmpty());
    EXPECT_TRUE(prompts.saveDialogs.empty());
}

} // namespace
