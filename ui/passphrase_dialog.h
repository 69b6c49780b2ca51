#pragma once

#include "record/prompts.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The small dialog that asks for a profile's passphrase: one entry, or for a new passphrase two
// that must agree before OK is taken. Nothing typed is ever shown.
class PassphraseBox : public QDialog {
    Q_OBJECT
public:
    PassphraseBox(const Prompts::PassphraseDialog &dialog, QWidget *parent);
    ~PassphraseBox() override;

    QString passphrase() const;

private:
    void check();

    QLineEdit *first_ = nullptr;
    QLineEdit *second_ = nullptr; // only for a new passphrase
    QLabel *mismatch_ = nullptr;
    QPushButton *ok_ = nullptr;
};
