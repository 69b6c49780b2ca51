#include "ui/tab_rows.h"

#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>

namespace {
// Room around a caption inside its button, and the gap between the last row and the pages.
constexpr int captionPadding = 12;
constexpr int rowsGap = 2;
} // namespace

TabRows::TabRows(QWidget *parent)
    : QWidget(parent), group_(new QButtonGroup(this)), stack_(new QStackedWidget(this)) {
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { select(id); });
}

TabRows::~TabRows() = default;

int TabRows::addPage(QWidget *page) {
    const int index = stack_->addWidget(page);
    auto *button = new QPushButton(page->windowTitle(), this);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::ClickFocus);
    button->installEventFilter(this);
    button->setAutoDefault(false);
    // Sized now, so show() does not measure the caption for a size the rows replace at once.
    button->resize(0, 0);
    button->show();
    group_->addButton(button, index);
    buttons_.append(button);
    page->installEventFilter(this);

    if (index == pendingIndex_ || (pendingIndex_ < 0 && index == 0)) {
        pendingIndex_ = -1;
        select(index);
    }
    relayout();
    return index;
}

int TabRows::count() const {
    return stack_->count();
}

QWidget *TabRows::page(int index) const {
    return stack_->widget(index);
}

int TabRows::indexOf(const QWidget *page) const {
    return stack_->indexOf(page);
}

QString TabRows::tabText(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_[index]->text() : QString();
}

QAbstractButton *TabRows::tabButton(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

int TabRows::currentIndex() const {
    return group_->checkedId();
}

QWidget *TabRows::currentPage() const {
    return page(currentIndex());
}

void TabRows::setCurrentIndex(int index) {
    if (index < 0)
        return;
    if (index >= count()) {
        pendingIndex_ = index;
        return;
    }
    select(index);
}

void TabRows::select(int index) {
    if (index < 0 || index >= count())
        return;
    const bool changed = currentIndex() != index || stack_->currentIndex() != index;
    buttons_[index]->setChecked(true);
    // The row of tabs is one stop of Tab, at the current page's tab, so Tab from it enters that
    // page and Shift+Tab from the page comes back to it, on every page alike.
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFocusPolicy(i == index ? Qt::StrongFocus : Qt::ClickFocus);
    stack_->setCurrentIndex(index);
    if (changed)
        emit currentChanged(index);
}

int TabRows::rowCount() const {
    return placeButtons(nullptr);
}

int TabRows::rowHeight() const {
    return fontMetrics().height() + 8;
}

int TabRows::tabRowsHeight() const {
    const int rows = rowCount();
    return rows == 0 ? 0 : rows * rowHeight() + rowsGap;
}

int TabRows::placeButtons(QList<QRect> *places) const {
    const int h = rowHeight();
    const int available = std::max(1, width());
    int x = 0;
    int row = 0;
    for (const QPushButton *button : buttons_) {
        auto known = buttonWidths_.constFind(button);
        if (known == buttonWidths_.cend())
            known = buttonWidths_.insert(button, button->fontMetrics().horizontalAdvance(button->text()) +
                                                     captionPadding);
        const int w = std::min(available, *known);
        if (x > 0 && x + w > available) {
            x = 0;
            ++row;
        }
        if (places)
            places->append(QRect(x, row * h, w, h));
        x += w;
    }
    return buttons_.isEmpty() ? 0 : row + 1;
}

// Rows out of sight are laid out when they come into sight: building the form adds pages and
// sets their titles and fonts one by one.
void TabRows::relayout() {
    if (isVisible())
        layoutRows();
    else
        layoutPending_ = true;
}

void TabRows::layoutRows() {
    layoutPending_ = false;
    QList<QRect> places;
    placeButtons(&places);
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setGeometry(places[i]);
    const int top = tabRowsHeight();
    stack_->setGeometry(0, top, width(), std::max(0, height() - top));
}

QSize TabRows::sizeHint() const {
    return {width(), height()};
}

QSize TabRows::minimumSizeHint() const {
    return {0, 0};
}

bool TabRows::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        buttonWidths_.clear();
        relayout();
        break;
    case QEvent::Polish:
        buttonWidths_.clear();
        layoutRows();
        break;
    case QEvent::Show:
        if (layoutPending_)
            layoutRows();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool TabRows::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const int from = buttons_.indexOf(qobject_cast<QPushButton *>(watched));
        if (from >= 0) {
            // The arrows follow the order the tabs are read in, row after row; Qt's own would jump
            // to the nearest button in that direction, skipping tabs of another row.
            int to = -1;
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Left:
            case Qt::Key_Up:
                to = from - 1;
                break;
            case Qt::Key_Right:
            case Qt::Key_Down:
                to = from + 1;
                break;
            case Qt::Key_Home:
                to = 0;
                break;
            case Qt::Key_End:
                to = count() - 1;
                break;
            default:
                return QWidget::eventFilter(watched, event);
            }
            if (to >= 0 && to < count()) {
                select(to);
                buttons_[to]->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
    }
    if (event->type() == QEvent::FontChange)
        buttonWidths_.remove(qobject_cast<QPushButton *>(watched));
    if (event->type() == QEvent::WindowTitleChange) {
        const int index = stack_->indexOf(qobject_cast<QWidget *>(watched));
        if (index >= 0) {
            buttons_[index]->setText(static_cast<QWidget *>(watched)->windowTitle());
            buttonWidths_.remove(buttons_[index]);
            relayout();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TabRows::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutRows();
}
