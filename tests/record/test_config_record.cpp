#include "record/config_record.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <initializer_list>
#include <vector>

namespace {

// One value of any kind, for tables of steps and expectations.
struct Set {
    // The kind of this field decides how the value is converted, so the value's type has to match
    // it.
    Field field;
    QVariant value; // bool for a flag, QString for a text, int for a choice, QTime for a time
};

// Returns what the setter returns, so false means the record refused the value. The QVariant
// conversions are lenient: a text "5" given for a choice would arrive as 5, so a wrongly typed row
// is not caught here.
bool apply(ConfigRecord &record, const Set &step) {
    switch (fieldInfo(step.field).kind) {
    case FieldKind::Flag:
        return record.setFlag(step.field, step.value.toBool());
    case FieldKind::Text:
        return record.setText(step.field, step.value.toString());
    case FieldKind::Choice:
        return record.setChoice(step.field, step.value.toInt());
    case FieldKind::Time:
        return record.setTime(step.field, step.value.toTime());
    }
    // Reached only for a kind without a case. The switch has no default label, which lets the
    // compiler warn when a kind is added.
    return false;
}

// The result holds a bool, QString, int or QTime, the same types the tables hold. A string literal
// in a table becomes a QString inside QVariant, so "5" compares equal to the text 5.
QVariant valueOf(const ConfigRecord &record, Field field) {
    switch (fieldInfo(field).kind) {
    case FieldKind::Flag:
        return record.flag(field);
    case FieldKind::Text:
        return record.text(field);
    case FieldKind::Choice:
        return record.choice(field);
    case FieldKind::Time:
        return record.time(field);
    }
    // An invalid QVariant, which does not equal a real value from a table and so makes the
    // comparison fail.
    return {};
}

// Reads the field table and not a record, so it can serve as the expected side when a record is
// compared with its defaults.
QVariant defaultOf(Field field) {
    const FieldInfo &info = fieldInfo(field);
    switch (info.kind) {
    case FieldKind::Flag:
        return info.defaultFlag;
    case FieldKind::Text:
        return info.defaultText;
    case FieldKind::Choice:
        return info.defaultChoice;
    case FieldKind::Time:
        return info.defaultTime;
    }
    return {};
}

// Uses EXPECT and not ASSERT, so one call reports each field that differs, with its name in the
// message.
void expectValues(const ConfigRecord &record, std::initializer_list<Set> expected) {
    for (const Set &e : expected)
        EXPECT_EQ(valueOf(record, e.field), e.value) << fieldName(e.field).toStdString();
}

// The three sides of input n: which one is on.
char modeOf(const ConfigRecord &record, int n) {
    const InputFields &input = inputFields(n);
    // The three flags add up as 0 or 1 each. With RadioButton and CheckBox both on the sum is 2,
    // with none on it is 0, and both count as the broken state '?'.
    const int on = record.flag(input.RadioButton) + record.flag(input.CheckBox) + record.flag(input.TempBox);
    if (on != 1)
        return '?';
    // Exactly one flag is on at this point, so when the first two are off it must be TempBox.
    return record.flag(input.RadioButton) ? 'A' : record.flag(input.CheckBox) ? 'B' : 'C';
}

// Checks the either-or groups: in each pair the two flags must differ, which rules out both on as
// well as both off, and each of the four inputs must have a single mode on.
void expectConsistent(const ConfigRecord &record) {
    EXPECT_NE(record.flag(Field::NoEncr), record.flag(Field::WEP));
    EXPECT_NE(record.flag(Field::bit64), record.flag(Field::bit128));
    EXPECT_NE(record.flag(Field::AutoIP), record.flag(Field::RadioButton6));
    for (int n = 1; n <= 4; ++n)
        EXPECT_NE(modeOf(record, n), '?') << "input " << n;
}

// The loop alone would also pass with a wrong field table, since both sides come from it. The
// literal list after it pins chosen defaults to fixed values.
TEST(ConfigRecordDefaults, FreshRecordHoldsTheFirstStartValues) {
    ConfigRecord record;
    for (const FieldInfo &info : allFields())
        EXPECT_EQ(valueOf(record, info.field), defaultOf(info.field)) << info.name.toStdString();
    expectConsistent(record);
    expectValues(record, {{Field::WriteMethod, 1},
                          {Field::AnalogMethod, 1},
                          {Field::NoEncr, true},
                          {Field::bit64, true},
                          {Field::AutoIP, true},
                          {Field::SendTime1, QTime(0, 0)},
                          {Field::SendTime3, QTime(0, 0)},
                          {Field::Edit1, "5"},
                          {Field::Edit2, "120"},
                          {Field::port, "2224"},
                          {Field::Point2Rad, "50"},
                          {Field::Point3NS, "N"},
                          {Field::Point1EW, "E"},
                          {Field::CounterTime34, "0"},
                          {Field::SerNum, "Номер"},
                          {Field::Panel16, "Прошивка"},
                          {Field::MacView, "00 50 25 00 00 00"}});
    EXPECT_EQ(record.choiceText(Field::WriteMethod), "Адаптивная запись");
    EXPECT_EQ(record.FirmwareVersion(), 0);
}

TEST(ConfigRecordDefaults, ResetToDefaultsUndoesEveryChange) {
    ConfigRecord record;
    // Move every field away from its default, the rules doing what they do on the way.
    for (const FieldInfo &info : allFields()) {
        // The setters' results are not checked, because a rule may refuse a step, such as
        // switching mode A off with no other mode chosen.
        switch (info.kind) {
        case FieldKind::Flag:
            record.setFlag(info.field, !info.defaultFlag);
            break;
        case FieldKind::Text:
            // Appending a character gives a different text even when the default is empty.
            record.setText(info.field, info.defaultText + "x");
            break;
        case FieldKind::Choice:
            // The modulo keeps the index inside the items. WriteMethod starts at 1 and has two
            // items, so (1 + 1) % 2 gives 0.
            record.setChoice(info.field, (info.defaultChoice + 1) % info.items.size());
            break;
        case FieldKind::Time:
            record.setTime(info.field, QTime(7, 45));
            break;
        }
    }
    // The address bytes and the firmware number have getters of their own, so they are changed and
    // checked apart from the loop over the fields.
    record.ShowDeviceMac(12345);
    record.setFirmwareVersion(1, 2);

    record.resetToDefaults();

    for (const FieldInfo &info : allFields())
        EXPECT_EQ(valueOf(record, info.field), defaultOf(info.field)) << info.name.toStdString();
    EXPECT_EQ(record.DeviceMac(), (MacAddress{0x00, 0x50, 0x25, 0, 0, 0}));
    EXPECT_EQ(record.FirmwareVersion(), 0);
}

// The rules between fields, applied in the order the caller sets fields.
TEST(ConfigRecordRules, SettersKeepDependentFieldsInLine) {
    // The order of steps is part of the case. The expected list names just the fields the case is
    // about, and expectConsistent covers the either-or groups besides.
    struct Case {
        const char *name;
        std::vector<Set> steps;
        std::vector<Set> expected;
    };
    // In the first case TempBox3 puts input 3 in mode C and clears RadioButton3; GPRS3 then brings
    // RadioButton3 back and clears TempBox3. The rules fire on a change and do not hold a value
    // afterwards: AnalogWrite2 sets Usr2 to 1 when it is switched on, yet a later "30" stays, even
    // after the box is switched off.
    const Case cases[] = {
        {"WiFi box checked in mode C selects mode A",
         {{Field::TempBox3, true}, {Field::GPRS3, true}},
         {{Field::GPRS3, true},
          {Field::RadioButton3, true},
          {Field::TempBox3, false},
          {Field::CheckBox3, false}}},
        {"mode B selected afterwards clears the WiFi box",
         {{Field::TempBox3, true}, {Field::GPRS3, true}, {Field::CheckBox3, true}},
         {{Field::GPRS3, false},
          {Field::CheckBox3, true},
          {Field::RadioButton3, false},
          {Field::TempBox3, false}}},
        {"mode C selected clears the WiFi box",
         {{Field::GPRS1, true}, {Field::TempBox1, true}},
         {{Field::GPRS1, false}, {Field::TempBox1, true}, {Field::RadioButton1, false}}},
        {"unchecking the WiFi box leaves the mode",
         {{Field::GPRS2, true}, {Field::GPRS2, false}},
         {{Field::GPRS2, false}, {Field::RadioButton2, true}}},
        {"the other input is not touched",
         {{Field::CheckBox4, true}, {Field::GPRS3, true}},
         {{Field::CheckBox4, true}, {Field::GPRS3, true}, {Field::RadioButton4, false}}},
        {"mode C switched off falls back to mode A",
         {{Field::TempBox2, true}, {Field::TempBox2, false}},
         {{Field::TempBox2, false}, {Field::CheckBox2, false}, {Field::RadioButton2, true}}},
        {"mode C after mode B replaces it",
         {{Field::CheckBox1, true}, {Field::TempBox1, true}},
         {{Field::CheckBox1, false}, {Field::TempBox1, true}, {Field::RadioButton1, false}}},
        {"a loaded input: mode B off then mode C on ends in mode C",
         {{Field::CheckBox2, true}, {Field::CheckBox2, false}, {Field::TempBox2, true}},
         {{Field::TempBox2, true}, {Field::CheckBox2, false}, {Field::RadioButton2, false}}},
        {"mode A selected clears both counter modes",
         {{Field::CheckBox4, true}, {Field::RadioButton4, true}},
         {{Field::CheckBox4, false}, {Field::TempBox4, false}, {Field::RadioButton4, true}}},
        {"recording as digital sets the averaging period to 1",
         {{Field::Usr2, "30"}, {Field::AnalogWrite2, true}},
         {{Field::Usr2, "1"}, {Field::Usr1, "16"}}},
        {"unchecking it leaves the averaging period",
         {{Field::AnalogWrite2, true}, {Field::Usr2, "30"}, {Field::AnalogWrite2, false}},
         {{Field::Usr2, "30"}}},
        {"setting an unchanged box again fires no rule",
         {{Field::AnalogWrite1, true}, {Field::Usr1, "30"}, {Field::AnalogWrite1, true}},
         {{Field::Usr1, "30"}}},
        {"WEP switches encryption on", {{Field::WEP, true}}, {{Field::NoEncr, false}, {Field::WEP, true}}},
        {"NoEncr off selects WEP", {{Field::NoEncr, false}}, {{Field::WEP, true}}},
        {"128-bit side", {{Field::bit128, true}}, {{Field::bit64, false}}},
        {"fixed addressing side", {{Field::RadioButton6, true}}, {{Field::AutoIP, false}}},
        {"AutoIP back on",
         {{Field::RadioButton6, true}, {Field::AutoIP, true}},
         {{Field::RadioButton6, false}}},
        {"point sending boxes change no values",
         {{Field::Point1InGPRS, true}, {Field::Point1OutGPRS, true}},
         {{Field::edPoint1OnTime, "1"}, {Field::Point1InOut, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so that no rule fired by one case can influence the next.
        ConfigRecord record;
        // Each step must be accepted, including one that sets a flag to the value it already has.
        // An unchanged value therefore returns true and is not treated as a refusal.
        for (const Set &step : c.steps)
            EXPECT_TRUE(apply(record, step));
        for (const Set &e : c.expected)
            EXPECT_EQ(valueOf(record, e.field), e.value) << fieldName(e.field).toStdString();
        expectConsistent(record);
    }
}

// Switching mode C off falls back to mode A, but mode A has nothing to fall back to. The setter
// refuses, and another mode must be switched on instead.
TEST(ConfigRecordRules, ModeACannotBeSwitchedOffAlone) {
    ConfigRecord record;
    EXPECT_FALSE(record.setFlag(Field::RadioButton1, false));
    EXPECT_EQ(modeOf(record, 1), 'A');
}

TEST(ConfigRecordSignals, OneSignalPerChangedFieldAfterTheRecordIsConsistent) {
    ConfigRecord record;
    // Done before the listeners are connected, so this change is not counted. It puts input 1 in
    // mode C, which gives the later step a rule to fire.
    record.setFlag(Field::TempBox1, true);

    std::vector<Field> changed;
    int derived = 0;
    // The mode is checked inside the slot, during each signal. If the record announced GPRS1
    // before switching the mode, the first call would still see 'C' and fail.
    QObject::connect(&record, &ConfigRecord::fieldChanged, [&](Field field) {
        changed.push_back(field);
        // Listeners never see half a change.
        EXPECT_EQ(modeOf(record, 1), 'A');
    });
    QObject::connect(&record, &ConfigRecord::derivedChanged, [&] { ++derived; });

    record.setFlag(Field::GPRS1, true);
    // Comparing whole vectors pins the order as well as the count: the field that was set comes
    // first, then the two flags the rule changed, each once.
    EXPECT_EQ(changed, (std::vector<Field>{Field::GPRS1, Field::RadioButton1, Field::TempBox1}));
    // Three fields changed, but the derived state is announced once for the whole step.
    EXPECT_EQ(derived, 1);

    // Nothing changes, nothing is announced.
    changed.clear();
    record.setFlag(Field::GPRS1, true);
    record.setText(Field::Usr1, record.text(Field::Usr1));
    record.setChoice(Field::WriteMethod, record.choice(Field::WriteMethod));
    // The time is cut to 0:00 before it is compared with the stored 0:00, so it counts as
    // unchanged.
    record.setTime(Field::SendTime1, QTime(0, 0, 30)); // seconds do not count
    EXPECT_TRUE(changed.empty());
    // The counter was not cleared along with the list, so 1 is still the signal from the earlier
    // change.
    EXPECT_EQ(derived, 1);
}

TEST(ConfigRecordValues, RefusedValuesLeaveTheFieldUnchanged) {
    struct Case {
        const char *name;
        Set step;
        bool accepted;
        // The value expected afterwards in either case: the new one when accepted, the field's
        // default when refused, as each case starts from a fresh record.
        QVariant after;
    };
    // Choices are tried at and just past their ends: cbSendMethod takes 2 but refuses 3 and stays
    // at 0. Times lose their seconds, so 23:59:59 is held as 23:59. Text is not checked at this
    // stage, so an empty number is accepted.
    const Case cases[] = {
        {"last write method", {Field::WriteMethod, 0}, true, 0},
        {"write method past its items", {Field::WriteMethod, 2}, false, 1},
        {"negative index", {Field::AnalogMethod, -1}, false, 1},
        {"third send method", {Field::cbSendMethod, 2}, true, 2},
        {"send method past its items", {Field::cbSendMethod, 3}, false, 0},
        // A trigger state outside the items would clear every flag bit of the input.
        {"input trigger state past its items", {Field::InputBox2, 2}, false, 0},
        {"authentication past its items", {Field::Sert, 5}, false, 0},
        {"network type past its items", {Field::rgWiFiType, 2}, false, 0},
        {"invalid time", {Field::SendTime2, QTime(25, 0)}, false, QTime(0, 0)},
        {"time without seconds", {Field::SendTime2, QTime(23, 59, 59)}, true, QTime(23, 59)},
        {"empty numeric text is held as typed", {Field::Edit2, ""}, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRecord record;
        // QTime(25, 0) is an invalid QTime and passes through apply as such, so it is setTime that
        // has to refuse it.
        EXPECT_EQ(apply(record, c.step), c.accepted);
        EXPECT_EQ(valueOf(record, c.step.field), c.after);
    }
}

// Calls the setters directly, since apply picks the setter by kind and could not produce a
// mismatch.
TEST(ConfigRecordValues, SettersOfAnotherKindAreRefused) {
    ConfigRecord record;
    // "0" would be a valid index if it were converted, so a refusal with the choice still at 1
    // shows that no conversion takes place.
    EXPECT_FALSE(record.setText(Field::WriteMethod, "0"));
    EXPECT_FALSE(record.setChoice(Field::Edit1, 0));
    EXPECT_FALSE(record.setFlag(Field::Usr1, true));
    // OnTime1 is a text field holding "1" despite its name, so a QTime is the wrong kind for it.
    EXPECT_FALSE(record.setTime(Field::OnTime1, QTime(1, 0)));
    EXPECT_EQ(record.choice(Field::WriteMethod), 1);
    EXPECT_EQ(record.text(Field::Edit1), "5");
    EXPECT_EQ(record.text(Field::OnTime1), "1");
}

TEST(ConfigRecordDerived, EnableStatesFollowTheValues) {
    struct Case {
        const char *name;
        std::vector<Set> steps;
        // The two lists need not cover the record. A field in neither list is not checked for that
        // case.
        std::vector<Field> enabled;
        std::vector<Field> disabled;
    };
    // cbSendMethod 0 enables Edit2, 1 enables the send times with their on-times, and 2 enables
    // both groups. A point's on-time is enabled while either of its InGPRS and OutGPRS boxes is
    // on, so clearing one with the other still on changes nothing; InOut and OutOut have no part
    // in it.
    const Case cases[] = {
        {"defaults",
         {},
         {Field::Edit2, Field::WiFiName, Field::Sert},
         {Field::WiFiKey, Field::bit64, Field::bit128, Field::DevIP, Field::Netmask, Field::DefGW,
          Field::SendTime1, Field::OnTime3, Field::edPoint1OnTime, Field::edPoint2OnTime,
          Field::edPoint3OnTime}},
        {"periodic and timed sending",
         {{Field::cbSendMethod, 2}},
         {Field::Edit2, Field::SendTime1, Field::SendTime2, Field::SendTime3, Field::OnTime1, Field::OnTime2,
          Field::OnTime3},
         {}},
        {"sending by time only",
         {{Field::cbSendMethod, 1}},
         {Field::SendTime3, Field::OnTime1},
         {Field::Edit2}},
        {"WEP", {{Field::WEP, true}}, {Field::WiFiKey, Field::bit64, Field::bit128}, {}},
        {"fixed addresses", {{Field::RadioButton6, true}}, {Field::DevIP, Field::Netmask, Field::DefGW}, {}},
        {"point sending on entering",
         {{Field::Point2InGPRS, true}},
         {Field::edPoint2OnTime},
         {Field::edPoint1OnTime, Field::edPoint3OnTime}},
        {"point sending on leaving", {{Field::Point3OutGPRS, true}}, {Field::edPoint3OnTime}, {}},
        {"entering unchecked while leaving stays checked",
         {{Field::Point1InGPRS, true}, {Field::Point1OutGPRS, true}, {Field::Point1InGPRS, false}},
         {Field::edPoint1OnTime},
         {}},
        {"both unchecked",
         {{Field::Point1InGPRS, true}, {Field::Point1InGPRS, false}},
         {},
         {Field::edPoint1OnTime}},
        {"output actions do not enable the on-time",
         {{Field::Point1InOut, true}, {Field::Point1OutOut, true}},
         {},
         {Field::edPoint1OnTime}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRecord record;
        // ASSERT leaves the whole test when a step is refused, because the enable states checked
        // next would belong to a different record. The remaining cases are then not run.
        for (const Set &step : c.steps)
            ASSERT_TRUE(apply(record, step));
        for (Field field : c.enabled)
            EXPECT_TRUE(record.enabled(field)) << fieldName(field).toStdString();
        for (Field field : c.disabled)
            EXPECT_FALSE(record.enabled(field)) << fieldName(field).toStdString();
    }
}

TEST(ConfigRecordDerived, KeyLimitAndLabelsFollowTheirChoices) {
    ConfigRecord record;
    // The limit counts hex digits, two for each ASCII character: 5 characters give 10 and 13 give
    // 26. It follows the chosen key size even while WEP is off and the key fields are disabled.
    EXPECT_EQ(record.wiFiKeyMaxLength(), 10);
    EXPECT_EQ(record.WiFiLabel(), "Ключ сети (5 ASCII или\r\n10 HEX символов)");
    EXPECT_EQ(record.Label17(), "Интервал записи точек (м):");
    EXPECT_TRUE(record.LabelNDIST().startsWith("Интервал записи - минимальное расстояние"));

    // A key longer than the new limit stays as it is; the check before a write refuses it.
    record.setFlag(Field::bit128, true);
    // Exactly as long as the 128-bit limit, so it only becomes too long when bit64 is selected
    // next.
    record.setText(Field::WiFiKey, QString(26, u'A'));
    record.setFlag(Field::bit64, true);
    EXPECT_EQ(record.text(Field::WiFiKey).size(), 26);
    EXPECT_EQ(record.wiFiKeyMaxLength(), 10);
    record.setFlag(Field::bit128, true);
    EXPECT_EQ(record.wiFiKeyMaxLength(), 26);
    EXPECT_EQ(record.WiFiLabel(), "Ключ сети (13 ASCII или\r\n26 HEX символов)");

    // The record starts at index 1, where the interval is a distance in metres. Index 0 turns it
    // into a time in seconds, and both labels must follow.
    record.setChoice(Field::WriteMethod, 0);
    EXPECT_EQ(record.Label17(), "Период записи точек (сек):");
    EXPECT_TRUE(record.LabelNDIST().startsWith("Период записи - интервал времени"));
}

// Puts every field that the bulk buttons touch away from what they set.
void disturb(ConfigRecord &record) {
    // Method 2 enables Edit2 as well as the send times, so a return to method 0 has to disable the
    // latter again.
    record.setChoice(Field::cbSendMethod, 2);
    for (int n = 1; n <= 3; ++n) {
        record.setTime(sendFields(n).SendTime, QTime(9, 15));
        record.setText(sendFields(n).OnTime, "77");
    }
    record.setChoice(Field::rgWiFiType, 1);
    record.setText(Field::edPassword, "secret12");
    record.setText(Field::ip, "10.1.2.3");
    record.setText(Field::port, "9999");
    record.setText(Field::Edit1, "9");
    record.setText(Field::Edit2, "300");
    // Leaves the inputs in different states: input 1 in mode B, inputs 2 and 3 in mode C, and
    // input 4 in mode A with its GPRS box on. Restoring mode A is thus tried from each mode.
    record.setFlag(Field::CheckBox1, true);
    record.setFlag(Field::TempBox2, true);
    record.setFlag(Field::TempBox3, true);
    record.setFlag(Field::GPRS4, true);
    record.setChoice(Field::InputBox3, 1);
    record.setFlag(Field::StaticBox, true);
    record.setFlag(Field::WideWrite, true);
    // The two counter times get different values, so a mix-up between them would show.
    record.setText(Field::CounterTime, "60");
    record.setText(Field::CounterTime34, "61");
    // The rule for this box also sets Usr1 to "1", so Usr1 needs no step of its own, while Usr2 is
    // set by hand further down.
    record.setFlag(Field::AnalogWrite1, true);
    record.setText(Field::Ain2, "10");
    record.setText(Field::Usr2, "5");
    record.setText(Field::AnalogTime, "20");
    record.setChoice(Field::AnalogMethod, 0);
    record.setFlag(Field::UnReadBox, true);
    for (int n = 1; n <= 3; ++n) {
        const PointFields &point = pointFields(n);
        for (Field f : {point.Latd, point.Latm, point.Latmm, point.Lond, point.Lonm, point.Lonmm, point.Rad})
            record.setText(f, "12");
        record.setText(point.NS, "S");
        record.setText(point.EW, "W");
        // Having InGPRS and OutGPRS on also enables the point's on-time, which the reset must
        // disable again.
        for (Field f : {point.InOut, point.OutOut, point.InGPRS, point.OutGPRS})
            record.setFlag(f, true);
        record.setText(point.OnTime, "30");
    }
    // What the reset must leave alone.
    record.setText(Field::WiFiName, "fleet");
    record.setText(Field::WiFiKey, "abcde");
    record.setFlag(Field::WEP, true);
    record.setFlag(Field::bit128, true);
    record.setChoice(Field::Sert, 1);
    record.setFlag(Field::RadioButton6, true);
    record.setText(Field::DevIP, "10.0.0.9");
    record.setChoice(Field::WriteMethod, 0);
}

// This button is not the same as resetToDefaults: it sets Edit2 to "60" and CounterTime34 to
// "3600", where a fresh record holds "120" and "0", and it leaves AnalogMethod at 0.
TEST(ConfigRecordButtons, ResetClearsTheProgramSettingsButNotTheNetwork) {
    ConfigRecord record;
    disturb(record);
    record.ButtonResetClick();

    expectConsistent(record);
    expectValues(record, {{Field::cbSendMethod, 0},     {Field::SendTime2, QTime(0, 0)},
                          {Field::OnTime1, "1"},        {Field::OnTime2, "0"},
                          {Field::OnTime3, "0"},        {Field::rgWiFiType, 0},
                          {Field::edPassword, ""},      {Field::ip, "0.0.0.0"},
                          {Field::port, "2224"},        {Field::Edit2, "60"},
                          {Field::Edit1, "5"},          {Field::StaticBox, false},
                          {Field::WideWrite, false},    {Field::GPRS4, false},
                          {Field::InputBox3, 0},        {Field::AnalogTime, "3600"},
                          {Field::CounterTime, "3600"}, {Field::CounterTime34, "3600"},
                          {Field::AnalogWrite1, false}, {Field::Ain2, "1023"},
                          {Field::Usr1, "16"},          {Field::Usr2, "16"},
                          {Field::UnReadBox, false},    {Field::Point2Latmm, ""},
                          {Field::Point3Lond, ""},      {Field::Point1NS, "N"},
                          {Field::Point3EW, "E"},       {Field::Point2Rad, "50"},
                          {Field::Point3InOut, false},  {Field::Point1OutGPRS, false},
                          {Field::edPoint2OnTime, "1"}});
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(modeOf(record, n), 'A') << "input " << n; // input 3 in mode C included
    // Enable states must follow the values the button wrote: send method 0 disables the send times
    // and their on-times, and the cleared point boxes disable the point's on-time.
    EXPECT_FALSE(record.enabled(Field::OnTime1));
    EXPECT_FALSE(record.enabled(Field::SendTime3));
    EXPECT_TRUE(record.enabled(Field::Edit2));
    EXPECT_FALSE(record.enabled(Field::edPoint1OnTime));
    // Left alone: the WiFi network, the addressing, both methods.
    expectValues(record, {{Field::WiFiName, "fleet"},
                          {Field::WiFiKey, "abcde"},
                          {Field::WEP, true},
                          {Field::bit128, true},
                          {Field::Sert, 1},
                          {Field::RadioButton6, true},
                          {Field::DevIP, "10.0.0.9"},
                          {Field::WriteMethod, 0},
                          {Field::AnalogMethod, 0}});
}

// CounterTime34 goes to "0" here, while the general reset writes "3600". Usr2 keeps the "5" from
// disturb, which shows that the analog settings are left alone.
TEST(ConfigRecordButtons, DigitDefaultsRestoreOnlyTheInputs) {
    ConfigRecord record;
    disturb(record);
    record.DigitDefaultClick();
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(modeOf(record, n), 'A') << "input " << n;
        EXPECT_EQ(record.choice(inputFields(n).InputBox), 0);
        EXPECT_FALSE(record.flag(inputFields(n).GPRS));
    }
    expectValues(record, {{Field::CounterTime, "3600"}, {Field::CounterTime34, "0"}, {Field::Usr2, "5"}});
}

// Unlike the general reset this also puts AnalogMethod back to 1. CounterTime keeps the "60" from
// disturb, which shows that the digital inputs are left alone.
TEST(ConfigRecordButtons, AnalogDefaultsRestoreOnlyTheAnalogInputs) {
    ConfigRecord record;
    disturb(record);
    record.AnalogDefaultClick();
    expectValues(record, {{Field::AnalogWrite1, false},
                          {Field::AnalogWrite2, false},
                          {Field::Ain1, "1023"},
                          {Field::Ain2, "1023"},
                          {Field::Usr1, "16"},
                          {Field::Usr2, "16"},
                          {Field::AnalogMethod, 1},
                          {Field::AnalogTime, "3600"},
                          {Field::CounterTime, "60"}});
}

TEST(ConfigRecordIdentity, MacAddressFromTheUnitNumber) {
    struct Case {
        int unit;
        const char *mac;
    };
    // The last three bytes fit the unit number minus 89999, kept to 24 bits. 99999 gives 10000,
    // which is 27 10 in hex, and 89999 gives zero. Smaller numbers go negative and wrap: 12345
    // gives -77654, which is FE D0 AA.
    const Case cases[] = {
        {90000, "00 50 25 00 00 01"}, {99999, "00 50 25 00 27 10"}, {12345, "00 50 25 FE D0 AA"},
        {1, "00 50 25 FE A0 72"},     {89999, "00 50 25 00 00 00"}, {123, "00 50 25 FE A0 EC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        ConfigRecord record;
        record.ShowDeviceMac(c.unit);
        EXPECT_EQ(record.text(Field::MacView), c.mac);
        // The field text and the address bytes are read separately, so both must have been updated
        // by the same call.
        EXPECT_EQ(ConfigRecord::macText(record.DeviceMac()), c.mac);
    }
}

TEST(ConfigRecordIdentity, WithoutAUnitTheLastAddressStays) {
    ConfigRecord record;
    record.ShowDeviceMac(90000);
    // Zero stands for no unit. The call must change neither the text nor the bytes left by unit
    // 90000.
    record.ShowDeviceMac(0);
    EXPECT_EQ(record.text(Field::MacView), "00 50 25 00 00 01");
    EXPECT_EQ(record.DeviceMac(), (MacAddress{0x00, 0x50, 0x25, 0x00, 0x00, 0x01}));
}

// The unit number is padded with zeros to five digits, so 123 shows as 00123. Version 1.2 is
// reported as 102, which fits 1 * 100 + 2.
TEST(ConfigRecordIdentity, PanelTexts) {
    ConfigRecord record;
    record.showUnitNumber(123);
    record.setFirmwareVersion(1, 2);
    EXPECT_EQ(record.text(Field::SerNum), "00123");
    EXPECT_EQ(record.text(Field::Panel16), "Ver. 1.2");
    EXPECT_EQ(record.FirmwareVersion(), 102);
    record.showUnitNumber(99999);
    EXPECT_EQ(record.text(Field::SerNum), "99999");
    // Puts both panel texts back to what a fresh record shows, not just the unit number.
    record.showNoUnit();
    EXPECT_EQ(record.text(Field::SerNum), "Номер");
    EXPECT_EQ(record.text(Field::Panel16), "Прошивка");
}

// Builds a plain clock reading. Which of two readings is local and which is UTC is decided by the
// column it stands in, not by the QDateTime itself.
QDateTime at(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

TEST(UtcOffset, FullZoneOffsetFromLocalAndUtcTime) {
    struct Case {
        const char *name;
        QDateTime local;
        QDateTime utc;
        int minutes;
        // Whole hours, cut toward zero: 330 minutes give 5 and -210 give -3, not -4.
        int hours;
    };
    // The date has to take part in the difference. 01:30 on 5 March against 22:30 on 4 March is 3
    // hours, or 180 minutes; the times of day alone would give -21 hours. The month and year ends
    // check the same across a change of date parts.
    const Case cases[] = {
        {"three hours ahead, UTC still on the day before", at(2026, 3, 5, 1, 30), at(2026, 3, 4, 22, 30), 180,
         3},
        {"same day", at(2026, 3, 5, 15, 0), at(2026, 3, 5, 12, 0), 180, 3},
        {"UTC", at(2026, 3, 5, 12, 0), at(2026, 3, 5, 12, 0), 0, 0},
        {"+5:30", at(2026, 3, 5, 10, 0), at(2026, 3, 5, 4, 30), 330, 5},
        {"+5:30 across midnight", at(2026, 3, 5, 2, 0), at(2026, 3, 4, 20, 30), 330, 5},
        {"+5:45", at(2026, 3, 5, 12, 0), at(2026, 3, 5, 6, 15), 345, 5},
        {"-5, local day behind", at(2026, 3, 4, 20, 0), at(2026, 3, 5, 1, 0), -300, -5},
        {"-3:30", at(2026, 3, 4, 21, 30), at(2026, 3, 5, 1, 0), -210, -3},
        {"+14", at(2026, 3, 5, 13, 0), at(2026, 3, 4, 23, 0), 840, 14},
        {"month end", at(2026, 3, 1, 0, 30), at(2026, 2, 28, 23, 30), 60, 1},
        {"year end", at(2027, 1, 1, 1, 0), at(2026, 12, 31, 22, 0), 180, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int minutes = utcOffsetMinutes(c.local, c.utc);
        EXPECT_EQ(minutes, c.minutes);
        ConfigRecord record;
        // The hours are not computed here but read back from the record, which is given the offset
        // in minutes.
        record.setUtcOffsetMinutes(minutes);
        EXPECT_EQ(record.UtcHourOffset(), c.hours);
    }
}

TEST(UtcOffset, TimeOfDayShiftWrapsAroundMidnight) {
    struct Case {
        QTime time;
        // May be negative and may exceed a day; the result is still a time within one day.
        int minutes;
        QTime shifted;
    };
    // The sum is taken modulo 1440 minutes and must not stay negative: 0:15 less 60 is -45, which
    // becomes 1395, or 23:15. 10:00 plus 43 hours is 3180 minutes, which leaves 300, or 5:00. The
    // first two rows undo each other, as converting there and back must.
    const Case cases[] = {
        {QTime(8, 30), -330, QTime(3, 0)},          {QTime(3, 0), 330, QTime(8, 30)},
        {QTime(0, 15), -60, QTime(23, 15)},         {QTime(23, 50), 20, QTime(0, 10)},
        {QTime(0, 0), -1, QTime(23, 59)},           {QTime(10, 0), -300, QTime(5, 0)},
        {QTime(10, 0), 43 * 60, QTime(5, 0)}, // a 43-hour offset is the same as -5 hours
        {QTime(12, 0), -3 * 24 * 60, QTime(12, 0)}, {QTime(12, 0), 0, QTime(12, 0)},
    };
    for (const Case &c : cases) {
        // The rows have no name, so the time and the shift themselves identify a failing one.
        SCOPED_TRACE(c.time.toString().toStdString() + " " + std::to_string(c.minutes));
        EXPECT_EQ(shiftTimeOfDay(c.time, c.minutes), c.shifted);
    }
}

} // namespace

namespace {

// What the unit gave: every field a setter names while a FromUnit lives, rules included, with the
// value it had when the read ended; nothing set outside; a copy carries it; defaults forget it.
TEST(ConfigRecordFromUnit, RemembersWhatTheReadLeftAndOnlyThat) {
    ConfigRecord record;
    record.setText(Field::ip, "10.0.0.1"); // before the read: the engineer's
    {
        ConfigRecord::FromUnit landing(record);
        record.setText(Field::port, "2224"); // the value it had already: still the unit's
        record.setText(Field::Usr1, "33");
        record.setFlag(Field::AnalogWrite1, true); // the rule sets Usr1 "1"
        record.setFlag(Field::GPRS2, true);        // the rule selects RadioButton2
        record.keepHeldPoint(2, QByteArray(20, '\x01'));
    }
    record.keepHeldPoint(3, QByteArray(20, '\x02')); // outside a read: not the unit's
    EXPECT_FALSE(record.heldAsRead(Field::ip));
    EXPECT_TRUE(record.heldAsRead(Field::port));
    EXPECT_TRUE(record.heldAsRead(Field::Usr1));
    EXPECT_EQ(record.text(Field::Usr1), "1");
    EXPECT_TRUE(record.heldAsRead(Field::RadioButton2));
    EXPECT_TRUE(record.heldPoint(3).isEmpty());
    // Point 2's bytes came in, but none of its fields: they say nothing of those bytes.
    EXPECT_TRUE(record.heldPoint(2).isEmpty());

    ConfigRecord copy;
    copy.copyValuesFrom(record);
    EXPECT_TRUE(copy.heldAsRead(Field::port));
    copy.setText(Field::port, "9000");
    EXPECT_FALSE(copy.heldAsRead(Field::port));
    copy.setText(Field::port, "2224");
    EXPECT_TRUE(copy.heldAsRead(Field::port)) << "the same text again is no change";

    record.resetToDefaults();
    EXPECT_FALSE(record.heldAsRead(Field::port));
}

} // namespace
