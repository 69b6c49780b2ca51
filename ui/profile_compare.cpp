/*
 * Fills a modeless table with the settings in which a unit and the window differ. The caller works
 * out the list of fields and hands it to show() with both records; nothing is compared here.
 * ShownSettingValue turns a record's field into cell text and masks credentials, and the summary
 * above the table gives the number of rows.
 */
#include "ui/profile_compare.h"

#include "record/config_record.h"
#include "record/field_captions.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

QString ShownSettingValue(const ConfigRecord &record, Field field) {
    if (isCredential(field))
        return QCoreApplication::translate("ProfileCompare", "(скрыт)");
    return fieldShownValue(record, field);
}

ProfileCompare::ProfileCompare(QWidget *parent)
    : QDialog(parent), table_(new QTableWidget(this)), summary_(new QLabel(this)) {
    setObjectName(QStringLiteral("ProfileCompare"));
    setWindowTitle(tr("Сравнение с устройством"));
    table_->setObjectName(QStringLiteral("CompareTable"));
    table_->setColumnCount(3);
    table_->setHorizontalHeaderLabels({tr("Настройка"), tr("В устройстве"), tr("В окне")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->setWordWrap(true);
    summary_->setObjectName(QStringLiteral("CompareSummary"));
    summary_->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(table_);
    resize(560, 320);
}

// May be called again on the same dialog: the row count follows the new list, down to zero for an
// empty one, and setItem deletes the item it replaces.
void ProfileCompare::show(const ConfigRecord &unit, const ConfigRecord &window, const QList<Field> &fields) {
    table_->setRowCount(int(fields.size()));
    for (int row = 0; row < fields.size(); ++row) {
        const Field field = fields[row];
        const bool secret = isCredential(field);
        // Two masked cells would look equal, so a credential's window cell says that it will
        // change.
        const QStringList cells = {fieldPageCaption(field), ShownSettingValue(unit, field),
                                   secret ? tr("(изменится)") : ShownSettingValue(window, field)};
        for (int column = 0; column < 3; ++column)
            table_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    table_->resizeColumnToContents(1);
    table_->resizeColumnToContents(2);
    summary_->setText(fields.isEmpty() ? tr("Устройство хранит то же, что показывает окно")
                                       : tr("Запись изменит в устройстве настроек: %1").arg(fields.size()));
    // Qualified, since the three-argument show() of this class hides the base's.
    QDialog::show();
    raise();
}
