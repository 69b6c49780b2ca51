#include "ui/key_filters.h"

#include "record/code_page.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

std::optional<int> TypedCode(const QKeyEvent &event, KeyFilter filter) {
    // Pasting is one typed character (Ctrl+V) whichever key sequence asks for it.
    if (event.matches(QKeySequence::Paste))
        return keycodes::Paste;
    // Select all is an editing key, like the arrows: it types nothing.
    if (event.matches(QKeySequence::SelectAll))
        return std::nullopt;
    const int key = event.key();
    if (key == Qt::Key_Backspace)
        return keycodes::Backspace;
    // Tab moves the focus before any control sees it.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return std::nullopt;
    const Qt::KeyboardModifiers mods = event.modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1; // the control characters Ctrl+A .. Ctrl+Z
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return 13;
    if (key == Qt::Key_Escape)
        return 27;
    const QString text = event.text();
    if (text.isEmpty())
        return std::nullopt;
    // Delete, arrows and the like may carry a control code as text; they are editing keys, not
    // typed characters.
    if (key == Qt::Key_Delete || (key >= Qt::Key_Home && key <= Qt::Key_PageDown) ||
        (key >= Qt::Key_F1 && key <= Qt::Key_F35) || key == Qt::Key_Insert)
        return std::nullopt;
    for (const QChar c : text) {
        const int code = CharCode(c);
        if (!KeyFilterAccepts(filter, code))
            return code;
    }
    return CharCode(text.front());
}

void KeyFilters::attach(QWidget *control, KeyFilter filter) {
    QWidget *target = control;
    if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
        target = combo->lineEdit();
    filters_.insert(target, filter);
    target->installEventFilter(this);
    if (!KeyFilterAccepts(filter, keycodes::Paste)) {
        // The context menu offers Paste; dropped text is a paste as well.
        target->setContextMenuPolicy(Qt::NoContextMenu);
        target->setAcceptDrops(false);
    }
    connect(target, &QObject::destroyed, this, [this](QObject *gone) { filters_.remove(gone); });
}

int KeyFilters::attachAll(QWidget *form) {
    int attached = 0;
    for (QWidget *child : form->findChildren<QWidget *>()) {
        if (child->objectName().isEmpty())
            continue;
        if (const auto filter = KeyFilterFor(child->objectName())) {
            attach(child, *filter);
            ++attached;
        }
    }
    return attached;
}

bool KeyFilters::drops(QObject *control, const QKeyEvent &event) const {
    const auto it = filters_.constFind(control);
    if (it == filters_.constEnd())
        return false;
    // Every filtered field goes to the unit or into a file in code page 1251: a character without a
    // code there is refused whatever the field's own rule says.
    if (!Is1251Text(event.text()))
        return true;
    const auto code = TypedCode(event, *it);
    return code && !KeyFilterAccepts(*it, *code);
}

bool KeyFilters::eventFilter(QObject *watched, QEvent *event) {
    const auto it = filters_.constFind(watched);
    if (it == filters_.constEnd())
        return QObject::eventFilter(watched, event);
    const KeyFilter filter = *it;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (drops(watched, *static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true; // dropped silently
        }
        break;
    case QEvent::InputMethod: {
        const auto *im = static_cast<QInputMethodEvent *>(event);
        if (!Is1251Text(im->commitString())) {
            event->accept();
            return true;
        }
        for (const QChar c : im->commitString()) {
            if (!KeyFilterAccepts(filter, CharCode(c))) {
                event->accept();
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonPress:
        // X11 pastes the selection on a middle click.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton &&
            !KeyFilterAccepts(filter, keycodes::Paste))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
