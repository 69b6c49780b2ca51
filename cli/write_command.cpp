// lumivane-cli write: a profile's keys over the unit, written, read back and recorded.
#include "cli/unit_bench.h"
#include "cli/unit_command.h"
#include "config/verified_write.h"
#include "config/write_settings.h"
#include "record/conversion_error.h"
#include "record/field_captions.h"
#include "registry/device_database.h"
#include "registry/history.h"
#include "registry/store_uri.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

class WriteCommand final : public UnitCommand {
public:
    using UnitCommand::UnitCommand;
    int run();
};

int WriteCommand::run() {
    if (const int code = checkFiles())
        return code;
    if (const int code = loadProfile(o_.positional.value(0)))
        return code;

    // The database is opened before the unit is touched: one that cannot be read is told first.
    std::unique_ptr<DeviceDatabase> database;
    std::optional<QString> databaseFailure;
    RecordUnitCallback recordUnit;
    if (!o_.database.isEmpty()) {
        if (const int code = openDatabase(database))
            return code;
        recordUnit = [&] {
            databaseFailure = database->recordUnitCallback()();
            return databaseFailure;
        };
    }

    if (const int code = selectUnit())
        return code;
    if (database)
        database->setUnitSerial(device_.serial);
    if (const int code = readUnit())
        return code;
    if (const int code = applyProfile())
        return code;

    Session writeSession = session();
    WriteCheck check;
    try {
        check = VerifiedWrite(writeSession, recordUnit, !o_.noVerify);
    } catch (const ConversionError &error) {
        return fail(Exit::Usage, [&error] { return ConversionErrorKeyText(error); });
    }

    int code = Exit::Done;
    if (check.outcome == WriteCheck::Outcome::NotWritten)
        code = check.write.end == WriteOutcome::End::LinkNotOpened ? Exit::NoUnit : Exit::Failed;
    else if (!check.ok() || databaseFailure)
        code = Exit::Failed;
    // The unit's entry went with its "write" row; a write that failed, and the check, add theirs.
    if (database) {
        const QString text = InSourceTexts([this] { return mask_.apply(status_.wholeText()); });
        std::optional<QString> failure;
        if (check.outcome == WriteCheck::Outcome::NotWritten)
            failure = database->recordOperation(HistoryOperation::Write, false, text, true);
        else if (!o_.noVerify)
            failure = database->recordOperation(HistoryOperation::Verify, check.ok(), text);
        // A row kept nowhere is a failure, though the unit went in.
        if (failure) {
            Console::err(*failure);
            code = Exit::Failed;
        }
        // A unit written but in no store holds a password nobody knows: it waits for the next save.
        if (const auto kept = database->keepUnsaved()) {
            Console::err(*kept);
            code = code == Exit::Done ? Exit::Failed : code;
        }
    }

    if (o_.json) {
        QJsonObject object = unitJson();
        object.insert("ok", code == Exit::Done);
        object.insert("exit", code);
        object.insert("written", check.outcome != WriteCheck::Outcome::NotWritten);
        object.insert("verified", check.outcome == WriteCheck::Outcome::Verified);
        object.insert("differing",
                      QJsonArray::fromStringList(InSourceTexts([&check] { return check.differing(); })));
        QStringList keys;
        for (const Field field : check.fields)
            keys.append(ProfileKeyName(field));
        object.insert("differingKeys", QJsonArray::fromStringList(keys));
        if (database)
            object.insert("database", MaskedUri(database->DatabasePath()));
        if (databaseFailure)
            object.insert("databaseError", *databaseFailure);
        Console::outJson(object);
    } else {
        // The status line names three fields at most; the whole list is the result.
        for (const QString &field : check.differing())
            Console::out(field + u'\n');
    }
    return code;
}

} // namespace

int RunWrite(const Options &options, Bench &bench) {
    return WriteCommand(options, bench).run();
}
