// The window's handlers that talk to the unit. Each starts its operation on the worker thread
// (WindowOperations) and returns at once; what the operation leaves is taken over when it ends.

#include "config/read_settings.h"
#include "config/service_commands.h"
#include "config/verified_write.h"
#include "config/write_settings.h"
#include "device/detection.h"
#include "registry/device_database.h"
#include "station/batch.h"
#include "ui/hot_keys.h"
#include "ui/hot_plug_watcher.h"
#include "ui/main_form.h"
#include "ui/window_operations.h"
#include "ui_main_form.h"

#include <QCloseEvent>
#include <utility>

std::optional<QString> UnreadSettings(ReadOutcome outcome, ReadExtent extent, const CommandInfo &status,
                                      const ConfigRecord &record) {
    if (outcome == ReadOutcome::Read)
        return extent == ReadExtent::Partial
                   ? std::optional<QString>(status.note().isEmpty() ? status.text() : status.note())
                   : std::nullopt;
    // A read that ended early left the values it had read so far beside the window's own; one that
    // did not learn the version changed no setting, and the write refuses without a version anyway.
    if (outcome == ReadOutcome::LinkNotOpened || record.FirmwareVersion() == 0)
        return std::nullopt;
    return status.text();
}

void TMainForm::recordHistory(const QString &operation, bool ok, const QString &status, bool withSettings) {
    const QString text = status.isNull() ? commandInfo_.wholeText() : status;
    // A history that cannot be written is told below the operation's own text, which stays; a note
    // the operation left (the database's own failure, most often the same cause) is not replaced.
    // The rows wait for the next append, so none is lost.
    if (const auto failure = database_->recordOperation(operation, ok, text, withSettings);
        failure && commandInfo_.note().isEmpty())
        commandInfo_.showNote(*failure);
}

std::optional<bool> TMainForm::runDetection() {
    auto again = std::make_shared<bool>(false);
    const unsigned openFailures = link_.openFailures();
    const bool started = operations_->run(
        [this, again](OperationRunner::Context &context) {
            detectionContext_ = &context;
            struct Forget {
                OperationRunner::Context *&context;
                ~Forget() { context = nullptr; }
            } forget{detectionContext_};
            *again = detection_->DetectDevice();
        },
        [this, again, openFailures] {
            if (const std::optional<bool> read = std::exchange(detectedRead_, std::nullopt))
                recordHistory(HistoryOperation::Read, *read);
            if (auto unread = std::exchange(detectedUnread_, std::nullopt))
                unreadSettings_ = std::move(*unread);
            // A unit that is attached but cannot even be listed leaves no text of its own; a
            // refused open is diagnosed with the read's red text.
            if (*again && doctor_ && link_.openFailures() == openFailures) {
                const Diagnosis diagnosis = doctor_();
                if (diagnosis.finding != Finding::Opens) // a bridge that opens now was only not ready yet
                    showDiagnosis(diagnosis);
            }
            // The scheduler tries again a little later when a unit could not be handled yet.
            scheduler_->ended(*again);
        });
    if (!started)
        return true; // cannot happen while the scheduler is held; try again later all the same
    return std::nullopt;
}

void TMainForm::onWindow(const std::function<void()> &change) {
    if (detectionContext_)
        detectionContext_->onOwner(change);
    else
        change();
}

void TMainForm::startRead(bool hidden) {
    auto read = std::make_shared<bool>(false);
    auto unread = std::make_shared<std::optional<std::optional<QString>>>();
    operations_->run(
        [read, unread, hidden](OperationRunner::Context &context) {
            Session &session = context.session();
            const auto readUnit = [&] {
                ReadExtent extent = ReadExtent::Whole;
                const ReadOutcome outcome = ReadSettings(session, &extent);
                if (outcome != ReadOutcome::LinkNotOpened)
                    *unread = UnreadSettings(outcome, extent, session.status, session.record);
                return *read = outcome == ReadOutcome::Read;
            };
            if (hidden)
                ::Button2Click(session.status, readUnit);
            else
                readUnit();
        },
        // Any read of the unit that succeeds makes it writable, with the version it just reported.
        [this, read, unread] {
            if (*unread)
                unreadSettings_ = **unread;
            if (*read)
                operations_->setInputEnabled(ui_->Button5, true);
            recordHistory(HistoryOperation::Read, *read && commandInfo_.note().isEmpty());
        });
}

void TMainForm::Button1Click_s() {
    startRead(false);
}

void TMainForm::Button2Click() {
    startRead(true);
}

