/*
 * Lets the engineer edit a server address and try it before accepting. The address is read through
 * uri() wherever it is needed, so the check, the OK button and the caller see the same trimmed
 * text. OK follows the form of the address alone and does not wait for a successful check;
 * CheckClick runs check_ and reports through showResult.
 */
#include "ui/server_database_dialog.h"

#include "registry/register_store.h"
#include "registry/store_uri.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ServerDatabaseDialog::ServerDatabaseDialog(const QString &uri, QWidget *parent, Check check)
    : QDialog(parent), check_(std::move(check)) {
    // With no Check given the real one is used, so CheckClick can call check_ without testing it:
    // an empty std::function would throw.
    if (!check_)
        check_ = CheckServerDatabase;
    setWindowTitle(tr("База устройств на сервере"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("Адрес базы PostgreSQL:"), this);
    layout->addWidget(label);

    auto *row = new QHBoxLayout;
    uri_ = new QLineEdit(uri, this);
    uri_->setObjectName(QStringLiteral("ServerUri"));
    uri_->setPlaceholderText(tr("postgresql://пользователь@сервер:5432/база"));
    uri_->setMinimumWidth(320);
    label->setBuddy(uri_);
    row->addWidget(uri_);
    check_button_ = new QPushButton(tr("Проверить"), this);
    check_button_->setObjectName(QStringLiteral("ServerCheck"));
    row->addWidget(check_button_);
    layout->addLayout(row);

    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("ServerCheckResult"));
    result_->setWordWrap(true);
    // The text may carry a failure message from outside; as plain text, no part of it is taken for
    // markup.
    result_->setTextFormat(Qt::PlainText);
    layout->addWidget(result_);

    auto *hint = new QLabel(tr("Пароль программа не хранит: он берётся из ~/.pgpass, файла служб "
                               "PostgreSQL или переменной PGPASSWORD."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_button_ = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);

    connect(check_button_, &QPushButton::clicked, this, &ServerDatabaseDialog::CheckClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // this-> is needed: the constructor's parameter uri hides the method, and the lambda has to
    // read the current text, not the initial one.
    const auto enable = [this] { ok_button_->setEnabled(IsServerDatabase(this->uri())); };
    connect(uri_, &QLineEdit::textChanged, this, enable);
    // The initial text was set before the connection was made, so no signal has set the OK
    // button's state yet.
    enable();
}

QString ServerDatabaseDialog::uri() const {
    return uri_->text().trimmed();
}

void ServerDatabaseDialog::showResult(const QString &text, bool ok) {
    result_->setText(text);
    QPalette palette = result_->palette();
    palette.setColor(QPalette::WindowText, ok ? QColor(0, 128, 0) : QColor(255, 0, 0));
    result_->setPalette(palette);
}

void ServerDatabaseDialog::CheckClick() {
    const QString address = uri();
    // The check button stays enabled for every text, unlike OK, so a wrong form is turned away
    // here before any attempt to connect.
    if (!IsServerDatabase(address)) {
        showResult(tr("Адрес должен начинаться с postgresql://"), false);
        return;
    }
    showResult(tr("Соединение..."), true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The check runs in the window's own thread, and the window does not respond until it returns.
    // Override cursors form a stack, so the one set above needs exactly one restore.
    const auto failure = check_(address);
    QApplication::restoreOverrideCursor();
    if (failure)
        showResult(
            RegistryTexts::cannotConnect(ServerShownName(address), WithoutUriPassword(*failure, address)),
            false);
    else
        showResult(tr("База %1 доступна").arg(ServerShownName(address)), true);
}
