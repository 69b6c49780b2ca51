#pragma once

#include <QComboBox>

// A drop-down the engineer may also type into: the form description sets "editable" on it as on
// any combo box. It becomes editable as QComboBox::setEditable(true) makes it (its own line edit,
// with Qt's completer), except that the list's popup is left for Qt to make when the list first
// opens, as it does for a combo box that is not editable: the form's twelve popups, made at once,
// were a tenth of the window's start.
class EditableCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // Stands in for QComboBox::setEditable where the form description calls it (not virtual:
    // through a QComboBox pointer Qt's own runs, to the same effect).
    void setEditable(bool editable);
};
