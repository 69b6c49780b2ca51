#pragma once

#include <QObject>

class QWidget;

// The keyboard as every desktop treats groups and page controls.
//
// Radio buttons: the buttons of one container are one group, one stop of Tab, at its checked button
// (the first one while none is checked); the arrow keys move within the group. Qt makes every
// button of a group a stop until one of them gets the focus, so a Tab could land on an unchecked
// button and one Space change the choice.
void KeepRadioGroupsOneStop(QWidget *root);

// Ctrl+Tab / Ctrl+PgDn and Ctrl+Shift+Tab / Ctrl+PgUp switch to the next and the previous page of
// the page control that holds the focus (the innermost one; the current view's pages when the
// focus is outside every page control), and the focus goes to that page's tab.
class PageKeys : public QObject {
    Q_OBJECT
public:
    explicit PageKeys(QWidget *window);

    // The page control the keys act on now.
    QWidget *target() const;
    // One page on (+1) or back (-1), from the last page round to the first and back.
    void step(int direction);

private:
    QWidget *window_;
};
