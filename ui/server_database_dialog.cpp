#include "ui/server_database_dialog.h"

#include "registry/register_store.h"
#include "registry/store_uri.h"
#include "ui/whole_values.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

ServerDatabaseDialog::ServerDatabaseDialog(const QString &uri, QWidget *parent, Check check)
    : QDialog(parent), check_(std::move(check)) {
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
    result_->setTextFormat(Qt::PlainText);
    // A word longer than the screen is wide (a socket's path) must not push the dialog off it:
    // fitToResult widens the dialog as far as the screen lets it, the tooltip holds the rest.
    result_->setMinimumWidth(1);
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
    const auto enable = [this] { ok_button_->setEnabled(IsServerDatabase(this->uri())); };
    connect(uri_, &QLineEdit::textChanged, this, enable);
    enable();
}

QString ServerDatabaseDialog::uri() const {
    return uri_->text().trimmed();
}

void ServerDatabaseDialog::showResult(const QString &text, bool ok) {
    result_->setText(text);
    // The whole text is also in the tooltip, for one that even the screen cannot hold.
    result_->setToolTip(PlainTextTip(text));
    QPalette palette = result_->palette();
    palette.setColor(QPalette::WindowText, ok ? QColor(0, 128, 0) : QColor(255, 0, 0));
    result_->setPalette(palette);
    fitToResult();
}

// libpq's messages run long (a socket's path, the role, a hint on a line of its own): the dialog
// grows until the result is whole, as wide as its longest word needs and then as high as the
// wrapped lines need, inside the screen; it never shrinks under the engineer's hands.
void ServerDatabaseDialog::fitToResult() {
    layout()->activate();
    const QFontMetrics metrics = result_->fontMetrics();
    int widest = 0;
    for (const QString &line : result_->text().split(u'\n'))
        for (const QString &word : line.split(u' ', Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1 << 14, 1 << 14);
    const QSize frame = frameGeometry().size() - size();
    // A couple of pixels over the word's advance: the label wraps before a word that only just fits.
    const int around = width() - result_->contentsRect().width() + 4;
    const int w = std::max(width(), std::min(widest + around, area.width() - frame.width()));
    const int h =
        std::max(height(), std::min(layout()->totalHeightForWidth(w), area.height() - frame.height()));
    if (w != width() || h != height())
        resize(w, h);
}

void ServerDatabaseDialog::CheckClick() {
    const QString address = uri();
    if (!IsServerDatabase(address)) {
        showResult(tr("Адрес должен начинаться с postgresql://"), false);
        return;
    }
    showResult(tr("Соединение..."), true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto failure = check_(address);
    QApplication::restoreOverrideCursor();
    if (failure)
        showResult(
            RegistryTexts::cannotConnect(ServerPlaceName(address), WithoutUriPassword(*failure, address)),
            false);
    else
        showResult(tr("База %1 доступна").arg(ServerPlaceName(address)), true);
}
