#pragma once

#include <QHash>
#include <QObject>
#include <QStringView>
#include <optional>

class QKeyEvent;
class QWidget;

// The per-field rules for typed characters. Each filter judges a character by its code in the
// window's 8-bit code page (windows-1251); characters without one and codes 128 and above (the
// Cyrillic letters among them) count as below "0".
enum class KeyFilter { EditKeyPress, ipKeyPress, PassEdit, Point1LatdKeyPress, WiFiKeyKeyPress };

namespace keycodes {
constexpr int Backspace = 8;
constexpr int Paste = 22; // Ctrl+V
// A character that has no code of its own in the code page, or one of 128 and above.
constexpr int BelowZero = -1;
} // namespace keycodes

// The character's code as the filters see it: ASCII as it is, anything else BelowZero.
int CharCode(QChar c);

// Whether the filter lets the character with this code through.
bool KeyFilterAccepts(KeyFilter filter, int code);

// The filter of the control with this name, if it has one.
std::optional<KeyFilter> KeyFilterFor(QStringView objectName);

// The typed-character code of a key press, or nothing when the key types no character (Delete,
// arrows, Home, End, Tab, function keys...): such keys always reach the control. A key press
// that types several characters yields the code of the first one the filter would refuse, if any.
std::optional<int> TypedCode(const QKeyEvent &event, KeyFilter filter);

// One event filter for every filtered control. Typed characters the control's filter refuses are
// dropped silently; where the filter refuses Ctrl+V, every other way of pasting (Shift+Insert,
// the context menu, the middle mouse button, dropping text) is closed too.
class KeyFilters : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void attach(QWidget *control, KeyFilter filter);
    // Attaches the filter named for each child of the form that has one; returns how many.
    int attachAll(QWidget *form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<QObject *, KeyFilter> filters_;
};
