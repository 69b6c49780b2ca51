#pragma once

#include "record/config_record.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QValidator>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// A length limit enforced on typing only. QLineEdit::setMaxLength cuts a text that is already
// longer, and the key's limit changes at run time (64 / 128 bits) while the key must stay as it
// is; so the edit carries no limit of its own and this validator refuses what typing would add
// beyond the limit. A text that is already longer may only get shorter. Texts the program sets
// pass untouched while passThrough is on.
class LengthLimitValidator : public QValidator {
    Q_OBJECT
public:
    LengthLimitValidator(QLineEdit *edit, std::function<int()> limit);

    State validate(QString &input, int &pos) const override;
    void setPassThrough(bool on) { passThrough_ = on; }

private:
    std::function<int()> limit_;
    QString accepted_; // the text as it stood before the change being validated
    bool passThrough_ = false;
};

// Binds the window's controls to the record by name: a control whose objectName is a field's name
// shows that field and writes the user's changes back. The record's rules and derived states
// (enables, the key's limit and caption, the recording-period labels) show at once, whoever
// changed the value.
class Binding : public QObject {
    Q_OBJECT
public:
    Binding(ConfigRecord &record, QWidget *form, QObject *parent = nullptr);

    // Every control shows its field again, with the derived states.
    void refreshAll();
    // How many fields found their control.
    int boundCount() const { return controls_.size(); }
    QWidget *control(Field field) const { return controls_.value(field); }

private:
    void bind(const FieldInfo &info, QWidget *control);
    void bindChoiceCombo(Field field, QComboBox *combo);
    void bindTextCombo(Field field, QComboBox *combo);
    void resolveTypedChoice(Field field, QComboBox *combo);
    void show(Field field);
    void showDerived();

    ConfigRecord &record_;
    QWidget *form_;
    QHash<Field, QWidget *> controls_;
    QHash<Field, LengthLimitValidator *> limits_;
    QPointer<QLabel> wiFiLabel_, label17_, labelNDIST_;
    bool showing_ = false; // the program is setting controls: their signals are not user changes
};
