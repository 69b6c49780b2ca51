/*
 * Sets up ConfigRecords from tables of field and text pairs and lists the fields to compare after
 * a round trip. applySettings passes each text to the setter its field needs, and the tables are
 * data for it: zero coordinates, three points off their defaults, and a full set of changed
 * values. carriedFields reads the record's own switches, so it has to be called once these are
 * set.
 */
#pragma once

// Helpers for the parameter block tests: records set up from tables of field values, and the list
// of fields the four records carry.

#include "record/config_record.h"
#include "tests/support/field_values.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// The value is text whatever the field's kind, so one table can mix kinds; the conversion is left
// to applySettings.
struct Setting {
    Field field;
    QString value; // text; choice index; "1"/"0" for a flag; "HH:mm" for a time
};

// Settings go in one by one, in table order. The first refusal stops the whole test program
// through qFatal, since a test on a half-filled record could pass for the wrong reason.
inline void applySettings(ConfigRecord &record, const std::vector<Setting> &settings) {
    for (const Setting &s : settings) {
        // Stays false for a kind without a case, which then counts as refused.
        bool taken = false;
        switch (fieldInfo(s.field).kind) {
        case FieldKind::Text:
            taken = record.setText(s.field, s.value);
            break;
        case FieldKind::Choice:
            // The value must be a number: toInt gives 0 for other text, which would ask for choice
            // 0.
            taken = record.setChoice(s.field, s.value.toInt());
            break;
        case FieldKind::Flag:
            // Just "1" ticks the box; other text, "true" included, clears it.
            taken = record.setFlag(s.field, s.value == "1");
            break;
        case FieldKind::Time:
            // Text that does not fit HH:mm gives an invalid QTime.
            taken = record.setTime(s.field, QTime::fromString(s.value, "HH:mm"));
            break;
        }
        if (!taken)
            qFatal("fixture: %s refused %s", qPrintable(fieldName(s.field)), qPrintable(s.value));
    }
}

// Every field the block carries both ways. The unit's own addresses only when AutoIP is off (with
// AutoIP the read keeps the window's texts), the key only with encryption.
inline std::vector<Field> carriedFields(const ConfigRecord &record) {
    // The 22 single fields come first, then the numbered groups: 6 send times and on-times, 20
    // input fields, 6 analogue and 42 point fields. That makes 96, and 100 when the unit's
    // addresses and the key are carried too.
    std::vector<Field> fields = {
        Field::Edit1,      Field::AnalogTime,  Field::CounterTime, Field::CounterTime34, Field::WriteMethod,
        Field::StaticBox,  Field::WideWrite,   Field::Edit2,       Field::cbSendMethod,  Field::edPassword,
        Field::ip,         Field::port,        Field::AutoIP,      Field::RadioButton6,  Field::NoEncr,
        Field::WEP,        Field::bit64,       Field::bit128,      Field::WiFiName,      Field::Sert,
        Field::rgWiFiType, Field::AnalogMethod};
    for (int k = 1; k <= 3; ++k)
        fields.insert(fields.end(), {sendFields(k).SendTime, sendFields(k).OnTime});
    // The switches are taken from the record passed in, so pass the one whose settings were
    // written, not a fresh one with default switches.
    if (!record.flag(Field::AutoIP))
        fields.insert(fields.end(), {Field::DevIP, Field::Netmask, Field::DefGW});
    if (!record.flag(Field::NoEncr))
        fields.push_back(Field::WiFiKey);
    for (int n = 1; n <= 4; ++n) {
        const InputFields &input = inputFields(n);
        fields.insert(fields.end(),
                      {input.InputBox, input.GPRS, input.RadioButton, input.CheckBox, input.TempBox});
    }
    for (int n = 1; n <= 2; ++n)
        fields.insert(fields.end(), {analogFields(n).AnalogWrite, analogFields(n).Ain, analogFields(n).Usr});
    for (int n = 1; n <= 3; ++n) {
        const PointFields &p = pointFields(n);
        fields.insert(fields.end(), {p.Latd, p.Latm, p.Latmm, p.NS, p.Lond, p.Lonm, p.Lonmm, p.EW, p.Rad,
                                     p.InOut, p.OutOut, p.InGPRS, p.OutGPRS, p.OnTime});
    }
    return fields;
}