// The database is the window's: the unit is entered into it on the window's thread, from the
// fields as the write left them, while the write waits (its save dialog may open there).
void TMainForm::Button5Click() {
    // Which way the settings go (text commands or the parameter block) is the unit's firmware's
    // choice: a unit that never told its version is not guessed at.
    if (record_.FirmwareVersion() == 0) {
        commandInfo_.show(WriteTexts::firmwareUnknown(), CommandInfo::Colour::Red);
        return;
    }
    // The window holds the unit's values only where the read got them; the rest are the window's
    // own, which the write would put into the unit in their place.
    if (unreadSettings_ &&
        prompts_->message(windowTitle(), WriteTexts::partialRead(*unreadSettings_), Prompts::Icon::Warning,
                          Prompts::Buttons::YesNoDefaultNo) != Prompts::Answer::Yes)
        return;
    // Without a database the save dialog opens over the write's last step text: the status line
    // says first what the dialog is for.
    RecordUnitCallback recordUnit = [this, save = database_->recordUnitCallback()] {
        if (database_->DatabasePath().isEmpty())
            commandInfo_.show(
                tr("Выберите файл базы устройств для устройства %1").arg(record_.text(Field::SerNum)),
                CommandInfo::Colour::Black);
        return save();
    };
    auto check = std::make_shared<WriteCheck>();
    auto verified = std::make_shared<bool>(false);
    operations_->run(
        [recordUnit, check, verified](OperationRunner::Context &context) {
            Session &session = context.session();
            *verified = session.record.flag(Field::VerifyBox);
            *check = VerifiedWrite(session, context.recordOnOwner(recordUnit), *verified);
        },
        // The unit's entry went with its "write" row; a write that failed, and the check, add theirs.
        [this, check, verified] {
            writeCheckStopped_ = check->outcome == WriteCheck::Outcome::CheckStopped;
            // The unit now holds the window's settings, whatever the read had missed.
            if (check->outcome != WriteCheck::Outcome::NotWritten)
                unreadSettings_.reset();
            // A unit that was not proved to hold the settings is in the database all the same: the
            // engineer is told, as the station's row tells it, and what the entry holds.
            if (check->recorded && !check->ok()) {
                const QString entered =
                    check->recordedAsHeld ? VerifyTexts::recordedAsHeld() : StationTexts::recordedAnyway();
                const QString own = commandInfo_.state().note;
                commandInfo_.showNote(own.isEmpty() ? entered : own + QLatin1Char('\n') + entered);
            }
            if (check->outcome == WriteCheck::Outcome::NotWritten)
                recordHistory(HistoryOperation::Write, false, QString(), true);
            else if (*verified)
                recordHistory(HistoryOperation::Verify, check->ok());
        });
}

// The debug-log commands keep the save dialog's last name in the window between runs.
void TMainForm::FormKeyDown(HotKey key) {
    if (key == HotKey::None || operations_->isRunning())
        return;
    auto dialog = std::make_shared<Prompts::FileDialog>(service_->dlgSaveLog);
    auto cleared = std::make_shared<std::optional<ClearOutcome>>();
    operations_->run(
        [key, dialog, cleared](OperationRunner::Context &context) {
            ServiceCommands commands(context.session());
            commands.dlgSaveLog = *dialog;
            switch (key) {
            case HotKey::ClearLog:
                *cleared = commands.ClearDebugLog();
                break;
            case HotKey::ReadLog:
                commands.ReadDebugLog(false);
                break;
            case HotKey::ReadFullLog:
                commands.ReadDebugLog(true);
                break;
            case HotKey::None:
                break;
            }
            *dialog = commands.dlgSaveLog;
        },
        [this, dialog, cleared] {
            service_->dlgSaveLog = *dialog;
            // A clearing that was declined, or found no unit, did nothing to a unit.
            using Outcome = ClearOutcome;
            if (*cleared == Outcome::Cleared || *cleared == Outcome::Failed)
                recordHistory(HistoryOperation::ClearLog, *cleared == Outcome::Cleared,
                              *cleared == Outcome::Cleared ? ServiceTexts::cleared()
                                                           : ServiceTexts::clearFailed());
        });
}

// Closing while an operation runs: a read or a log copy is stopped at its next step and the window
// closes once the link is closed. A write that has begun sending settings runs to its end, and its
// check is not stopped by the close: the status line says the window waits, Escape or "Отмена"
// ends the check early. A write or check that then fails keeps the window open with its red text,
// which the engineer would otherwise never see. The settings file is saved as always.
void TMainForm::closeEvent(QCloseEvent *event) {
    if (!operations_->isRunning()) {
        commandInfo_.setStandingNote(QString());
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    stationStopping_ = true;
    OperationRunner &runner = operations_->runner();
    if (!runner.checking() && runner.cancel()) {
        closeWaitsForWrite_ = false;
    } else if (!runner.cancelRequested()) {
        closeWaitsForWrite_ = true;
        commandInfo_.setStandingNote(
            runner.checking() ? tr("Окно закроется после проверки записанного (Esc - остановить проверку)")
                              : tr("Окно закроется, когда запись и её проверка закончатся"));
    }
    if (closeWhenDone_)
        return;
    closeWhenDone_ = true;
    connect(
        operations_.get(), &WindowOperations::ended, this,
        [this] {
            closeWhenDone_ = false;
            stationStopping_ = false;
            commandInfo_.setStandingNote(QString());
            const bool failed = commandInfo_.isRed() && !writeCheckStopped_;
            if (closeWaitsForWrite_ && failed) {
                closeWaitsForWrite_ = false;
                return;
            }
            closeWaitsForWrite_ = false;
            close();
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}
