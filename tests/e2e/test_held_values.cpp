#include "config/operation_runner.h"
#include "config/read_settings.h"
#include "config/write_settings.h"
#include "record/code_page.h"
#include "sim/sample_unit.h"
#include "sim/virtual_unit.h"
#include "tests/support/unit_rig.h"
#include "tests/support/worker_runs.h"

#include <vector>

namespace {

// ---- Values the unit holds that the checks before a write would refuse when typed ----

struct HeldText {
    const char *name;
    QByteArray key;   // the unit's network setting
    QByteArray value; // as it holds it
    Field field;
    QString retyped; // another value of the same kind, as the engineer might type it
    QString refusal;
};

const std::vector<HeldText> &heldTexts() {
    static const std::vector<HeldText> texts = {
        {"server by host name", "SERIP", "fleet.example", Field::ip, "depot.example",
         "Неверный IP адрес сервера"},
        {"netmask of three numbers", "NETMASK", "255.255.255", Field::Netmask, "255.255.0",
         "Неверная IP маска прибора"},
        {"port 0", "SERPORT", "0", Field::port, "70000", "Неверный порт сервера"},
        {"device address of three numbers", "DEVIP", "10.1.2", Field::DevIP, "10.1.3",
         "Неверный IP адрес прибора"},
        {"gateway by name", "DEFGW", "gw", Field::DefGW, "gw2", "Неверный адрес шлюза прибора"},
    };
    return texts;
}

// A text unit answers with what it holds, and takes it back the same way: a value nobody changed
// goes out as it came, whatever a profile changes beside it; a value someone types is checked.
TEST(HeldValues, WhatTheUnitTookGoesBackAsItCameWhatIsTypedIsChecked) {
    for (const HeldText &held : heldTexts()) {
        for (const bool retyped : {false, true}) {
            SCOPED_TRACE(std::string(held.name) + (retyped ? ", retyped" : ", untouched"));
            UnitRig w;
            LoadSampleConfiguration(w.unit);
            w.unit.settings.network[held.key] = held.value;
            w.record.showUnitNumber(12345);
            ASSERT_TRUE(ReadSettings(w.session) == ReadOutcome::Read) << w.status.text().toStdString();
            ASSERT_EQ(w.record.text(held.field), QString::fromLatin1(held.value));
            // What a port-only profile changes.
            if (held.field != Field::port)
                w.record.setText(Field::port, "9000");
            if (retyped)
                w.record.setText(held.field, held.retyped);
            w.unit.clearLog();
            const WriteOutcome outcome = WriteSettings(w.session, nullptr);
            if (retyped) {
                EXPECT_FALSE(outcome.written());
                EXPECT_EQ(w.status.text(), held.refusal);
                EXPECT_TRUE(w.unit.requests().isEmpty());
                continue;
            }
            ASSERT_TRUE(outcome.written()) << w.status.text().toStdString();
            EXPECT_TRUE(w.unit.requests().contains(held.key + '=' + held.value + ";$"));
            EXPECT_EQ(w.unit.settings.network[held.key], held.value);
        }
    }
}

// Typing the held text back in is no change: it goes out as the unit took it.
TEST(HeldValues, TheSameTextRetypedIsStillTheUnits) {
    UnitRig w;
    LoadSampleConfiguration(w.unit);
    w.unit.settings.network["SERIP"] = "fleet.example";
    w.record.showUnitNumber(12345);
    ASSERT_TRUE(ReadSettings(w.session) == ReadOutcome::Read);
    w.record.setText(Field::ip, "fleet");
    w.record.setText(Field::ip, "fleet.example");
    EXPECT_TRUE(WriteSettings(w.session, nullptr).written()) << w.status.text().toStdString();
}

// A value is the unit's only for the read that gave it: the next read of a unit that holds an
// address forgets the host name an earlier one had.
TEST(HeldValues, ANewReadForgetsWhatTheUnitBeforeHeld) {
    UnitRig w;
    LoadSampleConfiguration(w.unit);
    w.unit.settings.network["SERIP"] = "fleet.example";
    w.record.showUnitNumber(12345);
    ASSERT_TRUE(ReadSettings(w.session) == ReadOutcome::Read);
    w.unit.setFault("GSERIP$", Fault::NoReply);
    EXPECT_FALSE(ReadSettings(w.session) == ReadOutcome::Read);
    w.unit.clearFaults();
    EXPECT_EQ(w.record.text(Field::ip), "fleet.example");
    EXPECT_FALSE(WriteSettings(w.session, nullptr).written());
    EXPECT_EQ(w.status.text(), "Неверный IP адрес сервера");
}

// ---- Rule-linked fields: a read lands what the unit holds whatever the record held before ----

struct Held {
    std::uint8_t flags; // input 1's entry
    std::uint32_t averaging;
};

// The input fields a read gives values to.
const std::vector<Field> &inputFieldsRead() {
    static const std::vector<Field> fields = [] {
        std::vector<Field> f = {Field::AnalogMethod};
        for (int n = 1; n <= 2; ++n) {
            const InputFields &in = inputFields(n);
            f.insert(f.end(), {in.InputBox, in.GPRS, in.RadioButton, in.CheckBox, in.TempBox,
                               analogFields(n).AnalogWrite, analogFields(n).Ain, analogFields(n).Usr});
        }
        return f;
    }();
    return fields;
}

QString valueText(const ConfigRecord &r, Field field) {
    switch (fieldInfo(field).kind) {
    case FieldKind::Text:
        return r.text(field);
    case FieldKind::Choice:
        return QString::number(r.choice(field));
    case FieldKind::Flag:
        return r.flag(field) ? "1" : "0";
    case FieldKind::Time:
        return r.time(field).toString();
    }
    return {};
}

// The window reads over what it shows, on its worker; the command line and the station read into
// a fresh record. Every combination of the rule-linked fields the unit can hold (sending on change
// with each mode, recording as digital with each period) and every state the window may be in
// before gives one record, and it holds the unit's averaging period.
TEST(HeldValues, TheWindowAndAFreshRecordReadTheSame) {
    ensureCoreApplication();
    // Bits 2 (sends) and 3 (records as digital) clear or set, with each mode of bits 5 and 6.
    std::vector<std::uint8_t> flagSets;
    for (const std::uint8_t mode : {0x60, 0x40, 0x20, 0x00})
        for (const std::uint8_t sends : {0x00, 0x04})
            for (const std::uint8_t digital : {0x00, 0x08})
                flagSets.push_back(static_cast<std::uint8_t>(0x93 | mode | sends | digital));
    struct Before {
        bool analogWrite;
        Field mode;
        bool gprs;
    };
    const Before befores[] = {{false, Field::RadioButton1, false},
                              {true, Field::RadioButton1, true},
                              {false, Field::CheckBox1, false},
                              {true, Field::TempBox1, false}};
    for (const char *firmware : {"1.01", "1.02"}) {
        for (const std::uint8_t flags : flagSets) {
            for (const std::uint32_t averaging : {1u, 16u, 33u, 63u}) {
                UnitRig w;
                LoadSampleConfiguration(w.unit);
                w.unit.firmwareVersion = firmware;
                for (int n = 0; n < 2; ++n) {
                    QByteArray entry(1, char(n == 0 ? flags : (flags & ~0x10)));
                    const std::uint32_t word = 700 | averaging << 10;
                    for (int i = 0; i < 4; ++i)
                        entry.append(char((word >> (8 * i)) & 0xFF));
                    w.unit.settings.inputs[static_cast<std::size_t>(n)] = entry;
                }

                ConfigRecord fresh;
                Session cli{fresh, w.link, w.status, w.prompts};
                ASSERT_TRUE(ReadSettings(cli) == ReadOutcome::Read);
                for (int n = 1; n <= 2; ++n) {
                    SCOPED_TRACE(::testing::Message()
                                 << firmware << " flags " << int(flags) << " input " << n);
                    EXPECT_EQ(fresh.text(analogFields(n).Usr), QString::number(averaging));
                    EXPECT_EQ(fresh.flag(analogFields(n).AnalogWrite), !(flags & 0x08));
                }

                for (const Before &before : befores) {
                    SCOPED_TRACE(::testing::Message()
                                 << firmware << " flags " << int(flags) << " averaging " << averaging
                                 << " before " << fieldName(before.mode).toStdString()
                                 << (before.analogWrite ? " digital" : ""));
                    ConfigRecord window;
                    for (int n = 1; n <= 2; ++n) {
                        window.setFlag(analogFields(n).AnalogWrite, before.analogWrite);
                        window.setText(analogFields(n).Usr, "20");
                    }
                    window.setFlag(before.mode, true);
                    window.setFlag(Field::GPRS1, before.gprs);
                    OperationRunner runner(window, w.link, w.status, w.prompts);
                    bool read = false;
                    runAndWait(runner, [&read](OperationRunner::Context &context) {
                        read = ReadSettings(context.session()) == ReadOutcome::Read;
                    });
                    ASSERT_TRUE(read);
                    for (const Field field : inputFieldsRead())
                        EXPECT_EQ(valueText(window, field), valueText(fresh, field))
                            << fieldName(field).toStdString();
                }
            }
        }
    }
}

// A unit recording input 1 as digital with a period of 33 s, and a profile that changes only the
// port: the unit keeps its 33, on either protocol.
TEST(HeldValues, APortOnlyWriteKeepsTheAveragingPeriod) {
    for (const char *firmware : {"1.01", "1.02"}) {
        SCOPED_TRACE(firmware);
        UnitRig w;
        LoadSampleConfiguration(w.unit);
        w.unit.firmwareVersion = firmware;
        w.unit.settings.inputs[0] = QByteArray("\x63\x00\x86\x00\x00", 5); // threshold 512, period 33
        ConfigRecord fresh;
        fresh.showUnitNumber(12345);
        fresh.ShowDeviceMac(12345);
        Session cli{fresh, w.link, w.status, w.prompts};
        ASSERT_TRUE(ReadSettings(cli) == ReadOutcome::Read);
        fresh.setText(Field::port, "9000");
        ASSERT_TRUE(WriteSettings(cli, nullptr).written()) << w.status.text().toStdString();
        EXPECT_EQ(w.unit.settings.inputs[0].mid(1).toHex(), "00860000");
    }
}

} // namespace
