#include "cli/station_feed.h"

#include "device/hot_plug_source.h"

#include <QElapsedTimer>
#include <atomic>
#include <windows.h>

// The console's Ctrl+C, Ctrl+Break and its window closed (or the user logging off) stop the
// station between units, as the signals do elsewhere. The console calls its handler on a thread
// of its own; the station takes the stop from an event it can wait on.

namespace {

std::atomic<bool> stopAsked{false};
HANDLE stopEvent = nullptr;
// Set once the station has put its report and the database away: a closed console ends the
// process as soon as its handler returns, so the handler waits for it.
HANDLE finishedEvent = nullptr;

// Windows gives a closing console about five seconds before it ends the process.
constexpr DWORD CloseGraceMs = 4500;

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        stopAsked = true;
        SetEvent(stopEvent);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        stopAsked = true;
        SetEvent(stopEvent);
        WaitForSingleObject(finishedEvent, CloseGraceMs);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

StopSignals::StopSignals() {
    stopAsked = false;
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    finishedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stopEvent || !finishedEvent || !SetConsoleCtrlHandler(onConsoleEvent, TRUE))
        return;
    blocked_ = true;
}

StopSignals::~StopSignals() {
    if (blocked_)
        SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    // A handler still waiting on a closed console lets the process end now.
    if (finishedEvent)
        SetEvent(finishedEvent);
}

bool StopSignals::requested() {
    if (stopAsked)
        requested_ = true;
    return requested_;
}

bool WaitReadable(int, StopSignals &stop, int ms) {
    // No descriptor to wait on here: only the stop ends the wait early.
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (stop.requested())
            return false;
        const qint64 left = ms - timer.elapsed();
        if (left <= 0)
            return false;
        if (stopEvent)
            WaitForSingleObject(stopEvent, static_cast<DWORD>(left));
        else
            Sleep(static_cast<DWORD>(left));
    }
}

// No device notices reach a program without a window: the bus is listed every second.
UsbFeed::UsbFeed(StopSignals &stop) : stop_(stop) {}

UsbFeed::~UsbFeed() = default;

int UsbFeed::idleMs() const {
    return 1000;
}

void UsbFeed::wait(int ms) {
    WaitReadable(-1, stop_, ms);
}
