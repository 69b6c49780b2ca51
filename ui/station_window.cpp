#include "ui/station_window.h"

#include "ui/whole_values.h"

#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
enum Column { NumberColumn, MacColumn, TimeColumn, ResultColumn, ColumnCount };
// Room between the form and the window beside it, and the narrowest the list is still read at.
constexpr int Gap = 8;
constexpr int NarrowestWidth = 320;
} // namespace

QRect PlaceBeside(const QRect &form, const QSize &window, const QRect &area) {
    const int leftRoom = form.left() - Gap - area.left();
    const int rightRoom = area.right() - (form.right() + Gap);
    QRect place(QPoint(), window);
    if (leftRoom >= window.width()) {
        place.moveTopRight(QPoint(form.left() - Gap - 1, form.top()));
    } else if (rightRoom >= window.width()) {
        place.moveTopLeft(QPoint(form.right() + Gap + 1, form.top()));
    } else {
        // Narrowed on the left while it is still readable there, else on the side with more room.
        const bool left = leftRoom >= NarrowestWidth || leftRoom >= rightRoom;
        place.setWidth(std::max(std::min(window.width(), std::max(leftRoom, rightRoom)), NarrowestWidth));
        if (left)
            place.moveTopRight(QPoint(form.left() - Gap - 1, form.top()));
        else
            place.moveTopLeft(QPoint(form.right() + Gap + 1, form.top()));
    }
    // Inside the free area, whatever that costs.
    place.setWidth(std::min(place.width(), area.width()));
    place.setHeight(std::min(place.height(), area.height()));
    place.moveLeft(std::clamp(place.left(), area.left(), area.right() - place.width() + 1));
    place.moveTop(std::clamp(place.top(), area.top(), area.bottom() - place.height() + 1));
    return place;
}

StationWindow::StationWindow(Prompts &prompts, Report report, QWidget *parent)
    : QWidget(parent, Qt::Tool), prompts_(prompts), reportSaved_(std::move(report)) {
    setWindowTitle(tr("Партия устройств"));
    setObjectName(QStringLiteral("StationWindow"));

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("StationList"));
    list_->setRootIsDecorated(false);
    // A failure's text is read whole: it wraps within its column instead of being cut off.
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setUniformRowHeights(false);
    // Rows take the height of their wrapped text again whenever the result column changes width.
    connect(list_->header(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section == ResultColumn)
            fitRowHeights();
    });
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setHeaderLabels({tr("Номер"), tr("MAC-адрес"), tr("Время"), tr("Результат")});
    list_->header()->setStretchLastSection(true);
    list_->header()->setSectionsMovable(false);

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("StationCount"));
    QFont bold = count_->font();
    bold.setBold(true);
    count_->setFont(bold);
    report_ = new QPushButton(tr("Сохранить отчёт..."), this);
    report_->setObjectName(QStringLiteral("StationReport"));
    connect(report_, &QPushButton::clicked, this, &StationWindow::saveReport);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(count_, 1);
    bottom->addWidget(report_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    resize(470, 260);

    reportDialog_.title = tr("Сохранить отчёт о партии");
    reportDialog_.filter = tr("Отчёт CSV (*.csv);;Все файлы (*)");
    reportDialog_.defaultExtension = QStringLiteral("csv");
    showBatch(batch_);
}

void StationWindow::showBatch(const ProvisioningBatch &batch) {
    if (&batch != &batch_)
        batch_ = batch;
    list_->clear();
    for (const BatchRow &row : batch_.rows()) {
        // The whole status text, its red notes included; in the tooltip too, for a long one.
        const QString &result = row.result;
        auto *item =
            new QTreeWidgetItem(list_, {QStringLiteral("%1").arg(row.unitNumber, 5, 10, QLatin1Char('0')),
                                        row.mac, row.time.toString(QStringLiteral("HH:mm:ss")), result});
        item->setToolTip(ResultColumn, PlainTextTip(row.result));
        if (!row.ok)
            for (int column = 0; column < ColumnCount; ++column)
                item->setForeground(column, QColor(0xFF, 0x00, 0x00));
    }
    // What the list still waits for, in grey under the rows: the engineer sees what is left.
    for (const ListedUnit &left : batch_.listedLeft()) {
        const QString result =
            batch_.hasRow(left.unitNumber) ? StationTexts::notWritten() : StationTexts::notConnected();
        auto *item = new QTreeWidgetItem(
            list_, {QStringLiteral("%1").arg(left.unitNumber, 5, 10, QLatin1Char('0')), {}, {}, result});
        item->setToolTip(ResultColumn, left.listRow);
        for (int column = 0; column < ColumnCount; ++column)
            item->setForeground(column, QColor(0x80, 0x80, 0x80));
    }
    for (int column = NumberColumn; column < ResultColumn; ++column)
        list_->resizeColumnToContents(column);
    fitRowHeights();
    // The last unit written stays in view, the units still to come below it.
    if (!batch_.rows().isEmpty())
        list_->scrollToItem(list_->topLevelItem(int(batch_.rows().size()) - 1));
    count_->setText(batch_.summary());
    enableReport();
}

void StationWindow::setBusy(bool busy) {
    busy_ = busy;
    enableReport();
}

void StationWindow::enableReport() {
    report_->setEnabled(!busy_ && !batch_.rows().isEmpty());
}

// The view does not measure wrapped text again when a column changes width; each row is given
// the height its result needs in the result column as it is now.
void StationWindow::fitRowHeights() {
    const int width = list_->header()->sectionSize(ResultColumn) - 8;
    if (width <= 0)
        return;
    const QFontMetrics metrics(list_->font());
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list_->topLevelItem(i);
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, item->text(ResultColumn));
        item->setSizeHint(ResultColumn, QSize(width, needed.height() + 4));
    }
}

void StationWindow::saveReport() {
    // The dialog proposes the day's name first and the last name chosen after that.
    if (reportDialog_.fileName.isEmpty())
        reportDialog_.fileName =
            tr("партия-%1.csv").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    const std::optional<QString> path = prompts_.saveFile(reportDialog_);
    if (!path)
        return;
    reportDialog_.fileName = *path;
    if (const auto failure = WriteBatchReport(batch_, *path)) {
        if (reportSaved_)
            reportSaved_(*failure, true);
        prompts_.message(StationTexts::caption(), *failure, Prompts::Icon::Error, Prompts::Buttons::Ok);
        return;
    }
    emit reportWritten(int(batch_.rows().size()));
    if (reportSaved_)
        reportSaved_(tr("Отчёт о партии сохранён: %1").arg(*path), false);
}
