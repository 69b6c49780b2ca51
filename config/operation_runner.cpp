/*
 * Runs one operation at a time on a worker thread, against a private copy of the record and status
 * line. start() makes the copies and hands over a job. Status and progress come back as queued
 * calls, while prompts and hand-overs block the worker until the caller's thread has answered. The
 * job's last act is to post ended(), which copies the values back, frees the pieces and calls the
 * callback. The caller's thread must therefore keep processing events while an operation runs.
 */
#include "config/operation_runner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

// The step reports of the running operation, made on the worker thread and shown on the caller's.
class OperationRunner::Steps final : public OperationSteps {
public:
    explicit Steps(OperationRunner &runner) : runner_(runner) {}

    void plan(int steps) override {
        runner_.planned_ = steps;
        report();
    }
    bool stepDone() override {
        ++runner_.done_;
        report();
        // After the commit a stop no longer counts, even one accepted just before it, so a write
        // is not left half sent.
        return runner_.committed_ || !runner_.cancelRequested_;
    }
    void committed() override {
        // exchange() lets only the first of repeated calls post the signal.
        if (runner_.committed_.exchange(true))
            return;
        OperationRunner *runner = &runner_;
        runner_.post([runner] { emit runner->cancellableChanged(false); });
    }
    void released() override {
        runner_.checking_ = true;
        if (!runner_.committed_.exchange(false))
            return;
        OperationRunner *runner = &runner_;
        // canCancel() is evaluated when the call runs on the caller's thread, so a stop asked for
        // meanwhile is taken into account.
        runner_.post([runner] { emit runner->cancellableChanged(runner->canCancel()); });
    }
    void begin() override {
        runner_.resetProgress();
        report();
        OperationRunner *runner = &runner_;
        runner_.post([runner] { emit runner->cancellableChanged(runner->canCancel()); });
    }

private:
    void report() {
        // The counts are captured now, so each queued signal carries the numbers of its own step
        // and not later ones.
        const int done = runner_.done_;
        const int planned = runner_.planned_;
        OperationRunner *runner = &runner_;
        runner_.post([runner, done, planned] { emit runner->progressChanged(done, planned); });
    }

    OperationRunner &runner_;
};

// The caller's prompts, asked on the caller's thread while the operation waits for the answer.
class OperationRunner::OwnerPrompts final : public Prompts {
public:
    explicit OwnerPrompts(OperationRunner &runner) : runner_(runner) {}

    Answer message(const QString &caption, const QString &text, Icon icon, Buttons buttons) override {
        Answer answer = Answer::Ok;
        runner_.runOnOwner([&] { answer = runner_.prompts_.message(caption, text, icon, buttons); });
        return answer;
    }
    std::optional<QString> openFile(const FileDialog &dialog) override {
        std::optional<QString> path;
        runner_.runOnOwner([&] { path = runner_.prompts_.openFile(dialog); });
        return path;
    }
    std::optional<QString> saveFile(const FileDialog &dialog) override {
        std::optional<QString> path;
        runner_.runOnOwner([&] { path = runner_.prompts_.saveFile(dialog); });
        return path;
    }

private:
    OperationRunner &runner_;
};

void OperationRunner::Context::onOwner(const std::function<void()> &fn) {
    OperationRunner &runner = runner_;
    runner.runOnOwner([&runner, &fn] {
        runner.record_.copyValuesFrom(*runner.copy_);
        // Whatever fn does, the copy goes on from the caller's values and status line.
        struct TakeBack {
            OperationRunner &runner;
            // Done in a destructor so that it also happens when fn throws.
            ~TakeBack() {
                runner.copy_->copyValuesFrom(runner.record_);
                // Without this flag setState() would fire forwardStatus() and post the caller's
                // own state back to it. A plain bool is enough, because the worker is blocked
                // meanwhile.
                runner.mirroring_ = true;
                runner.statusCopy_->setState(runner.status_.state());
                runner.mirroring_ = false;
            }
        } takeBack{runner};
        fn();
    });
}

