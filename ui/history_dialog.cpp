#include "ui/history_dialog.h"

#include "record/field_captions.h"
#include "record/fields.h"
#include "registry/device_database.h"
#include "registry/register_store.h"
#include "ui/main_form.h"
#include "ui/window_operations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// What the operation was, as a person names it; a name this version does not know as it stands.
QString operationText(const QString &operation) {
    static const struct {
        const QString &operation;
        const char *text;
    } names[] = {
        {HistoryOperation::Read, QT_TRANSLATE_NOOP("HistoryDialog", "Чтение")},
        {HistoryOperation::Write, QT_TRANSLATE_NOOP("HistoryDialog", "Запись")},
        {HistoryOperation::Verify, QT_TRANSLATE_NOOP("HistoryDialog", "Проверка")},
        {HistoryOperation::Station, QT_TRANSLATE_NOOP("HistoryDialog", "Запись станцией")},
        {HistoryOperation::ClearLog, QT_TRANSLATE_NOOP("HistoryDialog", "Стирание журнала")},
    };
    for (const auto &name : names)
        if (name.operation == operation)
            return QCoreApplication::translate("HistoryDialog", name.text);
    return PrintableHistoryText(operation);
}

QString settingText(const QString &name) {
    const std::optional<Field> field = fieldByName(name);
    return field ? fieldCaption(*field) : PrintableHistoryText(name);
}

enum Column { TimeColumn, UnitColumn, WhoColumn, WhatColumn, ResultColumn, ChangedColumn, ColumnCount };

} // namespace

std::vector<HistoryLine> HistoryLines(std::vector<HistoryRow> rows) {
    // A file keeps its rows in the order they were saved, and a writer that waited for the lock
    // saves an older row after a newer one: compared and shown in the order they were made.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const HistoryRow &a, const HistoryRow &b) { return a.time < b.time; });
    std::vector<HistoryLine> lines;
    lines.reserve(rows.size());
    // Per unit, the settings its last write that went through left in it.
    QHash<int, QJsonObject> held;
    for (const HistoryRow &row : rows) {
        HistoryLine line;
        line.time = row.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        line.unit = QStringLiteral("%1").arg(row.unit, 5, 10, QLatin1Char('0'));
        line.who = PrintableHistoryText(row.osUser) + u'@' + PrintableHistoryText(row.host);
        line.what = operationText(row.operation);
        line.ok = row.ok;
        line.status = PrintableHistoryText(row.status);
        if (row.ok)
            line.result = QCoreApplication::translate("HistoryDialog", "успешно");
        else if (line.status.isEmpty())
            line.result = QCoreApplication::translate("HistoryDialog", "ошибка");
        else
            line.result = QCoreApplication::translate("HistoryDialog", "ошибка: %1").arg(line.status);
        if (!row.settings.isEmpty()) {
            const auto before = held.constFind(row.unit);
            line.firstSettings = before == held.constEnd();
            if (!line.firstSettings)
                for (const QString &name : ChangedSettings(*before, row.settings))
                    line.changed.append(settingText(name));
            // A write that failed may have left anything in the unit; the next one is compared
            // with what the last one that went through wrote.
            if (row.ok)
                held.insert(row.unit, row.settings);
        }
        lines.push_back(std::move(line));
    }
    std::reverse(lines.begin(), lines.end());
    return lines;
}

