#include "ui/editable_combo.h"

#include <QLineEdit>

void EditableCombo::setEditable(bool editable) {
    if (!editable || lineEdit()) {
        QComboBox::setEditable(editable);
        return;
    }
    auto *edit = new QLineEdit(this);
    edit->setPalette(palette());
    setLineEdit(edit);
}
