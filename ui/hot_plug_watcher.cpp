#include "ui/hot_plug_watcher.h"

HotPlugWatcher::HotPlugWatcher(std::unique_ptr<HotPlugSource> source, int settleMs, QObject *parent)
    : QObject(parent), source_(std::move(source)) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, &HotPlugWatcher::devicesChanged);
    watching_ = source_ && source_->watch([this] { onActivated(); });
}

HotPlugWatcher::~HotPlugWatcher() = default;

void HotPlugWatcher::onActivated() {
    if (source_->drain() > 0)
        settle_.start(); // restarts: the signal waits for the last event of the burst
}

DetectionScheduler::DetectionScheduler(std::function<std::optional<bool>()> detect, int retryMs,
                                       QObject *parent)
    : QObject(parent), detect_(std::move(detect)) {
    retry_.setSingleShot(true);
    retry_.setInterval(retryMs);
    connect(&retry_, &QTimer::timeout, this, &DetectionScheduler::retry);
}

void DetectionScheduler::notice() {
    // A fresh notice from the system gives a unit that is still not ready a fresh set of retries.
    retries_ = 0;
    retry();
}

void DetectionScheduler::retry() {
    if (isHeld()) {
        pending_ = true;
        return;
    }
    run();
}

void DetectionScheduler::release() {
    if (--holds_ > 0 || !pending_)
        return;
    // Not from inside the operation's last moments: the held notice runs from the event loop once
    // the handler that held it has returned.
    QTimer::singleShot(0, this, [this] {
        if (pending_ && !isHeld())
            run();
    });
}

void DetectionScheduler::run() {
    pending_ = false;
    retry_.stop();
    std::optional<bool> again;
    {
        // Detection's own read must not start a second detection from a nested event loop.
        Hold hold(*this);
        again = detect_();
    }
    if (again)
        ended(*again);
}

void DetectionScheduler::ended(bool again) {
    if (!again) {
        retries_ = 0;
    } else if (retries_ < MaxRetries) {
        ++retries_;
        retry_.start();
    }
}
