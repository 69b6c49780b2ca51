// lumivane-cli diff: what a write of the profile would change in the unit.
#include "cli/unit_bench.h"
#include "cli/unit_command.h"
#include "config/verified_write.h"
#include "record/conversion_error.h"
#include "record/field_captions.h"
#include "record/fields.h"
#include "registry/history.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class DiffCommand final : public UnitCommand {
public:
    using UnitCommand::UnitCommand;
    int run();
};

int DiffCommand::run() {
    if (const int code = loadProfile(o_.positional.value(0)))
        return code;
    if (const int code = selectUnit())
        return code;
    if (const int code = readUnit())
        return code;
    ConfigRecord unit;
    unit.copyValuesFrom(record_);
    profile_.applyTo(record_);
    // Compared as the unit would show the profile once written (a key in hexadecimal or as
    // characters, a number with a leading zero), so a unit that took the profile shows no difference.
    // The write corrects what it sends first, as the window's compare does: a point the unit holds
    // none of ("EMPTY") has empty coordinates, which the write sends as 0; the profile's side shows
    // what the write would send.
    ConfigRecord expected;
    expected.copyValuesFrom(record_);
    ConfigRecord sent;
    std::optional<QString> refusal;
    try {
        refusal = ExpectWrittenReadBack(expected, &sent);
        if (refusal) {
            // The write would send nothing: the profile is compared as it stands.
            expected.copyValuesFrom(record_);
            sent.copyValuesFrom(record_);
            ExpectReadBack(expected);
        }
    } catch (const ConversionError &error) {
        return fail(Exit::Usage, refusal ? *refusal : ConversionErrorKeyText(error));
    }
    const QList<Field> fields = DifferingFields(unit, expected);

    QJsonArray array;
    QString lines;
    for (const Field field : fields) {
        const bool hidden = isCredential(field) && !o_.showSecrets;
        if (o_.json) {
            QJsonObject object{{"key", ProfileKeyName(field)}, {"caption", fieldPageCaption(field)}};
            object.insert("unit", hidden ? QJsonValue() : SettingJson(unit, fieldInfo(field)));
            object.insert("profile", hidden ? QJsonValue() : SettingJson(sent, fieldInfo(field)));
            if (hidden)
                object.insert("secret", QStringLiteral("changed"));
            array.append(object);
        } else {
            const QString before =
                hidden ? QCoreApplication::translate("DiffCommand", "(скрыт)") : fieldShownValue(unit, field);
            const QString after = hidden ? QCoreApplication::translate("DiffCommand", "(изменится)")
                                         : fieldShownValue(sent, field);
            lines += QStringList{fieldPageCaption(field), before, after}.join(u'\t') + u'\n';
        }
    }
    if (o_.json)
        Console::outBytes(QJsonDocument(array).toJson(QJsonDocument::Indented));
    else
        Console::out(lines);
    return fields.isEmpty() ? Exit::Done : Exit::Failed;
}

} // namespace

int RunDiff(const Options &options, Bench &bench) {
    return DiffCommand(options, bench).run();
}