// Zero coordinates for every point, as validation leaves empty ones.
inline std::vector<Setting> zeroPoints() {
    // Six coordinates for each of three points, 18 settings. Hemispheres, radius, event boxes and
    // on-time are not in the list, so a test that needs them sets them itself.
    std::vector<Setting> settings;
    for (int n = 1; n <= 3; ++n) {
        const PointFields &p = pointFields(n);
        for (Field f : {p.Latd, p.Latm, p.Latmm, p.Lond, p.Lonm, p.Lonmm})
            settings.push_back({f, "0"});
    }
    return settings;
}

// Three points off their defaults: both hemispheres, the edges of the globe, every event box.
inline const std::vector<Setting> pointsA = {
    {Field::Point1Latd, "55"},     {Field::Point1Latm, "45"},     {Field::Point1Latmm, "00123"},
    {Field::Point1NS, "N"},        {Field::Point1Lond, "37"},     {Field::Point1Lonm, "37"},
    {Field::Point1Lonmm, "5"},     {Field::Point1EW, "E"},        {Field::Point1Rad, "150"},
    {Field::Point1InGPRS, "1"},    {Field::edPoint1OnTime, "60"}, {Field::Point1InOut, "1"},
    {Field::Point2Latd, "90"},     {Field::Point2Latm, "0"},      {Field::Point2Latmm, "0"},
    {Field::Point2NS, "S"},        {Field::Point2Lond, "180"},    {Field::Point2Lonm, "0"},
    {Field::Point2Lonmm, "00000"}, {Field::Point2EW, "W"},        {Field::Point2Rad, "10"},
    {Field::Point2OutGPRS, "1"},   {Field::edPoint2OnTime, "2"},  {Field::Point2OutOut, "1"},
    {Field::Point3Latd, "0"},      {Field::Point3Latm, "59"},     {Field::Point3Latmm, "99999"},
    {Field::Point3NS, "S"},        {Field::Point3Lond, "179"},    {Field::Point3Lonm, "59"},
    {Field::Point3Lonmm, "1"},     {Field::Point3EW, "E"},        {Field::Point3Rad, "4000000"}};

// Every field the block carries, off its first-start default.
inline const std::vector<Setting> everythingChanged = {
    {Field::WriteMethod, "0"},
    {Field::Edit1, "600"},
    {Field::AnalogTime, "3600"},
    {Field::CounterTime, "65535"},
    {Field::CounterTime34, "7"},
    {Field::StaticBox, "1"},
    {Field::WideWrite, "1"},
    {Field::Edit2, "300"},
    {Field::cbSendMethod, "2"},
    {Field::SendTime1, "23:59"},
    {Field::SendTime2, "00:15"},
    {Field::SendTime3, "12:00"},
    {Field::OnTime1, "180"},
    {Field::OnTime2, "0"},
    {Field::OnTime3, "45"},
    {Field::edPassword, "Ab_9-xYz"},
    {Field::ip, "10.20.30.40"},
    {Field::port, "65535"},
    {Field::RadioButton6, "1"},
    {Field::DevIP, "10.0.0.2"},
    {Field::Netmask, "255.255.0.0"},
    {Field::DefGW, "10.0.255.254"},
    {Field::WEP, "1"},
    {Field::bit128, "1"},
    {Field::WiFiKey, "0123456789ABCDEF0123456789"},
    {Field::WiFiName, "fleet_AP-1"},
    {Field::Sert, "1"},
    {Field::rgWiFiType, "1"},
    {Field::InputBox1, "1"},
    {Field::GPRS1, "1"},
    {Field::CheckBox2, "1"},
    {Field::InputBox3, "1"},
    {Field::TempBox3, "1"},
    {Field::GPRS4, "1"},
    {Field::TempBox4, "1"},
    {Field::AnalogWrite1, "1"},
    {Field::Ain1, "3"},
    {Field::Usr1, "1"},
    {Field::Ain2, "1000"},
    {Field::Usr2, "60"},
    {Field::AnalogMethod, "0"},
};

// The pointer leads into the array's own storage: keep the array alive and unchanged while it is
// in use. A temporary lasts only to the end of the full expression.
inline const std::uint8_t *data(const QByteArray &bytes) {
    return reinterpret_cast<const std::uint8_t *>(bytes.constData());
}
