// The provisioning station in the window: while "Записывать каждое подключённое устройство" is on,
// every unit plugged in is written with the window's settings, proved and recorded without a click,
// and the batch is listed in a tool window beside the form.

#include "io/path_names.h"
#include "registry/device_database.h"
#include "settings/credential_vault.h"
#include "settings/manifest.h"
#include "station/provisioning_station.h"
#include "ui/hot_plug_watcher.h"
#include "ui/main_form.h"
#include "ui/station_window.h"
#include "ui/window_operations.h"
#include "ui_main_form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <utility>

namespace {
// Three beeps must be heard as three, not as one long one.
constexpr int BeepSpacingMs = 300;
} // namespace

bool TMainForm::stationOn() const {
    return record_.flag(Field::StationBox);
}

// The box as the engineer clicks it, and as the settings file leaves it at start-up.
void TMainForm::StationBoxClick() {
    const bool on = stationOn();
    if (on && database_->DatabasePath().isEmpty()) {
        // Every unit of a batch goes into the database, so there must be one first.
        record_.setFlag(Field::StationBox, false);
        commandInfo_.show(StationTexts::needsDatabase(), CommandInfo::Colour::Red);
        return;
    }
    if (!on) {
        // The engineer's own "do not read" comes back: units plugged in from now on are read.
        if (stationArmed_)
            record_.setFlag(Field::UnReadBox, unReadChoice_);
        stationArmed_ = false;
        // A batch with rows stays on view, so its report can still be saved; the next one starts
        // when the station is switched on again.
        if (stationWindow_ && station_->batch().rows().isEmpty())
            stationWindow_->hide();
        commandInfo_.show(QString(), CommandInfo::Colour::Black);
        return;
    }
    // A new batch takes the list's place: a report not saved yet is not dropped without a word.
    const ProvisioningBatch &previous = station_->batch();
    if (previous.hasUnreportedRows() &&
        prompts_->message(StationTexts::caption(),
                          StationTexts::dropUnsavedBatch(int(previous.rows().size())),
                          Prompts::Icon::Question, Prompts::Buttons::YesNo) != Prompts::Answer::Yes) {
        record_.setFlag(Field::StationBox, false);
        commandInfo_.show(QString(), CommandInfo::Colour::Black);
        return;
    }
    // The window's settings are what the batch writes: nothing may read over them meanwhile. The
    // engineer's own choice is kept for when the station is switched off.
    if (!stationArmed_)
        unReadChoice_ = record_.flag(Field::UnReadBox);
    stationArmed_ = true;
    record_.setFlag(Field::UnReadBox, true);
    station_->startBatch(true);
    if (!stationWindow_) {
        stationWindow_ = std::make_unique<StationWindow>(
            *prompts_,
            [this](const QString &text, bool failed) {
                commandInfo_.show(text, failed ? CommandInfo::Colour::Red : CommandInfo::Colour::Black);
            },
            this);
        // The report is written from the list's copy, which only changes between units; the save
        // button waits while an operation runs all the same, so the file shows the batch as listed.
        connect(&operations_->runner(), &OperationRunner::started, stationWindow_.get(),
                [this] { stationWindow_->setBusy(true); });
        connect(&operations_->runner(), &OperationRunner::finished, stationWindow_.get(),
                [this] { stationWindow_->setBusy(false); });
        // The batch counts as reported up to the rows the file holds.
        connect(stationWindow_.get(), &StationWindow::reportWritten, this,
                [this](int rows) { station_->batch().markReported(rows); });
    }
    stationWindow_->showBatch(station_->batch());
    placeStationWindow();
    stationWindow_->show();
    commandInfo_.show(StationTexts::modeOn(), CommandInfo::Colour::Black);
}

