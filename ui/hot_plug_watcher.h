#pragma once

#include "device/hot_plug_source.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

// Turns a source's events into one signal per burst. The system announces a USB device before it
// can be opened, and one plug-in brings several events; the signal comes once no event has arrived
// for the settling time.
class HotPlugWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int SettleMs = 500;

    explicit HotPlugWatcher(std::unique_ptr<HotPlugSource> source, int settleMs = SettleMs,
                            QObject *parent = nullptr);
    ~HotPlugWatcher() override;

    bool isWatching() const { return watching_; }

signals:
    void devicesChanged();

private:
    void onActivated();

    std::unique_ptr<HotPlugSource> source_;
    bool watching_ = false;
    QTimer settle_;
};

// Runs device detection for every notice, but never inside another operation: while the window
// is being shown (its settings may still be loading behind a dialog) or an operation runs (the
// write's save dialog, the debug-log dialogs with the link open), notices are held back and
// detection runs once after the last hold ends. When detection reports a unit it could not handle
// yet, it is run again a little later, a few times at most.
class DetectionScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr int RetryMs = 1000;
    static constexpr int MaxRetries = 5;

    // detect runs DetectDevice and returns true when it wants to be run again shortly, or nothing
    // when detection goes on elsewhere (on the operations' worker thread) and reports through
    // ended() once it is done; the caller holds the scheduler until then.
    explicit DetectionScheduler(std::function<std::optional<bool>()> detect, int retryMs = RetryMs,
                                QObject *parent = nullptr);

    // Holds detection back for as long as it lives; holds nest.
    class Hold {
    public:
        explicit Hold(DetectionScheduler &scheduler) : scheduler_(scheduler) { ++scheduler_.holds_; }
        ~Hold() { scheduler_.release(); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        DetectionScheduler &scheduler_;
    };

    bool isHeld() const { return holds_ > 0; }
    bool isPending() const { return pending_; }
    int retriesLeft() const { return MaxRetries - retries_; }

    // Detection that went on elsewhere has ended; again as detect would have returned it.
    void ended(bool again);

public slots:
    // A device-change notice: detection now, or once the operation under way has ended.
    void notice();

private:
    void release();
    void retry();
    void run();

    std::function<std::optional<bool>()> detect_;
    QTimer retry_;
    int holds_ = 0;
    bool pending_ = false;
    int retries_ = 0;
};