HistoryDialog::HistoryDialog(const QString &database, const QString &unit, Reader reader, QWidget *parent)
    : QDialog(parent), reader_(std::move(reader)) {
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(tr("История устройства"));
    auto *layout = new QVBoxLayout(this);

    auto *row = new QHBoxLayout;
    auto *label = new QLabel(tr("Номер устройства:"), this);
    row->addWidget(label);
    unit_ = new QLineEdit(unit, this);
    unit_->setObjectName(QStringLiteral("HistoryUnit"));
    unit_->setMaxLength(5);
    unit_->setPlaceholderText(tr("все устройства"));
    unit_->setMaximumWidth(140);
    label->setBuddy(unit_);
    row->addWidget(unit_);
    find_ = new QPushButton(tr("Найти"), this);
    find_->setObjectName(QStringLiteral("HistoryFind"));
    // Enter in the number searches.
    find_->setDefault(true);
    row->addWidget(find_);
    row->addStretch();
    auto *source = new QLabel(this);
    source->setObjectName(QStringLiteral("HistoryDatabase"));
    source->setTextFormat(Qt::PlainText);
    source->setText(database.isEmpty() ? QString() : tr("База устройств: %1").arg(database));
    row->addWidget(source);
    layout->addLayout(row);

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("HistoryRows"));
    table_->setHorizontalHeaderLabels({tr("Время"), tr("Устройство"), tr("Кто"), tr("Операция"),
                                       tr("Результат"), tr("Изменённые настройки")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // The changed settings take the room the others leave; a long list ends in "..." and the
    // tooltip holds all of it.
    table_->horizontalHeader()->setSectionResizeMode(ChangedColumn, QHeaderView::Stretch);
    table_->setMinimumSize(760, 300);
    layout->addWidget(table_);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("HistoryNote"));
    note_->setWordWrap(true);
    note_->setTextFormat(Qt::PlainText);
    layout->addWidget(note_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Only the search answers Enter.
    buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(find_, &QPushButton::clicked, this, &HistoryDialog::FindClick);

    if (database.isEmpty()) {
        find_->setEnabled(false);
        unit_->setEnabled(false);
        showNote(tr("База устройств не открыта. В ней программа хранит записанные устройства и "
                    "историю операций с ними: кто, когда и что читал, записывал или проверял. "
                    "Откройте базу кнопкой «Открыть...» внизу окна или кнопкой «База устройств на "
                    "сервере...», и история появится здесь."),
                 false);
        return;
    }
    FindClick();
}

void HistoryDialog::showNote(const QString &text, bool error) {
    note_->setText(text);
    QPalette palette = note_->palette();
    palette.setColor(QPalette::WindowText, error ? QColor(255, 0, 0) : palette.color(QPalette::Text));
    note_->setPalette(palette);
}

void HistoryDialog::FindClick() {
    if (reading_ || !reader_)
        return;
    const QString number = unit_->text().trimmed();
    HistoryFilter filter;
    if (!number.isEmpty()) {
        bool ok = false;
        const int unit = number.toInt(&ok);
        if (!ok || unit < 1 || unit > 99999) {
            showNote(tr("Номер устройства должен быть от 1 до 99999: %1").arg(number), true);
            return;
        }
        filter.unit = unit;
    }
    reading_ = true;
    find_->setEnabled(false);
    showNote(tr("Чтение истории..."), false);
    // The dialog may be closed before the rows come.
    QPointer<HistoryDialog> self(this);
    reader_(filter, [self, unit = filter.unit](HistoryRead read) {
        if (self)
            self->showRows(read, unit);
    });
}

void HistoryDialog::showRows(const HistoryRead &read, std::optional<int> unit) {
    reading_ = false;
    find_->setEnabled(true);
    if (!read.rows) {
        showNote(tr("История не прочитана: %1").arg(read.error), true);
        return;
    }
    const std::vector<HistoryLine> lines = HistoryLines(*read.rows);
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(lines.size()));
    for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
        const HistoryLine &line = lines[r];
        const QString changed = line.firstSettings ? tr("первая запись в истории") : line.changed.join("; ");
        const QString cells[ColumnCount] = {line.time, line.unit, line.who, line.what, line.result, changed};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == ResultColumn) {
                item->setToolTip(line.status);
                if (!line.ok)
                    item->setForeground(QColor(255, 0, 0));
            }
            if (c == ChangedColumn && !line.changed.isEmpty())
                item->setToolTip(line.changed.join(u'\n'));
            table_->setItem(r, c, item);
        }
    }
    for (int c = 0; c < ChangedColumn; ++c)
        table_->resizeColumnToContents(c);
    const QString count = QString::number(lines.size());
    if (lines.empty())
        showNote(unit ? tr("В истории нет операций с устройством %1").arg(*unit, 5, 10, QLatin1Char('0'))
                      : tr("В истории нет операций"),
                 false);
    else
        showNote(unit ? tr("Операций с устройством %1: %2").arg(*unit, 5, 10, QLatin1Char('0')).arg(count)
                      : tr("Операций со всеми устройствами: %1").arg(count),
                 false);
}

HistoryButton::HistoryButton(TMainForm &form) : QObject(&form), form_(form) {
    QWidget *page = form.control(QStringLiteral("TabSheet5"));
    if (!page)
        return;
    auto *button = new QPushButton(tr("История устройства..."), page);
    button->setObjectName(QStringLiteral("HistoryButton"));
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    // Right of the title "Об устройстве", above the group's frame; nothing the form places is there.
    button->setGeometry(200, 0, 151, 17);
    button->show();
    connect(button, &QPushButton::clicked, this, [this] { form_.guarded([this] { HistoryClick(); }); });
}

void HistoryButton::HistoryClick() {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    DeviceDatabase &database = form_.database();
    const QString name = database.DatabasePath().isEmpty() ? QString() : database.caption();
    // Before a unit was read the number's place holds its caption ("Номер"): then every unit.
    QString unit = form_.record().text(Field::SerNum).trimmed();
    bool number = false;
    const int n = unit.toInt(&number);
    if (!number || n < 1 || n > 99999)
        unit.clear();
    dialog_ = new HistoryDialog(
        name, unit,
        [this](const HistoryFilter &filter, std::function<void(HistoryRead)> done) {
            read(filter, std::move(done));
        },
        &form_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->open();
}

void HistoryButton::read(const HistoryFilter &filter, std::function<void(HistoryRead)> done) {
    DeviceDatabase &database = form_.database();
    if (database.DatabasePath().isEmpty()) {
        done({std::nullopt, tr("База устройств не выбрана")});
        return;
    }
    // Made here, on the window's thread, which owns it; used by the worker while no other
    // operation can touch it.
    RegisterStore &store = database.store();
    auto result = std::make_shared<HistoryRead>();
    const bool started = form_.operations().run(
        [&store, filter, result](OperationRunner::Context &) {
            QString error;
            result->rows = store.history(filter, &error);
            result->error = error;
        },
        [result, done] { done(std::move(*result)); });
    if (started)
        return;
    if (!form_.operations().isRunning()) {
        // Nothing runs and still nothing could start: the window's settings are not in yet. No
        // operation's end would bring the read.
        done({std::nullopt, tr("окно программы ещё не готово к работе")});
        return;
    }
    // An operation on the unit (detection after a plug) is under way: the read follows it.
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *waiting = connect(
        &form_.operations(), &WindowOperations::ended, this,
        [this, filter, done, waiting] {
            disconnect(*waiting);
            read(filter, done);
        },
        Qt::QueuedConnection);
}
