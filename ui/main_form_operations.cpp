// The window's handlers that talk to the unit. Each starts its operation on the worker thread
// (WindowOperations) and returns at once; what the operation leaves is taken over when it ends.

#include "config/read_settings.h"
#include "config/service_commands.h"
#include "config/verified_write.h"
#include "config/write_settings.h"
#include "device/detection.h"
#include "files/device_database.h"
#include "ui/hot_keys.h"
#include "ui/hot_plug_watcher.h"
#include "ui/main_form.h"
#include "ui/window_operations.h"
#include "ui_main_form.h"

#include <QCloseEvent>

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
    operations_->run(
        [read, hidden](OperationRunner::Context &context) {
            Session &session = context.session();
            if (hidden)
                ::Button2Click(session.status, [&] { return *read = Button1Click(session); });
            else
                *read = Button1Click(session);
        },
        // Any read of the unit that succeeds makes it writable, with the version it just reported.
        [this, read] {
            if (*read)
                operations_->setInputEnabled(ui_->Button5, true);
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
    RecordUnitCallback recordUnit = database_->recordUnitCallback();
    operations_->run([recordUnit](OperationRunner::Context &context) {
        Session &session = context.session();
        VerifiedWrite(session, context.recordOnOwner(recordUnit), session.record.flag(Field::VerifyBox));
    });
}

// The debug-log commands keep the save dialog's last name in the window between runs.
void TMainForm::FormKeyDown(HotKey key) {
    if (key == HotKey::None || operations_->isRunning())
        return;
    auto dialog = std::make_shared<Prompts::FileDialog>(service_->dlgSaveLog);
    operations_->run(
        [key, dialog](OperationRunner::Context &context) {
            ServiceCommands commands(context.session());
            commands.dlgSaveLog = *dialog;
            switch (key) {
            case HotKey::ClearLog:
                commands.ClearDebugLog();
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
        [this, dialog] { service_->dlgSaveLog = *dialog; });
}

// Closing while an operation runs: it is stopped at its next step (a write that has begun sending
// settings runs to its end), and the window closes once the link is closed. The settings file is
// then saved as always.
void TMainForm::closeEvent(QCloseEvent *event) {
    if (!operations_->isRunning()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    operations_->cancel();
    if (closeWhenDone_)
        return;
    closeWhenDone_ = true;
    connect(
        operations_.get(), &WindowOperations::ended, this, [this] { close(); }, Qt::QueuedConnection);
}
