#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimeEdit;
class QWidget;

// Typing a time into a time editor, as in any time editor: digits set the section the cursor is
// in, whatever it held before. "17" in the hours of 08:30 gives 17:30. The hours take a second
// digit while the result can still be an hour ("2" waits for "0" to "3"; "5" is 05 at once), then
// the cursor moves on to the minutes; the minutes take the same way. Any other key, a click or the
// focus leaving starts the section afresh. (Qt's own editor refuses a digit typed into a full
// section unless the section's text is selected, which a click never does.)
class TimeTyping : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void attach(QTimeEdit *edit);
    // Attaches to every time editor under root; returns how many.
    int attachAll(QWidget *root);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void typeDigit(QTimeEdit *edit, int digit);

    // The digits typed so far into the section being typed, per editor.
    struct Typed {
        int section = 0; // QDateTimeEdit::Section
        QString digits;
    };
    QHash<QObject *, Typed> typed_;
};
