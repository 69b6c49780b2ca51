#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QKeyEvent;
class QWidget;

// The hidden service keys: Ctrl+Alt+L clears the unit's debug log, Ctrl+Alt+R copies as much of it
// as the unit reports, Ctrl+Alt+F copies the full 3999 bytes. Shift is not examined.
enum class HotKey { None, ClearLog, ReadLog, ReadFullLog };

// The key press as the platform delivered it. The keys are matched by their place on the
// keyboard, so they work whatever layout is active: with a Russian layout the key marked L
// produces "Д", not "L".
struct KeyPress {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    quint32 nativeScanCode = 0;
    quint32 nativeVirtualKey = 0;
    QString platform; // QGuiApplication::platformName()

    static KeyPress from(const QKeyEvent &event);
};

HotKey hotKeyFor(const KeyPress &press);

// FormKeyDown: sees every key press meant for the window before the focused control does. A key
// that runs a service command is consumed; every other key passes unchanged. Installed on the
// application, it leaves alone what goes to other windows (dialogs among them).
class HotKeyFilter : public QObject {
    Q_OBJECT
public:
    HotKeyFilter(QWidget *window, std::function<void(HotKey)> run, QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window_;
    std::function<void(HotKey)> run_;
};
