#include "ui/editable_combo.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

void EditableCombo::setEditable(bool editable) {
    if (!editable || lineEdit()) {
        QComboBox::setEditable(editable);
        return;
    }
    auto *edit = new QLineEdit(this);
    edit->setPalette(palette());
    // A line edit that has a completer keeps setLineEdit from making Qt's one now; one stand-in,
    // never used for completing, serves every box.
    static QPointer<QCompleter> standIn;
    if (!standIn)
        standIn = new QCompleter(QCoreApplication::instance());
    edit->setCompleter(standIn);
    setLineEdit(edit);
    edit->setCompleter(nullptr);
}

bool EditableCombo::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::InputMethod:
        if (lineEdit() && !completer())
            makeCompleter();
        break;
    default:
        break;
    }
    return QComboBox::event(event);
}

// The completer QComboBox::setLineEdit makes.
void EditableCombo::makeCompleter() {
    auto *completer = new QCompleter(model(), lineEdit());
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    completer->setCompletionColumn(modelColumn());
    setCompleter(completer);
}
