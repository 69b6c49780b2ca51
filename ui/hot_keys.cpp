/*
 * Recognises the service key combinations and runs their command before the focused control gets
 * the key. HotKeyFilter picks out key presses for its window, KeyPress::from copies what the
 * platform reported, and hotKeyFor compares that with the Keys table. A match goes to the run
 * callback, and any other event passes on.
 */
#include "ui/hot_keys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

struct PhysicalKey {
    HotKey hotKey;
    int latin;           // Qt key under a Latin layout; also the Windows virtual key
    int cyrillic;        // Qt key under the Russian (ЙЦУКЕН) layout: the capital letter's code
    quint32 xkbCode;     // X11 / Wayland key code (evdev code + 8)
    quint32 windowsScan; // PC set 1 scan code
};

// The two native columns agree: for L, 46 - 8 = 38 = 0x26.
constexpr PhysicalKey Keys[] = {
    {HotKey::ClearLog, Qt::Key_L, 0x0414 /* Д */, 46, 0x26},
    {HotKey::ReadLog, Qt::Key_R, 0x041A /* К */, 27, 0x13},
    {HotKey::ReadFullLog, Qt::Key_F, 0x0410 /* А */, 41, 0x21},
};

bool reportsXkbCodes(const QString &platform) {
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

} // namespace

KeyPress KeyPress::from(const QKeyEvent &event) {
    return {event.key(), event.modifiers(), event.nativeScanCode(), event.nativeVirtualKey(),
            QGuiApplication::platformName()};
}

HotKey hotKeyFor(const KeyPress &press) {
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::AltModifier;
    // Both modifiers must be down; further ones, such as Shift, do not prevent a match.
    if ((press.modifiers & both) != both)
        return HotKey::None;
    const bool windows = press.platform == QLatin1String("windows");
    const bool xkb = reportsXkbCodes(press.platform);
    for (const PhysicalKey &k : Keys) {
        if (press.key == k.latin || press.key == k.cyrillic)
            return k.hotKey;
        // Native codes count only on their own platform: 38 is the A key under X11 but L as a
        // Windows scan code.
        if (xkb && press.nativeScanCode == k.xkbCode)
            return k.hotKey;
        if (windows && (press.nativeScanCode == k.windowsScan || press.nativeVirtualKey == quint32(k.latin)))
            return k.hotKey;
    }
    return HotKey::None;
}

HotKeyFilter::HotKeyFilter(QWidget *window, std::function<void(HotKey)> run, QObject *parent)
    : QObject(parent), window_(window), run_(std::move(run)) {}

bool HotKeyFilter::eventFilter(QObject *watched, QEvent *event) {
    // The widget test guards the cast below, as a filter on the application also sees events for
    // objects that are not widgets.
    if (event->type() != QEvent::KeyPress || !window_ || !watched->isWidgetType())
        return false;
    if (static_cast<QWidget *>(watched)->window() != window_)
        return false;
    HotKey hotKey = hotKeyFor(KeyPress::from(*static_cast<QKeyEvent *>(event)));
    if (hotKey == HotKey::None)
        return false;
    // Runs synchronously, so the key event is still being delivered until the command returns.
    run_(hotKey);
    return true; // consumed: no control receives it
}
