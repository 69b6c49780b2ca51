#pragma once

#include "record/config_record.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class CommandInfo;
class QKeyEvent;
class QLabel;
class QPushButton;
class QWidget;

// What replaced the window's values at one stroke.
enum class Wipe { Reset, AnalogDefaults, DigitDefaults, ProfileLoad, Read };

// The way back from the last wipe: "Очистить настройки (в программе)", a default button, a loaded
// profile or a read of the unit each replace many fields at once, and the engineer who did not
// mean it would have to type them all again. One wipe is kept, the last one that changed anything;
// typing in the fields afterwards does not drop it (Ctrl+Z in a field that takes the key undoes that
// field's own typing first, as in any editor, and only then the wipe). Ctrl+Z and the small
// "Вернуть" in the status line's strip, shown only while there is a wipe to undo, bring the values
// back through the record's setters in the order a load sets them, so the rules run as they do for
// a load. The unit's identity (number, firmware, MAC) is not touched: it tells which unit is
// attached, not what the engineer set. Nothing is sent to the unit.
class UndoWipe : public QObject {
    Q_OBJECT
public:
    // window: where Ctrl+Z is taken (its own controls only); the button goes under statusLine,
    // left of the maker's link.
    UndoWipe(ConfigRecord &record, CommandInfo &status, QWidget *window, QLabel *statusLine, QLabel *link);
    ~UndoWipe() override;

    // Takes the values before a wipe and keeps them when the wipe, ending with this object, changed
    // a field: around a wipe that runs at once.
    class Watch {
    public:
        Watch(UndoWipe &undo, Wipe wipe, std::function<void()> restoreAlso = {});
        ~Watch();
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;

    private:
        UndoWipe &undo_;
        Wipe wipe_;
        ConfigRecord before_;
        std::function<void()> restoreAlso_;
    };

    // The values before a wipe that has ended (a read on the worker thread): kept when they differ
    // from the record's now; a wipe that changed nothing leaves the earlier one in place.
    // restoreAlso: the window's own state that goes back with them.
    void keep(Wipe wipe, const ConfigRecord &before, std::function<void()> restoreAlso = {});

    // Whether there is a wipe to undo, and which.
    bool available() const { return kept_ != nullptr; }
    std::optional<Wipe> kept() const;
    // Brings the values back; false, with nothing changed, when there is nothing to undo or the
    // window is busy.
    bool undo();

    // While it says so (an operation runs on the unit), nothing is undone and the button is away;
    // refresh() when it changes.
    void setBusy(std::function<bool()> busy) { busy_ = std::move(busy); }
    void refresh();
    // Whether the key reaches the control it is meant for (the window's key filters drop some
    // typed characters, Ctrl+Z among them in number fields): only then does the field's own undo
    // go first.
    void setReachesControl(std::function<bool(QObject *, const QKeyEvent &)> reaches) {
        reaches_ = std::move(reaches);
    }
    // Runs after the values came back: the window shows its view rules again.
    void setRestored(std::function<void()> restored) { restored_ = std::move(restored); }

    QPushButton *button() const { return button_; }

    // The fields an undo brings back: every one a load sets (the sides of radio pairs and the input
    // modes follow them) but the station switch, which no wipe touches and which has its own way in.
    static bool restores(Field field);
    // Whether the two records hold the same values in those fields.
    static bool sameRestoredValues(const ConfigRecord &a, const ConfigRecord &b);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Kept;

    ConfigRecord &record_;
    CommandInfo &status_;
    QPointer<QWidget> window_;
    QPushButton *button_ = nullptr;
    std::unique_ptr<Kept> kept_;
    std::function<bool()> busy_;
    std::function<bool(QObject *, const QKeyEvent &)> reaches_;
    std::function<void()> restored_;
};
