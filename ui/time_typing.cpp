/*
 * Turns plain digit keys in the attached time editors into direct changes of the hour or minute.
 * The event filter takes digits before the editor sees them, and typeDigit joins them to those
 * kept for that editor in typed_ and sets the time at once. Other keys, clicks and focus changes
 * drop the kept digits and still reach the editor.
 */
#include "ui/time_typing.h"

#include <QKeyEvent>
#include <QTimeEdit>

void TimeTyping::attach(QTimeEdit *edit) {
    edit->installEventFilter(this);
    // Otherwise a new editor at the same address could take over the old digits.
    connect(edit, &QObject::destroyed, this, [this](QObject *gone) { typed_.remove(gone); });
}

int TimeTyping::attachAll(QWidget *root) {
    const auto edits = root->findChildren<QTimeEdit *>();
    for (QTimeEdit *edit : edits)
        attach(edit);
    return static_cast<int>(edits.size());
}

bool TimeTyping::eventFilter(QObject *watched, QEvent *event) {
    auto *edit = qobject_cast<QTimeEdit *>(watched);
    if (!edit)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && text.size() == 1 && text[0] >= u'0' && text[0] <= u'9') {
            if (!edit->isReadOnly())
                typeDigit(edit, text[0].unicode() - u'0');
            // Consumed even when nothing changes, as in a read-only editor, so the editor never
            // handles the digit itself.
            return true;
        }
        typed_.remove(edit);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        typed_.remove(edit);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TimeTyping::typeDigit(QTimeEdit *edit, int digit) {
    const QDateTimeEdit::Section section = edit->currentSection();
    if (section != QDateTimeEdit::HourSection && section != QDateTimeEdit::MinuteSection)
        return;
    const int most = section == QDateTimeEdit::HourSection ? 23 : 59;
    Typed &typed = typed_[edit];
    if (typed.section != section)
        typed = Typed{section, QString()};
    typed.digits += QChar(u'0' + digit);
    int value = typed.digits.toInt();
    // In the hours, 2 then 7 make 27, above 23, so 7 alone stays and becomes 07.
    if (value > most) { // the two digits make no such value: the last one starts the section anew
        typed.digits = QString(QChar(u'0' + digit));
        value = digit;
    }
    const QTime now = edit->time();
    const QTime changed =
        section == QDateTimeEdit::HourSection ? QTime(value, now.minute()) : QTime(now.hour(), value);
    edit->setTime(changed);
    // Complete once no further digit could follow: then on to the next section.
    const bool complete = typed.digits.size() == 2 || value * 10 > most;
    // In the minutes 5 waits, as 50 is valid, while 6 completes at once, as 60 is not.
    if (complete) {
        // The reference typed is invalid after this removal.
        typed_.remove(edit);
        if (section == QDateTimeEdit::HourSection)
            edit->setCurrentSection(QDateTimeEdit::MinuteSection);
    }
    edit->setSelectedSection(edit->currentSection());
}