OperationRunner::OperationRunner(ConfigRecord &record, DeviceLink &link, CommandInfo &status,
                                 Prompts &prompts, QObject *parent)
    : QObject(parent), record_(record), link_(link), status_(status), prompts_(prompts) {
    thread_ = std::thread([this] { workerLoop(); });
}

OperationRunner::~OperationRunner() {
    // Must come before the join: the worker may be blocked waiting for this thread to answer, and
    // joining then would never return.
    finish();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void OperationRunner::workerLoop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || job_; });
            // A job already handed over is still run before the thread ends.
            if (quit_ && !job_)
                return;
            job = std::move(job_);
            // A moved-from std::function may still test as set, which would wake the loop again
            // for the same job.
            job_ = nullptr;
        }
        job();
    }
}

bool OperationRunner::start(Work work, Done done) {
    if (running_)
        return false;
    running_ = true;
    resetProgress();
    done_callback_ = std::move(done);

    copy_ = std::make_unique<ConfigRecord>();
    copy_->copyValuesFrom(record_);
    statusCopy_ = std::make_unique<CommandInfo>();
    statusCopy_->setState(status_.state());
    // Emitted on the worker thread; the functor runs there and posts the line to the caller.
    connect(
        statusCopy_.get(), &CommandInfo::changed, statusCopy_.get(), [this] { forwardStatus(); },
        Qt::DirectConnection);
    steps_ = std::make_unique<Steps>(*this);
    ownerPrompts_ = std::make_unique<OwnerPrompts>(*this);

    // Emitted before the job is handed over, so these signals precede whatever the operation
    // reports.
    emit started();
    emit progressChanged(0, 0);
    emit cancellableChanged(true);

    // std::function needs a copyable job, hence the shared pointer; the private constructor rules
    // out make_shared.
    auto context = std::shared_ptr<Context>(
        new Context(*this, Session{*copy_, link_, *statusCopy_, *ownerPrompts_, steps_.get()}));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = [this, context, work = std::move(work)] {
            std::exception_ptr error;
            try {
                work(*context);
            } catch (...) {
                error = std::current_exception();
            }
            // Every operation closes the link itself; this only makes sure of it.
            link_.Close();
            // Queued behind the operation's earlier posts, so its last status and progress are
            // shown before it ends.
            post([this, error] { ended(error); });
        };
    }
    wake_.notify_all();
    return true;
}

void OperationRunner::ended(std::exception_ptr error) {
    record_.copyValuesFrom(*copy_);
    running_ = false;
    emit cancellableChanged(false);
    // The callback is moved out, and the pieces are freed before it runs, so that it may itself
    // start the next operation.
    Done done = std::move(done_callback_);
    done_callback_ = nullptr;
    // Nothing of the operation runs any more; its pieces go.
    statusCopy_.reset();
    steps_.reset();
    ownerPrompts_.reset();
    copy_.reset();
    if (done)
        done(error);
    emit finished();
}

bool OperationRunner::cancel() {
    if (!canCancel())
        return false;
    cancelRequested_ = true;
    emit cancellableChanged(false);
    return true;
}

void OperationRunner::finish() {
    if (!running_)
        return;
    cancel();
    QEventLoop loop;
    connect(this, &OperationRunner::finished, &loop, &QEventLoop::quit);
    // Slots of the signal cancel() emits may process events and let the operation end; finished()
    // would then be past and the loop would never quit.
    if (running_)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void OperationRunner::resetProgress() {
    cancelRequested_ = false;
    committed_ = false;
    checking_ = false;
    done_ = 0;
    planned_ = 0;
}

void OperationRunner::post(std::function<void()> fn) {
    // Queued even when called on the runner's own thread, which keeps all posts in order.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void OperationRunner::runOnOwner(const std::function<void()> &fn) {
    // A blocking queued call to the current thread would deadlock.
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    // An exception must not travel through Qt's event loop, so it is caught there and rethrown on
    // the waiting thread. Capturing by reference is sound because this frame waits for the call.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        this,
        [&] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

void OperationRunner::forwardStatus() {
    if (mirroring_)
        return;
    post([this, state = statusCopy_->state()] { status_.setState(state); });
}
