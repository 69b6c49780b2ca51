#pragma once

#include "record/key_filter.h"

#include <QHash>
#include <QObject>
#include <optional>

class QKeyEvent;
class QWidget;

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
    // Whether the control's filter drops this key press before the control sees it.
    bool drops(QObject *control, const QKeyEvent &event) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<QObject *, KeyFilter> filters_;
};
