/*
 * A small search line laid over the form finds settings by caption and walks through them. Each
 * edit of the text rebuilds matches_ and resets current_ to -1; Enter advances current_ and shows
 * that control, and Escape hides the line. matches_ and current_ outlive close(), so reopening
 * with the same text and pressing Enter goes on from the last match.
 */
#include "ui/setting_search.h"

#include "record/field_captions.h"
#include "ui/field_focus.h"
#include "ui/main_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

QList<Field> FindSettings(const QString &text) {
    const QString wanted = text.trimmed();
    QList<Field> found;
    // Every string contains the empty one, so without this a blank line would match all captioned
    // settings.
    if (wanted.isEmpty())
        return found;
    for (const FieldInfo &info : allFields()) {
        if (info.caption.isEmpty())
            continue;
        if (fieldCaption(info.field).contains(wanted, Qt::CaseInsensitive) ||
            info.caption.contains(wanted, Qt::CaseInsensitive))
            found.append(info.field);
    }
    return found;
}

SettingSearch::SettingSearch(TMainForm &form)
    : QObject(&form), form_(form), popup_(new QFrame(&form)), edit_(new QLineEdit(popup_)),
      count_(new QLabel(popup_)) {
    popup_->setObjectName(QStringLiteral("SettingSearch"));
    popup_->setFrameShape(QFrame::StyledPanel);
    popup_->setAutoFillBackground(true);
    edit_->setObjectName(QStringLiteral("SettingSearchEdit"));
    edit_->setPlaceholderText(tr("Найти настройку"));
    edit_->setClearButtonEnabled(true);
    count_->setObjectName(QStringLiteral("SettingSearchCount"));
    QFont font = edit_->font();
    font.setPixelSize(12);
    edit_->setFont(font);
    count_->setFont(font);
    auto *row = new QHBoxLayout(popup_);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(4);
    row->addWidget(edit_, 1);
    row->addWidget(count_);
    // Over the status line (8, 512, 345 x 46, down to the link): the view and page tabs the search switches
    // stay in sight, and the status line has nothing to say while the engineer looks for a setting.
    popup_->setGeometry(8, 512, 345, 46);
    popup_->hide();
    // Enter and Escape are caught before the line edit sees them; the other keys pass on to it as
    // usual.
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, &SettingSearch::search);
    auto *shortcut = new QShortcut(QKeySequence::Find, &form);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &SettingSearch::open);
}

void SettingSearch::open() {
    popup_->show();
    popup_->raise();
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

// Leaves the focus on the setting reached last. If Enter was never pressed for this text, current_
// is -1 and no setting is focused.
void SettingSearch::close() {
    popup_->hide();
    if (current_ >= 0 && current_ < matches_.size())
        FocusControl(form_.control(fieldName(matches_[current_])));
}

void SettingSearch::next() {
    if (matches_.isEmpty())
        return;
    // Works from -1 as well: with three matches, successive calls give 0, 1, 2 and then 0 again.
    current_ = (current_ + 1) % int(matches_.size());
    QWidget *control = form_.control(fieldName(matches_[current_]));
    FocusControl(control);
    // The keyboard stays in the line, so the next Enter goes on; the page shows the setting.
    edit_->setFocus(Qt::OtherFocusReason);
    showCount();
}

void SettingSearch::search() {
    matches_.clear();
    // Only what the window shows can be brought into sight.
    for (const Field field : FindSettings(edit_->text()))
        if (form_.control(fieldName(field)))
            matches_.append(field);
    // Typing only counts the matches and moves nothing in the window; the first Enter then goes to
    // match 0. The reset also keeps an index into the old list from being used on the new one.
    current_ = -1;
    showCount();
}

void SettingSearch::showCount() {
    if (edit_->text().trimmed().isEmpty())
        count_->clear();
    else if (matches_.isEmpty())
        count_->setText(tr("Не найдено"));
    else if (current_ < 0)
        count_->setText(tr("найдено: %1").arg(matches_.size()));
    else
        count_->setText(tr("%1 из %2").arg(current_ + 1).arg(matches_.size()));
    // The count shows only a position, such as 2 of 5; the tooltip names the setting at that
    // position.
    count_->setToolTip(current_ >= 0 ? fieldPageCaption(matches_[current_]) : QString());
}

bool SettingSearch::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            next();
            // True ends the key's handling here, so neither the line edit nor the widgets around
            // it act on it too.
            return true;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
