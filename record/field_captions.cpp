#include "record/field_captions.h"

#include "record/config_record.h"
#include "record/conversion_error.h"

#include <QCoreApplication>

namespace {

// The table's texts stand in the catalogue under the table's name.
QString tableText(const QString &source) {
    return source.isEmpty() ? QString() : QCoreApplication::translate("Fields", source.toUtf8().constData());
}

} // namespace

QString fieldPage(Field field) {
    return tableText(fieldInfo(field).page);
}

QString fieldCaption(Field field) {
    const FieldInfo &info = fieldInfo(field);
    const QString caption = QCoreApplication::translate("Fields", info.captionSource);
    return info.captionNumber > 0 ? caption.arg(info.captionNumber) : caption;
}

QString fieldPageCaption(Field field) {
    const QString page = fieldPage(field);
    return page.isEmpty() ? fieldCaption(field) : page + QStringLiteral(": ") + fieldCaption(field);
}

QString ConversionErrorKeyText(const ConversionError &error) {
    if (!error.field())
        return error.message();
    const FieldInfo &info = fieldInfo(*error.field());
    if (!info.stored())
        return QCoreApplication::translate("FieldCaptions", "%1 (поле «%2»)")
            .arg(error.message(), fieldPageCaption(info.field));
    return QCoreApplication::translate("FieldCaptions", "%1 (ключ %2 раздела %3, «%4»)")
        .arg(error.message(), info.iniKey, info.iniSection, fieldPageCaption(info.field));
}

QString fieldShownValue(const ConfigRecord &record, Field field) {
    switch (fieldInfo(field).kind) {
    case FieldKind::Text:
        return record.text(field);
    case FieldKind::Choice:
        return tableText(record.choiceText(field));
    case FieldKind::Flag:
        return record.flag(field) ? QCoreApplication::translate("FieldCaptions", "да")
                                  : QCoreApplication::translate("FieldCaptions", "нет");
    case FieldKind::Time:
        return record.time(field).toString(QStringLiteral("HH:mm"));
    }
    return {};
}
