// The provisioning station in the window: while "Записывать каждое подключённое устройство" is on,
// every unit plugged in is written with the window's settings, proved and recorded without a click,
// and the batch is listed in a tool window beside the form.

#include "files/device_database.h"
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
        // A batch with rows stays on view, so its report can still be saved; the next one starts
        // when the station is switched on again.
        if (stationWindow_ && station_->batch().rows().isEmpty())
            stationWindow_->hide();
        commandInfo_.show(QString(), CommandInfo::Colour::Black);
        return;
    }
    // The window's settings are what the batch writes: nothing may read over them meanwhile.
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
                [this] { stationWindow_->reportButton()->setEnabled(false); });
    }
    stationWindow_->showBatch(station_->batch());
    placeStationWindow();
    stationWindow_->show();
    commandInfo_.show(StationTexts::modeOn(), CommandInfo::Colour::Black);
}

// Beside the form, where it hides nothing of it: on the left when there is room (the demo's tool
// window takes the right), else on the right.
void TMainForm::placeStationWindow() {
    const QRect frame = frameGeometry();
    QPoint place = frame.topLeft() - QPoint(stationWindow_->frameGeometry().width() + 8, 0);
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (place.x() < area.left())
            place = frame.topRight() + QPoint(8, 0);
        place.setY(std::max(area.top(), place.y()));
    }
    stationWindow_->move(place);
}

std::optional<bool> TMainForm::runStation() {
    auto again = std::make_shared<bool>(false);
    RecordUnitCallback recordUnit = database_->recordUnitCallback();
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