// The list is taken whole or not at all, and only while no batch runs: a batch keeps the list it
// started with.
void TMainForm::StationListClick() {
    if (stationOn()) {
        commandInfo_.show(tr("Список устройств меняется, когда запись каждого подключённого "
                             "устройства выключена"),
                          CommandInfo::Colour::Red);
        return;
    }
    Prompts::FileDialog dialog;
    dialog.title = tr("Список устройств партии");
    dialog.filter = tr("Таблица CSV (*.csv);;Все файлы (*)");
    dialog.defaultExtension = QStringLiteral("csv");
    if (const auto &held = station_->manifest())
        dialog.fileName = held->name();
    const std::optional<QString> path = prompts_->openFile(dialog);
    if (!path)
        return;
    QString failure;
    const auto bytes = ReadProfileBytes(*path, failure);
    if (!bytes) {
        commandInfo_.show(tr("Не удалось открыть список устройств %1").arg(failure),
                          CommandInfo::Colour::Red);
        return;
    }
    CredentialVault vault(keyFolder_);
    const ManifestRead read = ReadManifest(*bytes, FileNameOf(*path), vault, false);
    if (!read.ok()) {
        // The first problem in the status line, all of them in the box.
        commandInfo_.show(read.refusals.first(), CommandInfo::Colour::Red);
        prompts_->message(StationTexts::caption(),
                          tr("Список устройств не принят:\n") + read.refusals.join(u'\n'),
                          Prompts::Icon::Error, Prompts::Buttons::Ok);
        return;
    }
    Manifest manifest = read.manifest;
    const int units = int(manifest.rows().size());
    station_->setManifest(std::move(manifest));
    commandInfo_.show(tr("Список устройств: %1, устройств: %2").arg(FileNameOf(*path)).arg(units),
                      CommandInfo::Colour::Black);
}

// What the settings file keeps of "do not read" is the engineer's own choice, not the station's.
bool TMainForm::unReadToSave() const {
    return stationArmed_ ? unReadChoice_ : record_.flag(Field::UnReadBox);
}

// Beside the form, inside the screen's free area, where it hides nothing of the form.
void TMainForm::placeStationWindow() {
    QScreen *screen = this->screen();
    if (!screen)
        return;
    // Before it was ever shown the window has no frame yet: the form's frame is the best guess.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    const QSize outer = stationWindow_->size().grownBy(frame);
    const QRect place = PlaceBeside(frameGeometry(), outer, screen->availableGeometry());
    stationWindow_->resize(place.size().shrunkBy(frame));
    stationWindow_->move(place.topLeft());
}
std::optional<bool> TMainForm::runStation() {
    auto again = std::make_shared<bool>(false);
    // A unit the station enters goes with a "station" row; its check, or the failure of a unit that
    // never got that far, adds a row of its own when the unit ends.
    RecordUnitCallback recordUnit = [this, enter = database_->recordUnitCallback(HistoryOperation::Station)] {
        stationUnitEntered_ = true;
        return enter();
    };
    // A check stopped in a write before the pass is not the pass's: a failed unit keeps the window open.
    writeCheckStopped_ = false;
    const bool started = operations_->run(
        [this, again, recordUnit](OperationRunner::Context &context) {
            *again = station_->RunPass(context.session(), context.recordOnOwner(recordUnit),
                                       [this, &context](const BatchRow &row) {
                                           // The batch is read on the window's thread only while
                                           // the worker waits here.
                                           context.onOwner([&] { stationUnitEnded(row); });
                                       });
        },
        [this, again] {
            operations_->setInputEnabled(ui_->Button5, record_.FirmwareVersion() > 0);
            if (stationWindow_)
                stationWindow_->showBatch(station_->batch());
            scheduler_->ended(*again);
        });
    if (!started)
        return true;
    return std::nullopt;
}

// Seen and heard across the bench: the unit's result in green or red, one beep for a unit done,
// three for one that failed.
void TMainForm::stationUnitEnded(const BatchRow &row) {
    recordHistory(std::exchange(stationUnitEntered_, false) ? HistoryOperation::Verify
                                                            : HistoryOperation::Station,
                  row.ok, row.result);
    if (stationWindow_)
        stationWindow_->showBatch(station_->batch());
    const QString number = QStringLiteral("%1").arg(row.unitNumber, 5, 10, QLatin1Char('0'));
    if (row.ok)
        commandInfo_.show(QStringLiteral("%1: %2. %3").arg(number, row.result, StationTexts::modeOn()),
                          CommandInfo::Colour::Green);
    else
        commandInfo_.show(QStringLiteral("%1: %2").arg(number, row.result), CommandInfo::Colour::Red);
    const int beeps = row.ok ? 1 : 3;
    for (int i = 0; i < beeps; ++i)
        QTimer::singleShot(i * BeepSpacingMs, this, [this] {
            if (beep_)
                beep_();
        });
}
