// lumivane-cli station: every unit plugged in, written with the profile, proved and recorded.
#include "cli/command_table.h"
#include "cli/station_feed.h"
#include "cli/unit_bench.h"
#include "cli/unit_command.h"
#include "config/secret_mask.h"
#include "device/doctor.h"
#include "record/operation_steps.h"
#include "registry/device_database.h"
#include "registry/history.h"
#include "registry/store_uri.h"
#include "station/batch.h"
#include "station/provisioning_station.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Ctrl+C stops a unit's identification or write at its next step, as the window's cancel does,
// until the write has sent its first setting: from there on the unit is written to its end and
// proved, and the station stops after it.
class StationSteps final : public OperationSteps {
public:
    explicit StationSteps(StopSignals &stop) : stop_(stop) {}
    void plan(int) override {}
    bool stepDone() override { return committed_ || !stop_.requested(); }
    void committed() override { committed_ = true; }
    void begin() override { committed_ = false; }

private:
    StopSignals &stop_;
    bool committed_ = false;
};

class StationCommand final : public UnitCommand {
public:
    using UnitCommand::UnitCommand;
    int run(UnitFeed &feed, StopSignals &stop);
};

int StationCommand::run(UnitFeed &feed, StopSignals &stop) {
    if (const int code = checkFiles())
        return code;
    if (const int code = loadProfile(o_.positional.value(0)))
        return code;
    if (!o_.manifest.isEmpty())
        if (const int code = loadManifest(o_.manifest))
            return code;
    std::unique_ptr<DeviceDatabase> database;
    if (const int code = openDatabase(database))
        return code;
    // Stations side by side on one shared file take turns on its lock after every unit; an
    // unattended station rather waits its turn than reports a unit unrecorded.
    database->setLockTiming({30000, DatabaseLock::Timing{}.staleMs});
    // Ctrl+C ends a wait on the server too: what was being sent waits in the pending file.
    database->store().setStop(stop.fd(), [&stop] { return stop.requested(); });
    if (IsServerDatabase(database->DatabasePath()) && !database->store().connect())
        if (const QString note = database->store().waitingElsewhere(); !note.isEmpty())
            Console::err(note);

    ProvisioningStation station(driver_);
    if (manifest_)
        station.setManifest(manifest_, o_.unlistedProfile);
    // Each unit keeps what the profile does not name; a unit whose own values and the profile
    // together cannot be written is a failed row, and the station goes on.
    station.setSettingsOverUnit(
        [&](ConfigRecord &record, const ManifestRow *listed) -> std::optional<QString> {
            if (listed)
                Manifest::valuesFor(profile_, *listed).applyTo(record);
            else
                profile_.applyTo(record);
            mask_.setSecrets(SentSecretTexts(record));
            return refusalForWrite(record);
        });
    // Each row's text is masked by the station with what its unit was sent.
    BatchReportFile report(o_.report);
    const auto writeReport = [&](bool last) -> std::optional<QString> {
        if (o_.report.isEmpty())
            return std::nullopt;
        return report.append(station.batch(), last);
    };
    // The report is there from the start (a header only), so a place it cannot be written to is
    // told before the first unit; each unit's row is appended to it.
    if (!o_.report.isEmpty())
        if (const auto failure = report.start(station.batch()))
            return fail(Exit::Usage, *failure);

    StationSteps steps(stop);
    Session stationSession{record_, link_, status_, prompts_, &steps};
    // Whether the unit being handled was entered (with its "station" row): its check, or the
    // failure of a unit that never got that far, adds a row of its own.
    bool entered = false;
    const RecordUnitCallback enter = database->recordUnitCallback(HistoryOperation::Station);
    const RecordUnitCallback recordUnit = [&] {
        entered = true;
        return enter();
    };
    // With a list the station ends when every listed unit is done (or at its count, if sooner).
    const auto counted = [&] {
        return (o_.count > 0 && station.batch().rows().size() >= o_.count) ||
               (manifest_ && station.batch().listedLeft().isEmpty());
    };
    station.setStopBefore([&] { return stop.requested() || counted(); });

    QJsonArray units;
    std::optional<QString> reportFailure;
    // A history row that could not be written fails the run, though every unit went in, and its
    // unit counts among the errors.
    bool historyFailed = false;
    int unitsWithoutHistory = 0;
    const auto unitEnded = [&](const BatchRow &row) {
        // The history names the list's row the unit got, beside the result.
        const QString masked = mask_.apply(row.result);
        const QString told =
            row.listRow.isEmpty()
                ? masked
                : masked + QCoreApplication::translate("StationCommand", "\nСписок партии: ") + row.listRow;
        if (const auto failure = database->recordOperation(
                entered ? HistoryOperation::Verify : HistoryOperation::Station, row.ok, told)) {
            Console::err(*failure);
            historyFailed = true;
            if (row.ok)
                ++unitsWithoutHistory;
        }
        entered = false;
        // One line per unit: number, MAC, firmware and the result; a red second line of the
        // status text goes after a semicolon.
        const QString result = QString(masked).replace(u'\n', QStringLiteral("; "));
        if (o_.json) {
            QJsonObject object{{"unit", row.unitNumber},
                               {"serial", row.serial},
                               {"mac", row.mac},
                               {"firmware", row.firmware},
                               {"ok", row.ok},
                               {"result", result},
                               {"time", row.time.toString(Qt::ISODate)}};
            if (manifest_)
                object.insert("listRow", row.listRow.isEmpty() ? QJsonValue() : QJsonValue(row.listRow));
            units.append(object);
        } else {
            QStringList fields{numberText(row.unitNumber), row.mac,
                               row.firmware.isEmpty() ? QStringLiteral("-") : row.firmware, result};
            if (!row.listRow.isEmpty())
                fields.append(row.listRow);
            Console::out(fields.join(u'\t') + u'\n');
        }
        reportFailure = writeReport(false);
        if (reportFailure)
            Console::err(*reportFailure);
    };

    constexpr int RetryMs = 1000;
    // Passes in a row that found a unit whose bridge would not open: then the doctor says why.
    constexpr int StuckPasses = 3;
    int stuck = 0;
    qsizetype rows = -1;
    while (!stop.requested() && !counted()) {
        if (station.batch().rows().size() != rows) {
            rows = station.batch().rows().size();
            Console::err(StationTexts::modeOn());
        }
        const bool again = station.RunPass(stationSession, recordUnit, unitEnded);
        if (stop.requested() || counted())
            break;
        stuck = again ? stuck + 1 : 0;
        if (stuck == StuckPasses && !o_.virtualUnit)
            Console::err(DiagnoseBridges().sentence);
        feed.wait(again ? RetryMs : feed.idleMs());
    }
    link_.Close();
    // A unit written but in no store holds a password nobody knows: it waits for the next save.
    if (const auto kept = database->keepUnsaved()) {
        Console::err(*kept);
        historyFailed = true;
    }
    // Stopped before the units it was given (--count, the list) were all there: the batch is not
    // done. Without either, a stop is how a station ends.
    const bool stoppedEarly = stop.requested() && !counted() && (o_.count > 0 || manifest_);
    if (stop.requested())
        Console::err(QCoreApplication::translate("StationCommand", "Станция остановлена"));
    if (const auto failure = writeReport(true))
        reportFailure = failure;
    const ProvisioningBatch &batch = station.batch();
    // A listed unit that never came leaves the batch short of what the list asked for.
    QStringList notCome;
    for (const ListedUnit &unit : batch.notConnected())
        notCome.append(numberText(unit.unitNumber));
    if (!notCome.isEmpty())
        Console::err(QCoreApplication::translate("StationCommand", "Не подключены устройства из списка: %1")
                         .arg(notCome.join(QStringLiteral(", "))));
    const int done = batch.doneCount() - unitsWithoutHistory;
    const int failed = batch.failedCount() + unitsWithoutHistory;
    const QString summary = StationTexts::summary(done, failed);
    const int code = failed > 0 || reportFailure || !notCome.isEmpty() || historyFailed || stoppedEarly
                         ? Exit::Failed
                         : Exit::Done;
    if (o_.json) {
        QJsonObject object{{"ok", code == Exit::Done},
                           {"exit", code},
                           {"done", done},
                           {"failed", failed},
                           {"summary", summary},
                           {"units", units},
                           {"database", MaskedUri(database->DatabasePath())}};
        object.insert("report", o_.report.isEmpty() ? QJsonValue() : QJsonValue(o_.report));
        if (manifest_)
            object.insert("notConnected", QJsonArray::fromStringList(notCome));
        if (reportFailure)
            object.insert("reportError", *reportFailure);
        Console::outJson(object);
    } else if (stop.outputGone()) {
        Console::err(summary);
    } else {
        Console::out(summary + u'\n');
    }
    return code;
}

} // namespace

int RunStation(const Options &options, Bench &bench) {
    return StationCommand(options, bench).run(*bench.feed(), *bench.stop());
}

void CheckStation(const Options &o, const QStringList &used, const ParseFailure &fail) {
    // The station takes every unit that comes, one after another.
    for (const QString &option : {QStringLiteral("--unit"), QStringLiteral("--serial")})
        if (used.contains(option))
            fail(QCoreApplication::translate("StationCommand", "Команда station не принимает параметр %1")
                     .arg(option));
    if (o.positional.isEmpty())
        fail(QCoreApplication::translate("StationCommand", "Команде station нужен файл настроек (профиль)"));
    if (o.database.isEmpty())
        fail(QCoreApplication::translate("StationCommand",
                                         "Команде station нужна база устройств: --database БАЗА.qvx"));
    if (o.unlistedProfile && o.manifest.isEmpty())
        fail(QCoreApplication::translate("StationCommand", "--unlisted - только с --manifest"));
    if ((o.failUnit || o.unplugUnit || o.wrongEchoUnit || o.firstUnit) && !o.virtualUnit)
        fail(QCoreApplication::translate(
            "StationCommand",
            "--fail-unit, --unplug-unit, --wrong-echo-unit и --first-unit - только с --virtual"));
}
