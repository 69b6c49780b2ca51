#pragma once

#include "record/fields.h"

#include <QList>
#include <QObject>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class TMainForm;

// The settings whose caption holds the text, letter case ignored, in the program's language or in
// Russian (an engineer who learnt the Russian names still finds them in English), in table order.
// Blanks around the text do not count; an empty text finds nothing.
QList<Field> FindSettings(const QString &text);

// Ctrl+F: a small search line over the status line. The window has a fixed size and every place on
// it is taken (and other buttons keep arriving), so the line comes up only while it is used and
// hides what is under it for that time only, instead of pushing a control aside. Typing says how many settings match; Enter
// brings the next one into sight (its page, the extended view when only that view shows it) and
// keeps the keyboard in the line for the next Enter; Escape closes it and leaves the keyboard in
// the setting last found, ready to be typed over.
class SettingSearch : public QObject {
    Q_OBJECT
public:
    explicit SettingSearch(TMainForm &form);

    void open();
    void close();
    // The next match after the one shown last, from the first again after the last.
    void next();

    QLineEdit *edit() const { return edit_; }
    QLabel *count() const { return count_; }
    QFrame *popup() const { return popup_; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search();
    void showCount();

    TMainForm &form_;
    QFrame *popup_;
    QLineEdit *edit_;
    QLabel *count_;
    QList<Field> matches_;
    int current_ = -1; // the match shown last; -1 before the first Enter
};
