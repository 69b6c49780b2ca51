#include "config/read_settings.h"
#include "config/validation.h"
#include "config/verified_write.h"
#include "config/write_settings.h"
#include "record/operation_steps.h"
#include "sim/sample_unit.h"
#include "tests/support/field_values.h"
#include "tests/support/unit_rig.h"

#include <functional>
#include <optional>
#include <string>

namespace {

const char *const kFirmwares[] = {"0.99", "1.01", "1.02"};

// A unit holding the sample configuration, read into the record as the window would.
struct SampleRig : UnitRig {
    explicit SampleRig(const QByteArray &firmware) {
        LoadSampleConfiguration(unit);
        useFirmware(firmware);
        record.showUnitNumber(12345);
        record.ShowDeviceMac(12345);
        EXPECT_TRUE(ReadSettings(session) == ReadOutcome::Read) << status.text().toStdString();
        unit.clearLog();
    }
    int readBackRequests() const { return unit.countOf("FL_READ_VERSION$"); }
};

// Texts the engineer may type that the unit keeps, and the read shows, in another form.
void typeLooseForms(ConfigRecord &r) {
    r.setText(Field::Edit1, "010");
    r.setText(Field::Edit2, "0300");
    r.setFlag(Field::WEP, true);
    r.setFlag(Field::bit64, true);
    r.setText(Field::WiFiKey, "0a1b2c3d4e"); // read back as upper-case hexadecimal
    r.setText(Field::Point1NS, "s");         // read back as "S"
    r.setText(Field::Point2Lonmm, "5");      // half a minute, read back as "50000"
    r.setText(Field::Point3Rad, "0150");
    r.setFlag(Field::AnalogWrite1, true); // the averaging period follows
    r.setFlag(Field::GPRS2, true);
}

class VerifiedWriteOnEveryPath : public ::testing::TestWithParam<const char *> {};

TEST_P(VerifiedWriteOnEveryPath, ProvesWhatTheUnitTook) {
    SampleRig rig(GetParam());
    typeLooseForms(rig.record);
    const QString typedKey = rig.record.text(Field::WiFiKey);
    int recorded = 0;

    const WriteCheck check = VerifiedWrite(rig.session, [&] {
        ++recorded;
        return std::optional<QString>();
    });

    EXPECT_EQ(check.outcome, WriteCheck::Outcome::Verified) << check.differing().join(", ").toStdString();
    EXPECT_TRUE(check.ok());
    EXPECT_EQ(rig.status.text(), "Данные успешно записаны в устройство");
    EXPECT_FALSE(rig.status.isRed());
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(rig.readBackRequests(), 1);
    EXPECT_FALSE(rig.linkOpen());
    // The window keeps what the engineer typed; the read-back went elsewhere.
    EXPECT_EQ(rig.record.text(Field::WiFiKey), typedKey);
    EXPECT_TRUE(rig.unit.unexpected().isEmpty());
}

TEST_P(VerifiedWriteOnEveryPath, NamesTheSettingTheUnitIgnored) {
    SampleRig rig(GetParam());
    rig.record.setText(Field::Edit1, "17");
    const bool block = std::string(GetParam()) == "1.02";
    if (block)
        rig.unit.setFrameFault(128, Fault::Ignored); // record 0: only the recording period changed
    else
        rig.unit.setFault("FL_SET_RATE", Fault::Ignored);
    QStringList periodsEntered;

    const WriteCheck check = VerifiedWrite(rig.session, [&] {
        periodsEntered << rig.record.text(Field::Edit1);
        return std::optional<QString>();
    });

    EXPECT_EQ(check.outcome, WriteCheck::Outcome::Differs);
    EXPECT_FALSE(check.ok());
    EXPECT_EQ(check.differing(), QStringList{"Период (интервал) записи точек"});
    EXPECT_EQ(rig.status.text(), "Устройство хранит не то, что записано: Период (интервал) записи точек");
    EXPECT_FALSE(rig.status.text().contains("PeriodDef")) << "the window's caption, not the file's key";
    EXPECT_TRUE(rig.status.isRed());
    // The entry is made by the write, then made again with the period the unit was proved to hold.
    EXPECT_EQ(periodsEntered, QStringList({"17", "30"}));
    EXPECT_TRUE(check.recorded);
    EXPECT_TRUE(check.recordedAsHeld);
    EXPECT_EQ(rig.record.text(Field::Edit1), "17") << "the record keeps what was written";
    EXPECT_FALSE(rig.linkOpen());
}

INSTANTIATE_TEST_SUITE_P(Firmware, VerifiedWriteOnEveryPath, ::testing::ValuesIn(kFirmwares),
                         [](const auto &info) { return "v" + std::string(info.param).erase(1, 1); });

TEST(VerifiedWrite, NamesThreeFieldsThenAnEllipsis) {
    SampleRig rig("1.01");
    rig.record.setText(Field::Edit1, "17");
    rig.record.setText(Field::Edit2, "600");
    rig.record.setText(Field::AnalogTime, "120");
    rig.record.setText(Field::CounterTime, "60");
    rig.unit.setFault("*", Fault::Ignored);

    const WriteCheck check = VerifiedWrite(rig.session, nullptr);

    EXPECT_EQ(check.differing(), (QStringList{"Период (интервал) записи точек", "Период отсылки данных (сек)",
                                              "Период записи показаний счётчиков 1,2 (с)",
                                              "Период опроса аналоговых входов, с"}));
    EXPECT_EQ(rig.status.text(),
              QString("Устройство хранит не то, что записано: Период (интервал) записи точек; Период "
                      "отсылки данных (сек); Период записи показаний счётчиков 1,2 (с); …"));
}

TEST(VerifiedWrite, WithoutTheCheckTheWriteIsAsBefore) {
    SampleRig rig("1.02");
    rig.unit.setFrameFault(-1, Fault::Ignored);
    rig.record.setText(Field::Edit1, "17");

    const WriteCheck check = VerifiedWrite(rig.session, nullptr, false);

    EXPECT_EQ(check.outcome, WriteCheck::Outcome::Written);
    EXPECT_TRUE(check.ok());
    EXPECT_EQ(rig.readBackRequests(), 0);
    EXPECT_EQ(rig.status.text(), "Данные успешно записаны в устройство");
}

TEST(VerifiedWrite, AFailedWriteIsNotReadBack) {
    SampleRig rig("1.01");
    rig.unit.setFault("DHCP", Fault::NoReply);

    const WriteCheck check = VerifiedWrite(rig.session, nullptr);

    EXPECT_EQ(check.outcome, WriteCheck::Outcome::NotWritten);
    EXPECT_EQ(rig.readBackRequests(), 0);
    EXPECT_TRUE(rig.status.isRed());
}

TEST(VerifiedWrite, AFailedReadBackSaysTheWriteIsUnproven) {
    struct Case {
        const char *name;
        const char *firmware;
        QByteArray command;
        Fault fault;
        QString readText;
    };
    const Case cases[] = {
        {"no version", "1.02", "FL_READ_VERSION", Fault::NoReply, "Ошибка чтения версии устройства"},
        {"a skipped query", "1.01", "FL_GET_MODE", Fault::NoReply, "Ошибка чтения режима работы"},
        // A setting the unit has no value for leaves the field as written, which would pass for equal.
        {"an unconfigured setting", "1.01", "GSM_GET_PASSWORD", Fault::Empty,
         "Устройство не настроено. Заполните пустые поля и нажмите кнопку \"Установить\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SampleRig rig(c.firmware);
        rig.unit.setFault(c.command, c.fault);
        int recorded = 0;

        const WriteCheck check = VerifiedWrite(rig.session, [&] {
            ++recorded;
            return std::optional<QString>();
        });

        EXPECT_EQ(check.outcome, WriteCheck::Outcome::NotChecked);
        EXPECT_FALSE(check.ok());
        EXPECT_EQ(rig.status.text(), "Данные записаны, но не проверены: " + c.readText);
        EXPECT_TRUE(rig.status.isRed());
        EXPECT_EQ(recorded, 1);
        EXPECT_FALSE(rig.linkOpen());
    }
}

// The callers take their exit codes and history rows from how the write itself ended.
TEST(VerifiedWrite, TellsHowTheWriteItselfEnded) {
    struct Case {
        const char *name;
        std::function<void(SampleRig &)> setup;
        std::optional<QString> databaseFailure;
        WriteCheck::Outcome outcome;
        WriteOutcome::End end;
        QString text;
        QString note;
    };
    const Case cases[] = {
        {"refused",
         [](SampleRig &r) { r.record.setText(Field::edPassword, "short"); },
         {},
         WriteCheck::Outcome::NotWritten,
         WriteOutcome::End::Refused,
         "Пароль должем иметь 8 символов",
         ""},
        {"no link",
         [](SampleRig &r) { r.driver.failCall("FT_Open", FT_DEVICE_NOT_OPENED); },
         {},
         WriteCheck::Outcome::NotWritten,
         WriteOutcome::End::LinkNotOpened,
         "Ошибка при открытии USB",
         ""},
        {"a step fails",
         [](SampleRig &r) { r.unit.setFault("DHCP", Fault::NoReply); },
         {},
         WriteCheck::Outcome::NotWritten,
         WriteOutcome::End::Failed,
         "Ошибка задания DHCP",
         ""},
        {"proved",
         [](SampleRig &) {},
         {},
         WriteCheck::Outcome::Verified,
         WriteOutcome::End::Written,
         "Данные успешно записаны в устройство",
         ""},
        {"proved, database not saved", [](SampleRig &) {}, QStringLiteral("База не сохранена"),
         WriteCheck::Outcome::Verified, WriteOutcome::End::WrittenWithNote,
         "Данные успешно записаны в устройство", "База не сохранена"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SampleRig rig("1.01");
        c.setup(rig);
        const WriteCheck check = VerifiedWrite(rig.session, [&] { return c.databaseFailure; });
        EXPECT_EQ(check.outcome, c.outcome);
        EXPECT_EQ(check.write.end, c.end);
        EXPECT_EQ(rig.status.text(), c.text);
        EXPECT_EQ(rig.status.note(), c.note);
        EXPECT_EQ(rig.readBackRequests(), check.write.written() ? 1 : 0);
    }
}

TEST(VerifiedWrite, KeepsTheWritesNoteBelowTheCheck) {
    SampleRig rig("1.01");
    rig.record.setText(Field::Edit1, "17");
    rig.unit.setFault("FL_SET_RATE", Fault::Ignored);
    const WriteCheck check =
        VerifiedWrite(rig.session, [] { return std::optional<QString>("База не сохранена"); });

    EXPECT_EQ(check.outcome, WriteCheck::Outcome::Differs);
    EXPECT_EQ(rig.status.note(), "База не сохранена");
}

// The write's check reads into such a copy, and the CLI validates one.
TEST(RecordCopy, CopiesEveryFieldAndTheIdentity) {
    SampleRig rig("1.02");
    typeLooseForms(rig.record);
    rig.record.setFlag(Field::TempBox3, true);
    rig.record.setFlag(Field::CheckBox4, true);
    rig.record.setText(Field::Usr1, "7"); // typed after the rule set it to 1
    rig.record.setUtcOffsetMinutes(330);

    ConfigRecord copy;
    copy.copyValuesFrom(rig.record);

    for (const FieldInfo &info : allFields())
        EXPECT_EQ(valueOf(copy, info.field), valueOf(rig.record, info.field)) << info.name.toStdString();
    EXPECT_EQ(copy.FirmwareVersion(), 102);
    EXPECT_EQ(copy.DeviceMac(), rig.record.DeviceMac());
    EXPECT_EQ(copy.UtcOffsetMinutes(), 330);
}

} // namespace

namespace {

// Steps as the window counts them: a stop may be asked from a given step on, and is refused while
// the write is sending.
struct CountingSteps final : OperationSteps {
    int planned = 0;
    int done = 0;
    int stopFrom = -1; // the step count from which a stop is asked
    bool sending = false;
    bool releasedAfterSending = false;
    std::vector<std::pair<int, int>> plans; // (planned, done) at each plan
    void plan(int steps) override {
        planned = steps;
        plans.emplace_back(steps, done);
    }
    bool stepDone() override {
        ++done;
        return sending || stopFrom < 0 || done < stopFrom;
    }
    void committed() override { sending = true; }
    void released() override {
        releasedAfterSending = sending;
        sending = false;
    }
};

class VerifiedWriteSteps : public ::testing::TestWithParam<const char *> {};

// The check's steps follow the write's on one count; the plan never falls behind what is done.
TEST_P(VerifiedWriteSteps, TheCheckCountsOnFromTheWrite) {
    SampleRig rig(GetParam());
    CountingSteps steps;
    rig.session.steps = &steps;
    const WriteCheck check = VerifiedWrite(rig.session, nullptr);
    ASSERT_EQ(check.outcome, WriteCheck::Outcome::Verified);
    EXPECT_TRUE(steps.releasedAfterSending);
    ASSERT_GE(steps.plans.size(), 2u);
    for (const auto &[planned, done] : steps.plans)
        EXPECT_GE(planned, done);
    EXPECT_EQ(steps.done, steps.planned) << "a full bar only at the end";
    EXPECT_GT(steps.plans.back().second, 0) << "the check's plan starts after the write's steps";
}

// A stop asked in any step of the check ends the check there; the write stays done and recorded,
// and the status line says the check was stopped. A stop asked while sending is not taken.
TEST_P(VerifiedWriteSteps, AStopEndsTheCheckOnly) {
    int writeSteps = 0;
    int allSteps = 0;
    {
        SampleRig rig(GetParam());
        CountingSteps steps;
        rig.session.steps = &steps;
        ASSERT_EQ(VerifiedWrite(rig.session, nullptr).outcome, WriteCheck::Outcome::Verified);
        writeSteps = steps.plans.front().first;
        allSteps = steps.done;
    }
    // A stop asked as the last step ends comes too late to stop anything.
    for (int stopFrom = 2; stopFrom < allSteps; ++stopFrom) {
        SCOPED_TRACE(stopFrom);
        SampleRig rig(GetParam());
        CountingSteps steps;
        steps.stopFrom = stopFrom;
        rig.session.steps = &steps;
        int recorded = 0;
        const WriteCheck check = VerifiedWrite(rig.session, [&] {
            ++recorded;
            return std::optional<QString>();
        });
        EXPECT_FALSE(rig.linkOpen());
        if (stopFrom <= writeSteps) {
            // Asked during the write: taken only before the first setting, else the write goes on
            // and the check stops at its first step.
            if (check.outcome == WriteCheck::Outcome::NotWritten) {
                EXPECT_EQ(recorded, 0);
                continue;
            }
        }
        EXPECT_EQ(check.outcome, WriteCheck::Outcome::CheckStopped);
        EXPECT_EQ(recorded, 1);
        EXPECT_EQ(rig.status.text(), "Данные записаны, проверка остановлена");
        EXPECT_TRUE(rig.status.isRed());
    }
}

INSTANTIATE_TEST_SUITE_P(Firmware, VerifiedWriteSteps, ::testing::ValuesIn(kFirmwares),
                         [](const auto &info) { return "v" + std::string(info.param).erase(1, 1); });

} // namespace

namespace {

// A text unit whose control point answers "EMPTY" holds no point, and the read leaves the window's
// point fields as they were: empty in a fresh record. What a write of that record would leave in the
// unit (the write fills empty coordinates with "0") is predicted without a conversion error, and the
// prediction is what the unit then holds.
TEST(ExpectWrittenReadBack, AnEmptyControlPointIsPredictedAsTheWriteFillsIt) {
    for (const char *firmware : {"0.99", "1.01"}) {
        for (const char *point : {"GSM_GET_CPOINT1$", "GSM_GET_CPOINT2$", "GSM_GET_CPOINT3$"}) {
            SCOPED_TRACE(std::string(firmware) + " " + point);
            UnitRig rig;
            LoadSampleConfiguration(rig.unit);
            rig.useFirmware(firmware);
            rig.unit.setFault(point, Fault::Empty);
            ASSERT_TRUE(ReadSettings(rig.session) == ReadOutcome::Read) << rig.status.text().toStdString();
            rig.record.setText(Field::port, "2225"); // what a profile changes

            ConfigRecord expected;
            expected.copyValuesFrom(rig.record);
            ConfigRecord sent;
            std::optional<QString> refusal;
            ASSERT_NO_THROW(refusal = ExpectWrittenReadBack(expected, &sent));
            EXPECT_FALSE(refusal) << refusal->toStdString();
            const int n = point[14] - '0';
            EXPECT_EQ(sent.text(pointFields(n).Latd), "0");
            EXPECT_EQ(expected.text(pointFields(n).Latd), "0");
            EXPECT_EQ(sent.text(Field::port), "2225");

            rig.unit.clearFaults();
            const WriteCheck check = VerifiedWrite(rig.session, nullptr);
            EXPECT_EQ(check.outcome, WriteCheck::Outcome::Verified)
                << check.differing().join(", ").toStdString();
            ConfigRecord after;
            after.setFirmwareVersion(firmware[0] - '0', std::atoi(firmware + 2));
            Session afterSession{after, rig.link, rig.status, rig.prompts};
            ASSERT_TRUE(ReadSettings(afterSession) == ReadOutcome::Read);
            EXPECT_EQ(FieldCaptions(DifferingFields(expected, after)), QStringList());
        }
    }
}

// A record the write would refuse gives the write's refusal text, not a conversion error.
TEST(ExpectWrittenReadBack, ARefusedRecordGivesTheWritesRefusal) {
    UnitRig rig;
    rig.useFirmware("1.01");
    UnitRig::makeWritable(rig.record);
    rig.record.setText(Field::edPassword, "short");
    rig.record.setText(Field::Point1Latd, "");
    ConfigRecord expected;
    expected.copyValuesFrom(rig.record);
    std::optional<QString> refusal;
    ASSERT_NO_THROW(refusal = ExpectWrittenReadBack(expected));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, "Пароль должем иметь 8 символов");
}

} // namespace
