/*
 * Wraps the runner's operations in a window lock, one at a time. run() locks the inputs and hands
 * the work over; when it ends, the completion handler unlocks, passes the error or the done
 * handler through parts_.guarded, releases detection and emits ended(). While the lock lasts,
 * unlockedState_ holds what each input returns to, and an application-wide event filter turns
 * Escape into a cancel.
 */
#include "ui/window_operations.h"

#include "ui/hot_plug_watcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace {

// The strip under the status line, left of the maker's link: a thin bar and a small button.
constexpr int BarWidth = 160;
constexpr int BarHeight = 6;
constexpr int ButtonWidth = 66;
constexpr int ButtonHeight = 16;
constexpr int ButtonFontPixels = 11;

} // namespace

struct WindowOperations::HoldDetection {
    explicit HoldDetection(DetectionScheduler &scheduler) : hold(scheduler) {}
    DetectionScheduler::Hold hold;
};

WindowOperations::WindowOperations(ConfigRecord &record, DeviceLink &link, CommandInfo &status,
                                   Prompts &prompts, Parts parts, QObject *parent)
    : QObject(parent), runner_(record, link, status, prompts), parts_(std::move(parts)) {
    QWidget *window = parts_.window;
    const QRect line = parts_.statusLine ? parts_.statusLine->geometry() : QRect(8, 512, 345, 49);
    // With the fallback rectangle the bottom is 560, so the strip starts at 558, the bar at 563
    // (centred on the 16 px button) and the button at x = 174.
    const int stripTop = line.bottom() - 2;

    bar_ = new QProgressBar(window);
    bar_->setObjectName(QStringLiteral("OperationProgress"));
    bar_->setTextVisible(false);
    bar_->setGeometry(line.left(), stripTop + (ButtonHeight - BarHeight) / 2, BarWidth, BarHeight);
    bar_->hide();

    cancel_ = new QPushButton(tr("Отмена"), window);
    cancel_->setObjectName(QStringLiteral("CancelOperation"));
    QFont font = cancel_->font();
    font.setPixelSize(ButtonFontPixels);
    cancel_->setFont(font);
    cancel_->setGeometry(line.left() + BarWidth + 6, stripTop, ButtonWidth, ButtonHeight);
    cancel_->setCursor(Qt::ArrowCursor);
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->setToolTip(QStringLiteral("Esc"));
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });

    connect(&runner_, &OperationRunner::progressChanged, this, &WindowOperations::showProgress);
    connect(&runner_, &OperationRunner::cancellableChanged, cancel_, &QPushButton::setEnabled);
}

WindowOperations::~WindowOperations() {
    // Finished first, while the members that the completion handler uses still exist.
    runner_.finish();
    qApp->removeEventFilter(this);
}

bool WindowOperations::run(OperationRunner::Work work, std::function<void()> done) {
    if (runner_.isRunning() || !ready_)
        return false;
    // Locked before the start, so the completion handler always has a recorded state to give back.
    lock();
    const bool started =
        runner_.start(std::move(work), [this, done = std::move(done)](std::exception_ptr error) {
            if (closing_)
                qApp->removeEventFilter(this);
            else
                unlock();
            parts_.guarded([&] {
                // Rethrown inside guarded, so a failed operation is reported like an error thrown
                // by done, and done itself is skipped.
                if (error)
                    std::rethrow_exception(error);
                if (done)
                    done();
            });
            // Detection held back meanwhile runs from the event loop, after this handler.
            hold_.reset();
            emit ended();
        });
    if (!started)
        unlock();
    return started;
}

void WindowOperations::lock() {
    if (parts_.scheduler)
        hold_ = std::make_unique<HoldDetection>(*parts_.scheduler);
    // Taken before the inputs are disabled, because Qt moves the focus away from a widget that
    // becomes disabled.
    QWidget *focused = QApplication::focusWidget();
    focus_ = focused && parts_.window->isAncestorOf(focused) ? focused : nullptr;
    unlockedState_.clear();
    for (QWidget *input : parts_.inputs) {
        // The attribute tells whether the input itself was disabled; isEnabled() would also be
        // false under a disabled parent. It has to be read before setEnabled(false), which sets
        // it.
        unlockedState_.insert(input, !input->testAttribute(Qt::WA_ForceDisabled));
        input->setEnabled(false);
    }
    // An earlier operation may have left the button disabled through cancellableChanged.
    cancel_->setEnabled(true);
    // Escape stops the operation; the window sees keys before its controls do.
    qApp->installEventFilter(this);
}

void WindowOperations::unlock() {
    qApp->removeEventFilter(this);
    for (QWidget *input : parts_.inputs)
        input->setEnabled(unlockedState_.value(input, true));
    // Emptied because setInputEnabled() takes an entry here to mean that the input is still
    // locked.
    unlockedState_.clear();
    parts_.window->unsetCursor();
    bar_->hide();
    cancel_->hide();
    // Only after the inputs are enabled again; focus_ is null if the widget was deleted meanwhile.
    if (focus_ && focus_->isEnabled())
        focus_->setFocus();
    focus_ = nullptr;
}

// An input set to false during an operation therefore stays disabled when unlock() runs.
void WindowOperations::setInputEnabled(QWidget *input, bool enabled) {
    if (unlockedState_.contains(input))
        unlockedState_[input] = enabled;
    else
        input->setEnabled(enabled);
}

void WindowOperations::showProgress(int done, int planned) {
    // Only operations that go through steps show them; a detection that finds nothing new does not.
    if (planned <= 0 || !runner_.isRunning() || closing_)
        return;
    bar_->setRange(0, planned);
    // Capped because a progress bar ignores a value outside its range: 7 of 5 shows as 5.
    bar_->setValue(std::min(done, planned));
    bar_->show();
    cancel_->show();
    // The busy cursor comes with the progress: a detection that finds nothing new passes without
    // it, and the cursor theme is not read for it at start.
    if (parts_.window->cursor().shape() != Qt::BusyCursor)
        parts_.window->setCursor(Qt::BusyCursor);
}

// The filter sees the events of the whole application, so it takes Escape only for this window's
// widgets and leaves it to an open modal dialog. The key is consumed whether or not cancel()
// succeeds.
bool WindowOperations::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        !QApplication::activeModalWidget()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == parts_.window || parts_.window->isAncestorOf(widget))) {
            cancel();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
