#include "ui/passphrase_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit *hiddenEntry(const QString &name, QWidget *parent) {
    auto *entry = new QLineEdit(parent);
    entry->setObjectName(name);
    entry->setEchoMode(QLineEdit::Password);
    // No completion, no undo history: the passphrase stays in the entry alone.
    entry->setAttribute(Qt::WA_InputMethodEnabled, false);
    return entry;
}

} // namespace

PassphraseBox::PassphraseBox(const Prompts::PassphraseDialog &dialog, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PassphraseBox"));
    setWindowTitle(dialog.title);
    auto *layout = new QVBoxLayout(this);
    // Its size follows its contents (the wrapped text, the line that appears on a mismatch).
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *text = new QLabel(dialog.text, this);
    text->setObjectName(QStringLiteral("PassphraseText"));
    text->setWordWrap(true);
    // A wrapped label gets its height from its width: given none, it is squeezed and cut off.
    text->setMinimumWidth(360);
    layout->addWidget(text);

    auto *form = new QFormLayout;
    first_ = hiddenEntry(QStringLiteral("Passphrase"), this);
    form->addRow(tr("Пароль:"), first_);
    if (dialog.confirm) {
        second_ = hiddenEntry(QStringLiteral("PassphraseAgain"), this);
        form->addRow(tr("Ещё раз:"), second_);
    }
    layout->addLayout(form);
    mismatch_ = new QLabel(tr("Пароли не совпадают"), this);
    mismatch_->setObjectName(QStringLiteral("PassphraseMismatch"));
    mismatch_->setStyleSheet(QStringLiteral("color: red"));
    mismatch_->hide();
    layout->addWidget(mismatch_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(first_, &QLineEdit::textChanged, this, &PassphraseBox::check);
    if (second_)
        connect(second_, &QLineEdit::textChanged, this, &PassphraseBox::check);
    check();
}

PassphraseBox::~PassphraseBox() {
    // What was typed does not stay in the entries' buffers longer than the dialog.
    first_->clear();
    if (second_)
        second_->clear();
}

QString PassphraseBox::passphrase() const {
    return first_->text();
}

void PassphraseBox::check() {
    const bool agree = !second_ || first_->text() == second_->text();
    // Told only once the second entry is as long as the first: not at every letter typed.
    mismatch_->setVisible(!agree && second_->text().size() >= first_->text().size());
    ok_->setEnabled(agree);
}
