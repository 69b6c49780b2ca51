#pragma once

#include "record/config_record.h"

#include <QString>

// A field's value as text, whatever its kind: text; choice index; "1"/"0" for a flag; "HH:mm".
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

// A field's first-start default, written as valueOf writes it.
inline QString defaultOf(Field field) {
    const FieldInfo &info = fieldInfo(field);
    switch (info.kind) {
    case FieldKind::Text:
        return info.defaultText;
    case FieldKind::Choice:
        return QString::number(info.defaultChoice);
    case FieldKind::Flag:
        return info.defaultFlag ? "1" : "0";
    case FieldKind::Time:
        return info.defaultTime.toString("HH:mm");
    }
    return {};
}
