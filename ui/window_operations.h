#pragma once

#include "config/operation_runner.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class DetectionScheduler;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The window's side of the operations on the unit: starts them on the worker thread and, while one
// runs, shows a thin progress bar with an "Отмена" button beside the status line and a busy cursor
// over the window, locks every input and holds device detection back. All of it ends, in every way
// an operation can end, before its done handler runs.
class WindowOperations : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QWidget *window = nullptr;
        // Where the progress bar and the cancel button go: the status line's bottom strip.
        QLabel *statusLine = nullptr;
        // Disabled while an operation runs; their children follow them.
        QList<QWidget *> inputs;
        DetectionScheduler *scheduler = nullptr;
        // Runs a handler, showing an error that escapes it in the standard error box.
        std::function<void(const std::function<void()> &)> guarded;
    };

    WindowOperations(ConfigRecord &record, DeviceLink &link, CommandInfo &status, Prompts &prompts,
                     Parts parts, QObject *parent = nullptr);
    ~WindowOperations() override;

    // Starts work on the worker thread; done runs on the window's thread once the record holds the
    // operation's values (guarded, like a handler). False while another operation runs.
    // Refused too until setReady(): nothing talks to the unit before the settings are loaded.
    bool run(OperationRunner::Work work, std::function<void()> done = {});
    void setReady() { ready_ = true; }
    bool isRunning() const { return runner_.isRunning(); }
    // Escape and the cancel button.
    bool cancel() { return runner_.cancel(); }
    // For closing: stops what may be stopped, waits for the rest. The window is on its way out: its
    // inputs are not given back and no progress is shown meanwhile.
    void finish() {
        closing_ = true;
        runner_.finish();
    }

    // Enables or disables one of the locked inputs for the time after the operation: while one runs
    // the input stays locked and takes this state when it ends.
    void setInputEnabled(QWidget *input, bool enabled);

    OperationRunner &runner() { return runner_; }
    QProgressBar *progressBar() const { return bar_; }
    QPushButton *cancelButton() const { return cancel_; }

signals:
    // After the done handler of an operation ran and the inputs are unlocked.
    void ended();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lock();
    void unlock();
    void showProgress(int done, int planned);

    OperationRunner runner_;
    Parts parts_;
    QProgressBar *bar_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPointer<QWidget> focus_; // given back when the inputs unlock
    // Each locked input's own state, taken when the lock began; set again when it ends.
    QHash<QWidget *, bool> unlockedState_;
    struct HoldDetection;
    std::unique_ptr<HoldDetection> hold_;
    bool ready_ = false;
    bool closing_ = false;
};
