#include "ui/compare_apply.h"

#include "config/read_settings.h"
#include "config/verified_write.h"
#include "registry/device_database.h"
#include "registry/history.h"
#include "settings/profile.h"
#include "station/batch.h"
#include "ui/main_form.h"
#include "ui/profile_compare.h"
#include "ui/window_operations.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTableWidget>

CompareApply::CompareApply(TMainForm &form, ProfileCompare &dialog)
    : QObject(&dialog), form_(form), dialog_(dialog), write_(new QPushButton(&dialog)),
      window_(std::make_shared<ConfigRecord>()) {
    write_->setObjectName(QStringLiteral("WriteTicked"));
    write_->setText(tr("Записать отмеченные"));
    write_->setEnabled(false);
    if (auto *layout = qobject_cast<QBoxLayout *>(dialog.layout())) {
        auto *row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(write_);
        layout->addLayout(row);
    }
    connect(dialog.table(), &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == 0)
            showTickCount();
    });
    connect(write_, &QPushButton::clicked, this, [this] { form_.guarded([this] { WriteTickedClick(); }); });
}

void CompareApply::offer(const QList<Field> &fields, const ConfigRecord &window) {
    fields_ = fields;
    window_->copyValuesFrom(window);
    QTableWidget *table = dialog_.table();
    const QSignalBlocker quiet(table);
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *item = table->item(row, 0);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    showTickCount();
}

QList<Field> CompareApply::ticked() const {
    QList<Field> fields;
    const QTableWidget *table = dialog_.table();
    for (int row = 0; row < table->rowCount() && row < fields_.size(); ++row)
        if (table->item(row, 0)->checkState() == Qt::Checked)
            fields.append(fields_[row]);
    return fields;
}

void CompareApply::showTickCount() {
    const qsizetype count = ticked().size();
    write_->setEnabled(count > 0);
    write_->setText(count > 0 ? tr("Записать отмеченные (%1)").arg(count) : tr("Записать отмеченные"));
}

void CompareApply::WriteTickedClick() {
    const QList<Field> fields = ticked();
    if (fields.isEmpty() || form_.operations().isRunning())
        return;
    Profile picked;
    for (const Field field : fields)
        picked.set(ProfileValueOf(*window_, field));
    // What the window holds now goes back into it once the write is over: the operation works on
    // the unit's values, which the database entry must take, but the engineer's own stay his.
    auto before = std::make_shared<ConfigRecord>();
    before->copyValuesFrom(form_.record());
    DeviceDatabase &database = form_.database();
    RecordUnitCallback recordUnit = [this, &database, save = database.recordUnitCallback()] {
        if (database.DatabasePath().isEmpty())
            form_.commandInfo().show(
                tr("Выберите файл базы устройств для устройства %1").arg(form_.record().text(Field::SerNum)),
                CommandInfo::Colour::Black);
        return save();
    };
    auto check = std::make_shared<WriteCheck>();
    auto read = std::make_shared<bool>(false);
    const bool started = form_.operations().run(
        [picked, before, recordUnit, check, read](OperationRunner::Context &context) {
            Session &session = context.session();
            // However the operation ends (a unit gone, a field that is no number), the window
            // takes back what it held: the unit's values went into the copy for the write only.
            struct Restore {
                ConfigRecord &record;
                const ConfigRecord &before;
                ~Restore() { record.copyValuesFrom(before); }
            } restore{session.record, *before};
            // The read's own texts stay out of the status line: it is a step of the write here.
            CommandInfo readStatus;
            Session quiet{session.record, session.link, readStatus, session.prompts, session.steps};
            ReadExtent extent = ReadExtent::Whole;
            *read = ReadSettings(quiet, &extent) == ReadOutcome::Read && extent != ReadExtent::Partial;
            if (!*read) {
                session.status.show(readStatus.note().isEmpty() ? readStatus.text() : readStatus.note(),
                                    CommandInfo::Colour::Red);
                return;
            }
            picked.applyTo(session.record);
            // Always proved: the point of writing a few settings is to know the rest stayed.
            *check = VerifiedWrite(session, context.recordOnOwner(recordUnit), true);
        },
        [this, check, read] {
            if (!*read)
                return;
            CommandInfo &status = form_.commandInfo();
            if (check->recorded && !check->ok()) {
                const QString entered =
                    check->recordedAsHeld ? VerifyTexts::recordedAsHeld() : StationTexts::recordedAnyway();
                const QString own = status.state().note;
                status.showNote(own.isEmpty() ? entered : own + QLatin1Char('\n') + entered);
            }
            // A failed write's row carries no settings: the window's are not the ones it tried.
            const bool written = check->outcome != WriteCheck::Outcome::NotWritten;
            if (const auto failure = form_.database().recordOperation(
                    written ? HistoryOperation::Verify : HistoryOperation::Write, written && check->ok(),
                    status.wholeText());
                failure && status.note().isEmpty())
                status.showNote(*failure);
        });
    if (started)
        dialog_.hide();
}
