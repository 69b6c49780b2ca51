#include "ui/page_keys.h"

#include "ui/tab_rows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHash>
#include <QRadioButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>

namespace {

// The autoexclusive buttons that share the button's parent: Qt's own notion of its group.
QList<QRadioButton *> groupOf(QRadioButton *button) {
    QList<QRadioButton *> group;
    if (!button->parentWidget())
        return group;
    for (QRadioButton *other :
         button->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
        if (other->autoExclusive())
            group.append(other);
    return group;
}

void makeOneStop(QRadioButton *member) {
    const QList<QRadioButton *> group = groupOf(member);
    QRadioButton *stop = nullptr;
    for (QRadioButton *button : group)
        if (button->isChecked())
            stop = button;
    if (!stop && !group.isEmpty())
        stop = group.front();
    // A button that is no stop keeps the focus by a click, so it stays in the focus chain where it
    // stands and is a stop again as soon as it is the checked one.
    for (QRadioButton *button : group)
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool isPageControl(const QWidget *widget) {
    return qobject_cast<const TabRows *>(widget) || qobject_cast<const QTabWidget *>(widget);
}

} // namespace

void KeepRadioGroupsOneStop(QWidget *root) {
    // Qt's own groups of autoexclusive buttons take in the buttons of nested containers too: the
    // key length's buttons would count with the encryption's, so a click on the checked "Без
    // шифрования" would clear it (another button of its "group" being checked) and a focus on it
    // would take the key length out of the Tab chain. Each container's own buttons get a group.
    QHash<QWidget *, QList<QRadioButton *>> byParent;
    for (QRadioButton *button : root->findChildren<QRadioButton *>())
        if (button->autoExclusive() && !button->group() && button->parentWidget())
            byParent[button->parentWidget()].append(button);
    for (auto it = byParent.begin(); it != byParent.end(); ++it) {
        auto *group = new QButtonGroup(it.key());
        group->setExclusive(true);
        for (QRadioButton *button : it.value())
            group->addButton(button);
    }
    for (QRadioButton *button : root->findChildren<QRadioButton *>()) {
        // Both ways: the program checks buttons too (a read, a reset), and the group follows.
        QObject::connect(button, &QAbstractButton::toggled, button, [button] { makeOneStop(button); });
        makeOneStop(button);
    }
}

PageKeys::PageKeys(QWidget *window) : QObject(window), window_(window) {
    const QKeySequence next[] = {QKeySequence(Qt::CTRL | Qt::Key_Tab),
                                 QKeySequence(Qt::CTRL | Qt::Key_PageDown)};
    const QKeySequence previous[] = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                     QKeySequence(Qt::CTRL | Qt::Key_PageUp)};
    for (const QKeySequence &keys : next)
        connect(new QShortcut(keys, window), &QShortcut::activated, this, [this] { step(+1); });
    for (const QKeySequence &keys : previous)
        connect(new QShortcut(keys, window), &QShortcut::activated, this, [this] { step(-1); });
}

QWidget *PageKeys::target() const {
    for (QWidget *w = QApplication::focusWidget(); w && w != window_; w = w->parentWidget())
        if (isPageControl(w) && w->isVisible())
            return w;
    // Outside every page control: the innermost one in sight.
    QWidget *innermost = nullptr;
    for (QWidget *w : window_->findChildren<QWidget *>())
        if (isPageControl(w) && w->isVisible() && (!innermost || innermost->isAncestorOf(w)))
            innermost = w;
    return innermost;
}

void PageKeys::step(int direction) {
    QWidget *control = target();
    if (auto *rows = qobject_cast<TabRows *>(control)) {
        if (rows->count() == 0)
            return;
        const int index = (rows->currentIndex() + direction + rows->count()) % rows->count();
        rows->setCurrentIndex(index);
        rows->tabButton(index)->setFocus(Qt::TabFocusReason);
    } else if (auto *tabs = qobject_cast<QTabWidget *>(control)) {
        if (tabs->count() == 0)
            return;
        const int index = (tabs->currentIndex() + direction + tabs->count()) % tabs->count();
        tabs->setCurrentIndex(index);
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
    }
}
