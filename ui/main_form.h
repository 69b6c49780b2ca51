#pragma once

#include "config/operation_runner.h"
#include "device/clock.h"
#include "device/d2xx.h"
#include "device/detection.h"
#include "device/device_link.h"
#include "device/doctor.h"
#include "record/command_info.h"
#include "record/config_record.h"
#include "record/outcomes.h"
#include "record/prompts.h"
#include "ui/hot_plug_watcher.h"
#include "ui/program_version.h"

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class MainForm;
}
class Binding;
class DeviceDatabase;
class DeviceDetection;
class HotKeyFilter;
class HotPlugWatcher;
class ServiceCommands;
class WindowOperations;
class StatusLine;
class UndoWipe;
class KeyFilters;
class ProgramSettings;
class ProvisioningStation;
class QLabel;
class StationWindow;
struct BatchRow;
enum class HotKey;

// What a read of the unit left unread in the window (the red list of a read that missed queries,
// or the text of one that ended early), or nothing when the window holds what the unit does (or,
// with "do not read", what the engineer means to write).
std::optional<QString> UnreadSettings(ReadOutcome outcome, ReadExtent extent, const CommandInfo &status,
                                      const ConfigRecord &record);

// The one main window. It owns everything for the whole run: the controls (bound by name to the
// record's fields), the link, the status line, the device database and the prompts. Handlers keep
// the names of the window's events; the operations behind them are plain code over these pieces.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The executable's full path: the settings file lies beside it.
        QString executablePath;
        // Message boxes and file dialogs; Qt's own when none is given (tests script their own).
        std::unique_ptr<Prompts> prompts;
        // Where the credentials key lives and where the settings go when the executable's folder
        // cannot be written; the user's config folder when empty.
        QString userConfigFolder;
        // Watch the system for USB plug and unplug notices (udev).
        bool watchHotPlug = true;
        // Says why the bridge could not be opened; none on the virtual unit.
        Doctor doctor;
        // The short system sound at the end of each unit of the provisioning station.
        std::function<void()> beep;
    };

    TMainForm(D2xx &driver, Clock &clock, Options options, QWidget *parent = nullptr);
    ~TMainForm() override;

    // The pieces, for the program's entry and for tests.
    ConfigRecord &record() { return record_; }
    // The window's values as the engineer set them, for the settings file and a profile: the
    // station's forced "do not read" is not his.
    void copyEngineersValues(ConfigRecord &into) const;
    CommandInfo &commandInfo() { return commandInfo_; }
    DeviceLink &link() { return link_; }
    DeviceDatabase &database() { return *database_; }
    Prompts &prompts() { return *prompts_; }
    const QString &IniFileName() const { return iniFileName_; }
    const ProgramVersion &programVersion() const { return version_; }
    DetectionScheduler &detection() { return *scheduler_; }
    // The provisioning station and its batch list (none until the station was first switched on).
    ProvisioningStation &station() { return *station_; }
    StationWindow *stationWindow() const { return stationWindow_.get(); }
    // The operations on the unit, run on the worker thread.
    WindowOperations &operations() { return *operations_; }
    DeviceDetection &deviceDetection() { return *detection_; }
    // The way back from the last reset, default button, profile load or read.
    UndoWipe &undoWipe() { return *undoWipe_; }
    // The control of that name on the form.
    template <typename T = QWidget> T *control(const QString &name) const { return findChild<T *>(name); }

    // Handlers.
    void FormShow();
    void FormDestroy();
    void Button1Click_s();
    void Button2Click();
    void Button5Click();
    void OpenClick();
    void SaveAsClick();
    // "База устройств на сервере...": the registry on a PostgreSQL server as the database in use.
    void ServerDatabaseClick();
    void AnalogDefaultClick();
    void DigitDefaultClick();
    void ButtonResetClick();
    void WriteMethodChange();
    void cbSendMethodChange();
    void PageControl2Change();
    void LinkClick();
    void FormKeyDown(HotKey key);

    // Runs a handler; an error escaping it (a text that is not a whole number) is shown in the
    // standard error box and the program goes on.
    void guarded(const std::function<void()> &handler);

