/*
 * Drives WriteSettings against a simulated unit and compares the exact requests, their order, the
 * status line, the outcome and the state of the link with what is expected. The byte builders at
 * the top assemble the binary records by hand, so the expected list does not depend on the code
 * that encodes them for the unit. One shared configuration feeds the full command list, and a
 * table of faults shows which steps end the write and which only leave a note. The callback given
 * to WriteSettings stands for recording the unit, so the tests also follow when it runs and how
 * often.
 */
#include "config/unit_bytes.h"
#include "config/validation.h"
#include "config/write_settings.h"
#include "record/conversion_error.h"
#include "tests/support/unit_rig.h"

#include <functional>

namespace {

// The record is raw binary and may hold zero bytes. It stays a QByteArray throughout, because a
// conversion through a C string would cut it at the first zero.
QByteArray withRecord(const QByteArray &head, const QByteArray &record) {
    return head + record + "$";
}

// Builds an input's record: one flag byte, the analog word and 16 zero bytes, 21 bytes in all. The
// analog word packs two values, the level in the low ten bits and the averaging period from bit 10
// up.
QByteArray input(std::uint8_t flags, std::uint32_t analogWord) {
    QByteArray bytes(1, static_cast<char>(flags));
    appendLe32(bytes, analogWord);
    return bytes + QByteArray(16, '\0');
}

// Builds a control point's record from five 32-bit words in parameter order. A coordinate is
// degrees * 10000000 + minutes * 100000 + a five-digit fraction, so 55, 45 and 12300 give
// 554512300; the top bit marks south or west. The flags travel inverted: a point with no option
// set sends all ones, and each chosen option clears a bit.
QByteArray point(std::uint32_t flags, std::uint32_t latitude, std::uint32_t longitude, std::uint32_t radius,
                 std::uint32_t onTime) {
    QByteArray bytes;
    for (const std::uint32_t word : {flags, latitude, longitude, radius, onTime})
        appendLe32(bytes, word);
    return bytes;
}

// Inputs and points worth looking at: every flag bit of the records has a reason to be what it is.
void configureInputsAndPoints(ConfigRecord &r) {
    // Every value set here is mirrored in expectedTail(), so a change on one side needs the
    // matching change on the other.
    r.setChoice(Field::InputBox1, 1);
    r.setFlag(Field::GPRS1, true);
    r.setFlag(Field::AnalogWrite1, true); // Usr1 becomes "1"
    r.setChoice(Field::AnalogMethod, 0);
    r.setFlag(Field::TempBox2, true);
    // 500 and 20 pack into 500 + 20 * 1024 = 20980. The expected records of inputs 3 and 4 carry
    // this same word, not one of their own.
    r.setText(Field::Ain2, "500");
    r.setText(Field::Usr2, "20");
    r.setFlag(Field::CheckBox3, true);
    r.setChoice(Field::InputBox3, 1);

    r.setText(Field::Point1Latd, "55");
    r.setText(Field::Point1Latm, "45");
    r.setText(Field::Point1Latmm, "123");
    r.setText(Field::Point1NS, "S");
    r.setText(Field::Point1Lond, "37");
    r.setText(Field::Point1Lonm, "36");
    // The fraction is padded on the right, so "5" means 50000 and the longitude becomes 373650000.
    // Padding on the left would give 5 instead.
    r.setText(Field::Point1Lonmm, "5");
    r.setText(Field::Point1Rad, "120");
    r.setFlag(Field::Point1InGPRS, true);
    // The time is typed in minutes and sent in seconds: 30 becomes 1800.
    r.setText(Field::edPoint1OnTime, "30");
    r.setText(Field::edPoint2OnTime, "90"); // clamped, but the point does not send: 60 s
    r.setFlag(Field::Point3InOut, true);
    r.setFlag(Field::Point3OutOut, true);
    r.setFlag(Field::Point3OutGPRS, true);
    // This point does send, so 90 minutes are clamped to 60 and travel as 3600 seconds, unlike the
    // same text at point 2.
    r.setText(Field::edPoint3OnTime, "90");
    // The largest longitude gives 1800000000, which is still below 2147483648 and so leaves the
    // top bit free for the west mark. The lower-case "w" must set that bit just as "W" would.
    r.setText(Field::Point3Lond, "180");
    r.setText(Field::Point3EW, "w");

    r.setText(Field::CounterTime, "3600");
    r.setText(Field::CounterTime34, "1");
}

// T11 to T27 for the record above (password ABCD1234, unit 12345, other fields at their defaults).
QList<QByteArray> expectedTail() {
    // Shared by inputs 2, 3 and 4 below. Input 1 has its own word, with the level 1023 and the
    // period 1 that AnalogWrite1 brought in.
    const std::uint32_t analog2 = 500 | (20u << 10);
    return {
        withRecord("GSM_SET_SMS,1,", input(0x62, 1023 | (1u << 10))),
        withRecord("GSM_SET_SMS,2,", input(0x2F, analog2)),
        "GSM_SET_SERNUM,12345$",
        withRecord("GSM_SET_SMS,3,", input(0x5E, analog2)),
        withRecord("GSM_SET_SMS,4,", input(0x7F, analog2)),
        "GSM_SET_SERNUM,12345$",
        "FL_CHANGE_WIDE,1$",
        "FL_SET_MODE,1$",
        withRecord("GSM_SET_CPOINT1,", point(~0x02u, 0x80000000u | 554512300u, 373650000u, 120, 1800)),
        withRecord("GSM_SET_CPOINT2,", point(~0u, 0, 0, 50, 60)),
        withRecord("GSM_SET_CPOINT3,", point(~0x19u, 0, 0x80000000u | 1800000000u, 50, 3600)),
        "FL_SET_RATE,5,0$",
        "GSM_SET_PERIODSEND,120$",
        "FL_SET_ADD_R,3600$",
        "FL_SET_COUNT_R,69136$",
        "GSM_SET_PASSWORD,ABCD1234$",
        "FL_CHANGE_NDIST,0$",
    };
}

// Starts from a record that passes the checks and from firmware 0.99, whose write has no debug log
// step and therefore begins with DHCP. Tests that need the log step or the parameter block choose
// a later firmware themselves.
class WriteSettingsTest : public UnitFixture {
protected:
    WriteSettingsTest() {
        makeWritable(record);
        useFirmware("0.99");
    }
    // Reduces the outcome to whether the settings went through, which is true with or without a
    // note. Tests that must tell the endings apart call WriteSettings directly.
    bool write() {
        return WriteSettings(session,
                             [this]() -> std::optional<QString> {
                                 ++recorded;
                                 return databaseFailure;
                             })
            .written();
    }
    // Counts callback runs over all writes of one test, so a failed write followed by a good one
    // must leave 1.
    int recorded = 0;
    std::optional<QString> databaseFailure;
};

// Compares the whole conversation, not just single commands. Only the head differs between the
// cases; the tail is the same for both because the inputs, points and periods do not depend on the
// network settings or on these two firmwares.
TEST_F(WriteSettingsTest, TextCommandsAsSent) {
    struct Case {
        const char *name;
        QByteArray firmware;
        std::function<void(ConfigRecord &)> setup;
        QList<QByteArray> head;
    };
    const Case cases[] = {
        {"DHCP, no encryption, firmware 0.99",
         "0.99",
         [](ConfigRecord &r) { r.setText(Field::WiFiName, "Depot_7"); },
         {"DHCP=1;$", "AUTH=0;$", "WFPOINT=Depot_7;$", "WKEY=0:;$", "DEVMAC=00 50 25 01 0a ff;$",
          "SERPORT=2224;$", "SERIP=10.0.0.1;$"}},
        {"fixed addresses, 64-bit hex key, firmware 1.01 with an empty log",
         "1.01",
         [](ConfigRecord &r) {
             // Fixed addresses turn DHCP off and add DEVIP, NETMASK and DEFGW between the key and
             // the MAC. With DHCP on, as in the first case, those three commands are not sent.
             r.setFlag(Field::RadioButton6, true);
             r.setChoice(Field::Sert, 1);
             r.setFlag(Field::WEP, true);
             // The ten hexadecimal digits travel as five raw bytes, so the mixed case of the typed
             // text leaves no trace in the command.
             r.setText(Field::WiFiKey, "0a1B2c3D4e");
         },
         {"DEBUG_GET_PTR$", "DHCP=0;$", "AUTH=1;$", "WFPOINT=;$",
          "WKEY=1:" + QByteArray::fromHex("0a1b2c3d4e") + ";$", "DEVIP=192.168.0.2;$",
          "NETMASK=255.255.255.0;$", "DEFGW=192.168.0.1;$", "DEVMAC=00 50 25 01 0a ff;$", "SERPORT=2224;$",
          "SERIP=10.0.0.1;$"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UnitRig w;
        w.useFirmware(c.firmware);
        w.unit.debugPointer = 0x40000010u; // holds next to nothing: left alone
        makeWritable(w.record);
        // The device number maps to the low three bytes of the MAC after 89999 is taken off:
        // 0x010AFF remains and is sent as 01 0a ff.
        w.record.ShowDeviceMac(89999 + 0x010AFF);
        configureInputsAndPoints(w.record);
        c.setup(w.record);
        // Stays -1 if the callback never runs, which cannot match a request count and so fails the
        // check below.
        int recordedAt = -1;
        bool ok = false;
        EXPECT_EQ(w.elapsed([&] {
            ok = WriteSettings(w.session, [&]() -> std::optional<QString> {
                     // The number of requests sent so far fixes the callback's place in the
                     // sequence. One less than the final total means that exactly one command
                     // followed it.
                     recordedAt = static_cast<int>(w.unit.requests().size());
                     return std::nullopt;
                 }).written();
        }),
                  0)
            << "no pauses between successful steps";
        EXPECT_TRUE(ok);
        // Equality of the lists also catches an extra, repeated or swapped command, which counting
        // single requests would miss.
        EXPECT_EQ(w.unit.textRequests(), c.head + expectedTail());
        EXPECT_EQ(recordedAt, w.unit.requests().size() - 1) << "recorded after T26, before T27";
        EXPECT_EQ(w.status.text(), "Данные успешно записаны в устройство");
        EXPECT_FALSE(w.status.isRed());
        EXPECT_EQ(w.status.note(), "");
        EXPECT_FALSE(w.linkOpen());
        // The extended fractions stay in the window.
        EXPECT_EQ(w.record.text(Field::Point1Latmm), "12300");
        EXPECT_EQ(w.record.text(Field::Point1Lonmm), "50000");
        EXPECT_EQ(w.record.text(Field::Point2Latmm), "00000");
    }
}

using End = WriteOutcome::End;

// One row of the failure table: a fault to prepare, then everything the engineer and the caller
// should see afterwards.
struct WriteFailure {
    const char *name;
    QByteArray firmware;
    std::function<void(UnitRig &)> setup;
    End end;
    QString text;
    bool red;
    QString note;
    // Tells whether the callback ran, which is separate from success: a failure in the last
    // command comes after it, so that row has End::Failed and true here.
    bool recorded;
    // Requests that would follow the failing step. Their absence shows that the write stopped
    // there instead of carrying on to the end.
    QList<QByteArray> notSent;
};

// The rows fall into two groups. A failed network setting, unit number, period, password or final
// command ends the write in red. A failed input record, control point, mode, debug log or database
// save lets it go on, and the success text then carries a note.
TEST_F(WriteSettingsTest, FailureTable) {
    // The returned function runs later, when its row is reached, so it must capture by value: the
    // parameters are gone by then.
    const auto fault = [](const char *command, Fault f) {
        return [=](UnitRig &w) { w.unit.setFault(command, f); };
    };
    const auto reply = [](const char *command, QByteArray bytes) {
        return [=](UnitRig &w) { w.unit.setReply(command, bytes); };
    };
    const QString success = "Данные успешно записаны в устройство";
    const QString sendFailed = "Ошибка отправки данных устройству";
    const WriteFailure cases[] = {
        {"refused by the checks",
         "0.99",
         [](UnitRig &w) { w.record.setText(Field::edPassword, "short"); },
         End::Refused,
         "Пароль должем иметь 8 символов",
         true,
         "",
         false,
         {}},
        {"link does not open",
         "0.99",
         [](UnitRig &w) { w.driver.failCall("FT_Open", FT_DEVICE_NOT_OPENED); },
         End::LinkNotOpened,
         "Ошибка при открытии USB",
         true,
         "",
         false,
         {}},
        {"echo mismatch at T1",
         "0.99",
         reply("DHCP", "DHCP=7;"),
         End::Failed,
         "Ошибка задания DHCP: DHCP=7;",
         true,
         "",
         false,
         {"AUTH=0;$"}},
        {"echo mismatch at T3",
         "0.99",
         reply("WFPOINT", "WFPOINT=x"),
         End::Failed,
         "Ошибка настройки точки доступаWFPOINT=x",
         true,
         "",
         false,
         {"WKEY=0:;$"}},
        {"echo timeout",
         "0.99",
         fault("SERIP", Fault::NoReply),
         End::Failed,
         "Ошибка настройки IP сервера",
         true,
         "",
         false,
         {"GSM_SET_SERNUM,12345$"}},
        {"MAC echo short",
         "0.99",
         fault("DEVMAC", Fault::ShortReply),
         End::Failed,
         "Ошибка MAC адреса устройства",
         true,
         "",
         false,
         {"SERPORT=2224;$"}},
        {"unit number not answered",
         "0.99",
         fault("GSM_SET_SERNUM", Fault::NoReply),
         End::Failed,
         sendFailed,
         true,
         "",
         false,
         {"FL_CHANGE_WIDE,1$"}},
        {"input answers other than SET_OK",
         "0.99",
         fault("GSM_SET_SMS,3", Fault::WrongEcho),
         End::WrittenWithNote,
         success,
         false,
         sendFailed,
         true,
         {}},
        {"input not answered",
         "0.99",
         fault("GSM_SET_SMS,1", Fault::NoReply),
         End::WrittenWithNote,
         success,
         false,
         sendFailed,
         true,
         {}},
        {"control point refused",
         "0.99",
         fault("GSM_SET_CPOINT2", Fault::WrongEcho),
         End::WrittenWithNote,
         success,
         false,
         "Ошибка установки второй контрольной точки",
         true,
         {}},
        {"mode not answered, point refused",
         "0.99",
         [](UnitRig &w) {
             // Two tolerated failures in one write show that the notes are collected in sending
             // order and joined with "; ", so the later one does not replace the earlier.
             w.unit.setFault("FL_SET_MODE", Fault::ShortReply);
             w.unit.setFault("GSM_SET_CPOINT1", Fault::WrongEcho);
         },
         End::WrittenWithNote,
         success,
         false,
         "Ошибка установки режима работы; Ошибка установки первой контрольной точки",
         true,
         {}},
        {"analog period not answered",
         "0.99",
         fault("FL_SET_ADD_R", Fault::NoReply),
         End::Failed,
         "Ошибка установки периода записи аналоговых данных",
         true,
         "",
         false,
         {"FL_SET_COUNT_R,3600$"}},
        {"counter periods not answered",
         "0.99",
         fault("FL_SET_COUNT_R", Fault::NoReply),
         End::Failed,
         "Ошибка установки периода записи счётчиков",
         true,
         "",
         false,
         {"GSM_SET_PASSWORD,ABCD1234$"}},
        {"password not answered",
         "0.99",
         fault("GSM_SET_PASSWORD", Fault::NoReply),
         End::Failed,
         sendFailed,
         true,
         "",
         false,
         {"FL_CHANGE_NDIST,0$"}},
        {"T27 fails after the unit was recorded",
         "0.99",
         fault("FL_CHANGE_NDIST", Fault::NoReply),
         End::Failed,
         sendFailed,
         true,
         "",
         true,
         {}},
        {"database not saved",
         "0.99",
         [](UnitRig &) {},
         End::WrittenWithNote,
         success,
         false,
         "database full",
         true,
         {}},
        {"parameter block fails",
         "1.02",
         [](UnitRig &w) { w.unit.setFrameFault(129, Fault::ErrorReply, -1, 5); },
         End::Failed,
         "Ошибка при сохранении параметров",
         true,
         "",
         false,
         {}},
        {"parameter block", "1.02", [](UnitRig &) {}, End::Written, success, false, "", true, {"DHCP=1;$"}},
        {"debug log pointer silent",
         "1.01",
         fault("DEBUG_GET_PTR$", Fault::NoReply),
         End::WrittenWithNote,
         success,
         false,
         "Ошибка при очистке debug лога",
         true,
         {"DEBUG_CLEAR_LOG$"}},
        {"debug log not cleared",
         "1.02",
         reply("DEBUG_CLEAR_LOG$", "NOTHING!!"),
         End::WrittenWithNote,
         success,
         false,
         "Ошибка при очистке debug лога",
         true,
         {}},
    };
    for (const WriteFailure &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh rig, so no fault, log or link state carries over from the row
        // before.
        UnitRig w;
        makeWritable(w.record);
        w.useFirmware(c.firmware);
        // Gives the debug log step something to clear on the firmwares that have it. It is set
        // before the row's setup, which can still override it.
        w.unit.debugLog = "some log";
        c.setup(w);
        int recordedCount = 0;
        const WriteOutcome outcome = WriteSettings(w.session, [&]() -> std::optional<QString> {
            ++recordedCount;
            // The row is recognised by its name, so renaming it in the table without changing this
            // line would make the callback succeed and the row fail.
            if (QByteArray(c.name) == "database not saved")
                return QStringLiteral("database full");
            return std::nullopt;
        });
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.written(), c.end == End::Written || c.end == End::WrittenWithNote);
        // A write that went through hands its caller the note the status line shows under the text.
        if (outcome.written()) {
            EXPECT_EQ(outcome.note, c.note);
        }
        EXPECT_EQ(w.status.text(), c.text);
        EXPECT_EQ(w.status.isRed(), c.red);
        EXPECT_EQ(w.status.note(), c.note);
        EXPECT_EQ(recordedCount, c.recorded ? 1 : 0);
        // Holds for refused, failed and finished writes alike; a link left open would be carried
        // into the next operation.
        EXPECT_FALSE(w.linkOpen()) << "the link is closed on every return";
        for (const QByteArray &request : c.notSent)
            EXPECT_EQ(w.unit.countOf(request), 0) << request.constData();
        EXPECT_TRUE(w.unit.unexpected().isEmpty());
    }
}

// The last moment a write can be stopped is the debug log's step: nothing of the settings is sent
// then, and the unit is not recorded.
TEST_F(WriteSettingsTest, AStopAtTheDebugLogStepEndsTheWriteBeforeAnySetting) {
    // Answers false to the first finished step, which asks for a stop at the earliest moment. The
    // committed() call marks the point after which a stop is no longer taken, so reaching it here
    // is an error.
    struct StopAtOnce final : OperationSteps {
        void plan(int) override {}
        bool stepDone() override { return false; }
        void committed() override { ADD_FAILURE() << "committed after a stop"; }
    } stop;
    useFirmware("1.01");
    unit.debugLog = "some log";
    session.steps = &stop;

    const WriteOutcome outcome = WriteSettings(session, [this]() -> std::optional<QString> {
        ++recorded;
        return std::nullopt;
    });

    EXPECT_EQ(outcome.end, WriteOutcome::End::Cancelled);
    EXPECT_FALSE(outcome.written());
    EXPECT_EQ(status.text(), "Операция отменена");
    EXPECT_TRUE(status.isRed());
    // Both log commands still go out, since the stop is asked only when a step has finished. No
    // DHCP command follows them.
    EXPECT_EQ(unit.textRequests(), (QList<QByteArray>{"DEBUG_GET_PTR$", "DEBUG_CLEAR_LOG$"}));
    EXPECT_EQ(recorded, 0);
    EXPECT_FALSE(linkOpen());
}

TEST_F(WriteSettingsTest, RefusedOrUnopenedWriteSendsNothing) {
    record.setText(Field::Netmask, "255.255.255");
    // Fixed addresses bring the mask into use; with DHCP on it is not sent to the unit.
    record.setFlag(Field::RadioButton6, true);
    EXPECT_FALSE(write());
    EXPECT_EQ(status.text(), "Неверная IP маска прибора");
    EXPECT_TRUE(driver.calls().isEmpty()) << "the link never opened";
}

TEST_F(WriteSettingsTest, AnEchoMismatchClosesTheLinkAndTheNextPressWritesAgain) {
    // The fault is limited to one use, so the same rig answers properly on the second write
    // without being reset.
    unit.setFault("DHCP", Fault::WrongEcho, 1);
    EXPECT_FALSE(write());
    EXPECT_FALSE(linkOpen());
    EXPECT_TRUE(write());
    EXPECT_EQ(status.text(), "Данные успешно записаны в устройство");
    EXPECT_EQ(recorded, 1);
}

// The pointer's distance from 0x40000000 decides whether the log is cleared: 16 bytes count as
// empty, 4096 do not.
TEST_F(WriteSettingsTest, DebugLogStep) {
    struct Case {
        const char *name;
        std::optional<std::uint32_t> pointer;
        int clears;
    };
    for (const Case &c : {Case{"16 bytes above the base: empty", 0x40000010u, 0},
                          Case{"4096 bytes above the base: cleared", 0x40001000u, 1}}) {
        SCOPED_TRACE(c.name);
        UnitRig w;
        makeWritable(w.record);
        w.useFirmware("1.01");
        w.unit.debugPointer = c.pointer;
        EXPECT_TRUE(WriteSettings(w.session, nullptr).written());
        EXPECT_EQ(w.unit.countOf("DEBUG_CLEAR_LOG$"), c.clears);
        // The pointer query has index 0, so DHCP is expected at index 1 without a clear and at 2
        // with one. QList::value gives an empty array for an index past the end, so a short list
        // fails the comparison instead of asserting.
        EXPECT_EQ(w.unit.textRequests().value(c.clears + 1), "DHCP=1;$");
    }
}

TEST_F(WriteSettingsTest, ASilentDebugLogCostsFiveAttemptsAndTheWriteGoesOn) {
    useFirmware("1.01");
    unit.setFault("DEBUG_GET_PTR$", Fault::NoReply);
    std::int64_t spent = elapsed([&] { EXPECT_TRUE(write()); });
    EXPECT_EQ(unit.countOf("DEBUG_GET_PTR$"), 5);
    // Five attempts at 500 + 100 each make 3000. The log is only a convenience for the write, so
    // using up the attempts leaves a note and does not end it.
    EXPECT_EQ(spent, 5 * (500 + 100));
}

TEST_F(WriteSettingsTest, AnEchoLongerThanTheReplyAreaIsNeverSent) {
    // With its prefix and semicolon the echo would be 8 + 100 + 1 = 109 characters. The length is
    // examined when the step is reached, so DHCP and AUTH have already gone out.
    record.setText(Field::WiFiName, QString(100, QLatin1Char('n')));
    EXPECT_FALSE(write());
    EXPECT_EQ(status.text(), "Ошибка настройки точки доступа");
    EXPECT_TRUE(status.isRed());
    EXPECT_EQ(unit.textRequests(), (QList<QByteArray>{"DHCP=1;$", "AUTH=0;$"}));
    EXPECT_FALSE(linkOpen());
    EXPECT_EQ(recorded, 0);
}

TEST_F(WriteSettingsTest, AConversionErrorAfterTheLinkOpenedClosesItAndRecordsNothing) {
    // Validation reads every number field, so only a field changed behind its back can still fail:
    // here the radius, emptied the moment the write extends point 1's fraction.
    record.setText(Field::Point1Latmm, "5");
    // The slot has no receiver object, so it runs directly inside the write's own setText call.
    // The radius is then already empty when the point's record is built, yet was still filled when
    // the checks ran.
    QObject::connect(&record, &ConfigRecord::fieldChanged, [this](Field field) {
        if (field == Field::Point1Latmm && record.text(field) == "50000")
            record.setText(Field::Point1Rad, "");
    });
    // The exception passes through WriteSettings to the caller, so there is no outcome to inspect.
    // The link must be closed while the exception unwinds.
    EXPECT_THROW(write(), ConversionError);
    EXPECT_FALSE(linkOpen());
    EXPECT_EQ(recorded, 0);
    EXPECT_EQ(unit.countOf("FL_SET_MODE,1$"), 1) << "sent before stays sent";
    EXPECT_EQ(unit.countOf("FL_SET_RATE,5,0$"), 0);
}

// One 32-bit number carries both periods: counters 1 and 2 in the low 16 bits, 3 and 4 in the high
// 16, so 3600 and 1 give 65536 + 3600 = 69136. A value of 70000 is clamped to 65535, as its
// overflow would otherwise change the other half. The number is printed signed, so 65535 in the
// high half appears as -65536.
TEST_F(WriteSettingsTest, CounterPeriodsTravelAsTwoHalves) {
    struct Case {
        const char *counter, *counter34;
        QByteArray command;
    };
    for (const Case &c :
         {Case{"3600", "0", "FL_SET_COUNT_R,3600$"}, Case{"3600", "1", "FL_SET_COUNT_R,69136$"},
          Case{"70000", "0", "FL_SET_COUNT_R,65535$"}, Case{"0", "65535", "FL_SET_COUNT_R,-65536$"}}) {
        SCOPED_TRACE(c.command.constData());
        UnitRig w;
        makeWritable(w.record);
        w.record.setText(Field::CounterTime, c.counter);
        w.record.setText(Field::CounterTime34, c.counter34);
        EXPECT_TRUE(WriteSettings(w.session, nullptr).written());
        EXPECT_EQ(w.unit.countOf(c.command), 1);
    }
}

} // namespace
