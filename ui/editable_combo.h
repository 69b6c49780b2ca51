#pragma once

#include <QComboBox>

// A drop-down the engineer may also type into: the form description sets "editable" on it as on
// any combo box. It becomes editable as QComboBox::setEditable(true) makes it (its own line edit,
// and Qt's completer: inline, in any case), except that what only typing or the open list use is
// made when first needed: the list's popup when it first opens, as Qt does for a combo box that is
// not editable, and the completer when the box first takes focus or a key. The form's twelve, made
// at once, were a fifth of building the window.
class EditableCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // Stands in for QComboBox::setEditable where the form description calls it (not virtual:
    // through a QComboBox pointer Qt's own runs, to the same effect).
    void setEditable(bool editable);

protected:
    bool event(QEvent *event) override;

private:
    void makeCompleter();
};