public slots:
    // A device-change notice (the one the window posts itself at construction, and the system's):
    // runs detection, or holds it back until the running operation or start-up has ended.
    void deviceChanged();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectHandlers();
    void showCommandInfo();
    void operationEnded();
    std::optional<bool> runDetection();
    // The provisioning station: while it is on, a pass over the attached units takes detection's
    // place.
    bool stationOn() const;
    void StationBoxClick();
    // "Список устройств...": the batch's list of units, each with its own values over the window's.
    void StationListClick();
    std::optional<bool> runStation();
    void stationUnitEnded(const BatchRow &row);
    void placeStationWindow();
    bool unReadToSave() const;
    // The window's side of detection: run on the window's thread from the worker, values handed
    // over around it.
    void onWindow(const std::function<void()> &change);
    // The settings read as the read buttons run it: a unit that answered can be written.
    void startRead(bool hidden);
    // Taken before a read starts; called once it has ended, it offers the way back to the values
    // the read replaced.
    std::function<void()> beforeRead();
    // A history row of an operation on the unit the window shows, in the database in use (none
    // while no database is chosen); status: the operation's text, the status line's by default.
    void recordHistory(const QString &operation, bool ok, const QString &status = QString(),
                       bool withSettings = false);
    void setLinkHovered(bool hovered);
    // Detection found the unit it knew gone, and nothing attached.
    void showUnplugged();
    // The doctor's sentence as the status line's red note, its details behind "Подробнее...".
    void showDiagnosis(const Diagnosis &diagnosis);
    void showDiagnosisDetails();

    std::unique_ptr<Ui::MainForm> ui_;
    ProgramVersion version_;
    QString iniFileName_;
    QString keyFolder_; // where the key that seals secrets in files is kept
    Clock &clock_;
    ConfigRecord record_;
    CommandInfo commandInfo_;
    DeviceLink link_;
    std::unique_ptr<Prompts> prompts_;
    std::unique_ptr<DeviceDatabase> database_;
    std::unique_ptr<ProgramSettings> settings_;
    std::unique_ptr<Binding> binding_;
    std::unique_ptr<KeyFilters> keyFilters_;
    std::unique_ptr<DeviceDetection> detection_;
    std::unique_ptr<DetectionScheduler> scheduler_;
    std::unique_ptr<HotKeyFilter> hotKeys_;
    std::unique_ptr<HotPlugWatcher> hotPlug_;
    std::unique_ptr<ServiceCommands> service_;
    std::unique_ptr<WindowOperations> operations_;
    std::unique_ptr<ProvisioningStation> station_;
    std::unique_ptr<StationWindow> stationWindow_;
    std::function<void()> beep_;
    // Set while detection runs as an operation: its panels are changed through it.
    OperationRunner::Context *detectionContext_ = nullptr;
    // What detection's read of a unit found, for its history row once the operation has ended.
    std::optional<bool> detectedRead_;
    // What the last read did not bring into the window (its red list), while the window holds that
    // read's mix of the unit's values and its own: a write asks before it puts them into the unit.
    std::optional<QString> unreadSettings_;
    // The same for detection's read, taken over once the operation has ended.
    std::optional<std::optional<QString>> detectedUnread_;
    // Whether the station's unit under way was entered into the database (with its "station" row).
    bool stationUnitEntered_ = false;
    bool closeWhenDone_ = false;
    // The close waits for a write and its check: a failure it ends with keeps the window open.
    bool closeWaitsForWrite_ = false;
    // The last write or station pass was a write whose check the engineer stopped: its red text
    // tells no failure of the write. Set when a write ends and cleared when a pass starts, never by
    // a read that detection starts in between, so a close waiting for the write judges the write.
    bool writeCheckStopped_ = false;
    // Nothing runs before the settings are in: detection is held from construction to the end of
    // the first showing.
    std::unique_ptr<DetectionScheduler::Hold> startHold_;
    // While the station is on, "do not read" is forced on; this is the engineer's own choice.
    bool stationArmed_ = false;
    bool unReadChoice_ = false;
    // Asked by the station's pass on the worker thread before each unit: the window is closing, the
    // units not reached wait (a stop of one unit alone would let the pass go on with the next).
    std::atomic<bool> stationStopping_{false};
    std::unique_ptr<StatusLine> statusLine_;
    std::unique_ptr<UndoWipe> undoWipe_;
    QLabel *link_label_ = nullptr;
    bool shown_ = false;
    // The first detection, at start, has been run.
    bool startScanned_ = false;
    bool destroyed_ = false;
    Doctor doctor_;
    unsigned diagnosedOpenFailures_ = 0;
    QString diagnosisNote_;
    QString diagnosisDetails_;
};

// The one main window of the run; set while it exists.
extern TMainForm *MainForm;
