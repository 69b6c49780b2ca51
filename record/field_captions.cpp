#include "record/field_captions.h"

#include "record/config_record.h"

#include "record/conversion_error.h"

QString fieldPage(Field field) {
    return fieldInfo(field).page;
}

QString fieldCaption(Field field) {
    return fieldInfo(field).caption;
}

QString fieldPageCaption(Field field) {
    const FieldInfo &info = fieldInfo(field);
    return info.page.isEmpty() ? info.caption : info.page + QStringLiteral(": ") + info.caption;
}

QString ConversionErrorKeyText(const ConversionError &error) {
    if (!error.field())
        return error.message();
    const FieldInfo &info = fieldInfo(*error.field());
    if (!info.stored())
        return QStringLiteral("%1 (поле «%2»)").arg(error.message(), fieldPageCaption(info.field));
    return QStringLiteral("%1 (ключ %2 раздела %3, «%4»)")
        .arg(error.message(), info.iniKey, info.iniSection, fieldPageCaption(info.field));
}

QString fieldShownValue(const ConfigRecord &record, Field field) {
    switch (fieldInfo(field).kind) {
    case FieldKind::Text:
        return record.text(field);
    case FieldKind::Choice:
        return record.choiceText(field);
    case FieldKind::Flag:
        return record.flag(field) ? QStringLiteral("да") : QStringLiteral("нет");
    case FieldKind::Time:
        return record.time(field).toString(QStringLiteral("HH:mm"));
    }
    return {};
}
