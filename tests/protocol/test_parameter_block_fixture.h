#pragma once

// Helpers for the parameter block tests: records set up from tables of field values, and the list
// of fields the four records carry.

#include "config/record/config_record.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct Setting {
    Field field;
    QString value; // text; choice index; "1"/"0" for a flag; "HH:mm" for a time
};

inline void applySettings(ConfigRecord &record, const std::vector<Setting> &settings) {
    for (const Setting &s : settings) {
        bool taken = false;
        switch (fieldInfo(s.field).kind) {
        case FieldKind::Text:
            taken = record.setText(s.field, s.value);
            break;
        case FieldKind::Choice:
            taken = record.setChoice(s.field, s.value.toInt());
            break;
        case FieldKind::Flag:
            taken = record.setFlag(s.field, s.value == "1");
            break;
        case FieldKind::Time:
            taken = record.setTime(s.field, QTime::fromString(s.value, "HH:mm"));
            break;
        }
        if (!taken)
            qFatal("fixture: %s refused %s", qPrintable(fieldName(s.field)), qPrintable(s.value));
    }
}

inline QString valueOf(const ConfigRecord &record, Field field) {
    switch (fieldInfo(field).kind) {
    case FieldKind::Text:
        return record.text(field);
    case FieldKind::Choice:
        return QString::number(record.choice(field));
    case FieldKind::Flag:
        return record.flag(field) ? "1" : "0";
    case FieldKind::Time:
        return record.time(field).toString("HH:mm");
    }
    return {};
}

// Every field the block carries both ways. The unit's own addresses only when AutoIP is off (with
// AutoIP the read keeps the window's texts), the key only with encryption.
inline std::vector<Field> carriedFields(const ConfigRecord &record) {
    std::vector<Field> fields = {
        Field::Edit1,      Field::AnalogTime,  Field::CounterTime, Field::CounterTime34, Field::WriteMethod,
        Field::StaticBox,  Field::WideWrite,   Field::Edit2,       Field::cbSendMethod,  Field::edPassword,
        Field::ip,         Field::port,        Field::AutoIP,      Field::RadioButton6,  Field::NoEncr,
        Field::WEP,        Field::bit64,       Field::bit128,      Field::WiFiName,      Field::Sert,
        Field::rgWiFiType, Field::AnalogMethod};
    for (int k = 1; k <= 3; ++k)
        fields.insert(fields.end(), {sendFields(k).SendTime, sendFields(k).OnTime});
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
    std::vector<Setting> settings;
    for (int n = 1; n <= 3; ++n) {
        const PointFields &p = pointFields(n);
        for (Field f : {p.Latd, p.Latm, p.Latmm, p.Lond, p.Lonm, p.Lonmm})
            settings.push_back({f, "0"});
    }
    return settings;
}

inline const std::uint8_t *data(const QByteArray &bytes) {
    return reinterpret_cast<const std::uint8_t *>(bytes.constData());
}
