#pragma once

#include "config/session.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Runs the operations on the unit (the read, the write, the debug-log commands, detection with its
// read) on one worker thread, which owns the link while an operation runs, so the caller's thread
// (the window's) never waits on the device.
//
// How the results stay exactly those of the same operation called directly: the operation works on
// its own copy of the record and its own status line. The copy is taken when the operation starts;
// every change of the operation's status line is shown on the caller's, in order; the prompts are
// asked on the caller's thread while the operation waits for the answer; and the caller's record
// takes the copy's values, as they are, when the operation ends. While it runs nothing else touches
// the copy, and the operation does not touch the caller's record (the caller locks its inputs), so
// every rule ran once, on the copy, in the operation's order. Where an operation needs the caller's
// side in its middle (the device database after a write, detection's panels), onOwner() hands the
// values over and back around it, strictly in turn: the operation waits meanwhile.
//
// Exceptions thrown by an operation (a text that is not a whole number) end it like a direct call
// would, with the link closed; the copy's values are handed back all the same and the exception is
// given to the caller's done callback.
class OperationRunner : public QObject {
    Q_OBJECT
public:
    // What an operation gets on the worker thread.
    class Context {
    public:
        // The copy of the record, the link, the operation's status line, the prompts (asked on the
        // caller's thread) and the step reports.
        Session &session() { return session_; }
        // Runs fn on the caller's thread while the operation waits. The caller's record takes the
        // copy's values before, and the copy takes the caller's values and status line after, so
        // fn sees and may change the record as if the operation ran on the caller's thread. An
        // exception thrown by fn is thrown here.
        void onOwner(const std::function<void()> &fn);
        // The write's database callback, run through onOwner(): the caller's device database is
        // entered from the caller's record, on the caller's thread.
        RecordUnitCallback recordOnOwner(RecordUnitCallback callback) {
            return [this, callback = std::move(callback)]() -> std::optional<QString> {
                std::optional<QString> failure;
                onOwner([&] { failure = callback(); });
                return failure;
            };
        }

    private:
        friend class OperationRunner;
        Context(OperationRunner &runner, Session session) : runner_(runner), session_(session) {}
        OperationRunner &runner_;
        Session session_;
    };

    using Work = std::function<void(Context &)>;
    // Runs on the caller's thread once the record holds the operation's values; error is what the
    // operation threw, or null.
    using Done = std::function<void(std::exception_ptr error)>;

    // Everything lives on the caller's thread and is used there, except the link, which belongs to
    // the worker while an operation runs.
    OperationRunner(ConfigRecord &record, DeviceLink &link, CommandInfo &status, Prompts &prompts,
                    QObject *parent = nullptr);
    // Waits for the running operation (see finish()) and ends the worker thread.
    ~OperationRunner() override;

    // Starts an operation; false, with nothing started, while another one runs.
    bool start(Work work, Done done = {});
    bool isRunning() const { return running_; }

    // Asks the running operation to stop after its current step. Refused (false) when none runs
    // or when a write has begun to send settings.
    bool cancel();
    bool canCancel() const { return running_ && !committed_ && !cancelRequested_; }
    bool cancelRequested() const { return cancelRequested_; }
    // Whether the running write has sent its settings and is proving them by a read-back: a stop
    // now ends the check only.
    bool checking() const { return running_ && checking_; }

    // Stops the running operation where it may be stopped and waits until it has ended, answering
    // its prompts and hand-overs meanwhile (the caller's input events wait). For closing.
    void finish();

    // The running operation's steps: done of planned (0 planned while it has not said).
    int stepsDone() const { return done_; }
    int stepsPlanned() const { return planned_; }

signals:
    void started();
    void progressChanged(int done, int planned);
    // Whether cancel() would be accepted now.
    void cancellableChanged(bool cancellable);
    // After the record took the operation's values and the done callback ran.
    void finished();

private:
    class Steps;
    class OwnerPrompts;

    // On the caller's thread, waiting; exceptions are carried over.
    void runOnOwner(const std::function<void()> &fn);
    void post(std::function<void()> fn);
    // Each operation, and each unit a station pass takes, starts with nothing done or asked.
    void resetProgress();
    void forwardStatus();
    void workerLoop();
    void ended(std::exception_ptr error);

    ConfigRecord &record_;
    DeviceLink &link_;
    CommandInfo &status_;
    Prompts &prompts_;

    // The running operation's own pieces; created and destroyed on the caller's thread.
    std::unique_ptr<ConfigRecord> copy_;
    std::unique_ptr<CommandInfo> statusCopy_;
    std::unique_ptr<Steps> steps_;
    std::unique_ptr<OwnerPrompts> ownerPrompts_;
    Done done_callback_;
    bool mirroring_ = false; // the copy's status line is being brought in line: not forwarded

    bool running_ = false;
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> committed_{false};
    std::atomic<bool> checking_{false};
    std::atomic<int> done_{0};
    std::atomic<int> planned_{0};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool quit_ = false;
    std::thread thread_;
};
