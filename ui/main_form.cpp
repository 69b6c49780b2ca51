#include "ui/main_form.h"

#include "config/read_settings.h"
#include "config/service_commands.h"
#include "config/session.h"
#include "config/verified_write.h"
#include "config/write_settings.h"
#include "device/detection.h"
#include "record/conversion_error.h"
#include "registry/device_database.h"
#include "registry/store_uri.h"
#include "settings/program_settings.h"
#include "station/provisioning_station.h"
#include "ui/application_texts.h"
#include "ui/binding.h"
#include "ui/field_focus.h"
#include "ui/history_dialog.h"
#include "ui/hot_keys.h"
#include "ui/hot_plug_watcher.h"
#include "ui/key_filters.h"
#include "ui/language_choice.h"
#include "ui/main_form_layout.h"
#include "ui/page_keys.h"
#include "ui/profile_buttons.h"
#include "ui/qt_prompts.h"
#include "ui/server_database_dialog.h"
#include "ui/setting_search.h"
#include "ui/site_settings.h"
#include "ui/station_window.h"
#include "ui/status_line.h"
#include "ui/tab_order.h"
#include "ui/time_typing.h"
#include "ui/undo_wipe.h"
#include "ui/whole_values.h"
#include "ui/window_operations.h"
#include "ui_main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

TMainForm *MainForm = nullptr;

namespace {

// The notice the window posts itself at construction, standing for the system's device-change
// message: it is handled once the message loop runs, after the settings were loaded.
const QEvent::Type DeviceChangeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The status line's size is kept in points, as the operations set it (a read of a unit that is not
// configured makes it 12); the window lays its captions out in pixels.
constexpr int CommandInfoPoints = 16; // 21 pixels

// The system's hot-light colour, in which a link rests.
const QColor HotLight(0x00, 0x66, 0xCC);

} // namespace

TMainForm::TMainForm(D2xx &driver, Clock &clock, Options options, QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::MainForm>()), version_(ReadProgramVersion()), clock_(clock),
      link_(driver, clock), prompts_(std::move(options.prompts)),
      beep_(options.beep ? std::move(options.beep) : [] { QApplication::beep(); }),
      doctor_(std::move(options.doctor)) {
    MainForm = this;
    // 1. The window and its controls from the form description.
    setupMainForm(*ui_, this);
    setFixedSize(365, 574);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    if (!prompts_)
        prompts_ = std::make_unique<QtPrompts>(this);

    // 2. The settings file's place.
    const QString userFolder =
        options.userConfigFolder.isEmpty() ? UserConfigFolder() : options.userConfigFolder;
    iniFileName_ = ::IniFileName(options.executablePath, userFolder);
    keyFolder_ = userFolder;
    settings_ = std::make_unique<ProgramSettings>(iniFileName_, userFolder);
    // 3. The device database, empty until the settings name one.
    database_ = std::make_unique<DeviceDatabase>(record_, commandInfo_, *prompts_);

    binding_ = std::make_unique<Binding>(record_, this);
    keyFilters_ = std::make_unique<KeyFilters>();
    keyFilters_->attachAll(this);
    (new TimeTyping(this))->attachAll(this);
    (new WholeValues(this))->attachAll(this);
    KeepRadioGroupsOneStop(this);
    new PageKeys(this);
    commandInfo_.setFontSize(CommandInfoPoints);
    statusLine_ = std::make_unique<StatusLine>(commandInfo_, ui_->CommandInfo);
    // The doctor's sentence carries the way to its details.
    statusLine_->setTrailer([this] {
        return !commandInfo_.note().isEmpty() && commandInfo_.note() == diagnosisNote_
                   ? tr(" <a href=\"#diagnosis\">Подробнее...</a>")
                   : QString();
    });
    connect(&commandInfo_, &CommandInfo::changed, this, &TMainForm::showCommandInfo);
    ui_->CommandInfo->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(ui_->CommandInfo, &QLabel::linkActivated, this,
            [this] { guarded([this] { showDiagnosisDetails(); }); });
    showCommandInfo();
    ShowElided(ui_->DbFileName, database_->caption());
    connect(database_.get(), &DeviceDatabase::captionChanged, ui_->DbFileName,
            [this](const QString &caption) { ShowElided(ui_->DbFileName, caption); });

    link_label_ = ui_->Link;
    link_label_->setText(MakerSiteCaption());
    link_label_->setCursor(Qt::PointingHandCursor);
    link_label_->installEventFilter(this);
    setLinkHovered(false);

    // Detection runs on the operations' worker thread; what it changes in the window is changed on
    // the window's thread, with the record handed over around it.
    DetectionView view;
    view.setSerNum = [this](const QString &text) { onWindow([&] { record_.setText(Field::SerNum, text); }); };
    view.setPanel16 = [this](const QString &text) {
        onWindow([&] { record_.setText(Field::Panel16, text); });
    };
    view.setButton5Enabled = [this](bool on) {
        onWindow([&] { operations_->setInputEnabled(ui_->Button5, on); });
    };
    view.ShowDeviceMac = [this](int n) { onWindow([&] { record_.ShowDeviceMac(n); }); };
    // The new unit's firmware is unknown until its read: no "Ver. 0.0" in the panel meanwhile.
    view.forgetFirmwareVersion = [this] {
        onWindow([&] {
            record_.setFirmwareVersion(0, 0);
            record_.setText(Field::Panel16, DeviceDetection::NoFirmwareText);
        });
    };
    view.Button1Click = [this] {
        Session &session = detectionContext_->session();
        ReadExtent extent = ReadExtent::Whole;
        const ReadOutcome outcome = ReadSettings(session, &extent);
        if (outcome != ReadOutcome::LinkNotOpened) {
            detectedRead_ = outcome == ReadOutcome::Read && extent != ReadExtent::Partial;
            detectedUnread_ = UnreadSettings(outcome, extent, session.status, session.record);
        }
        return outcome;
    };
    detection_ = std::make_unique<DeviceDetection>(driver, link_, clock_, std::move(view));
    service_ = std::make_unique<ServiceCommands>(Session{record_, link_, commandInfo_, *prompts_});
    station_ = std::make_unique<ProvisioningStation>(driver);
    // A field that is no number is named in a unit's row as the window names it.
    station_->setStopBefore([this] { return stationStopping_.load(); });
    station_->setDescribeError([](const ConversionError &error) { return ConversionErrorText(error); });
    scheduler_ =
        std::make_unique<DetectionScheduler>([this] { return stationOn() ? runStation() : runDetection(); });
    // A notice that comes before the settings are loaded (a unit unplugged while the program
    // starts) would run detection on a copy of the defaults, which would then be copied over the
    // loaded values: it waits, like the notice posted below.
    startHold_ = std::make_unique<DetectionScheduler::Hold>(*scheduler_);
    WindowOperations::Parts parts;
    parts.window = this;
    parts.statusLine = ui_->CommandInfo;
    parts.inputs = {ui_->PageControl2, ui_->Button5, ui_->Button1, ui_->Button2, ui_->Open, ui_->SaveAs};
    parts.scheduler = scheduler_.get();
    parts.guarded = [this](const std::function<void()> &handler) { guarded(handler); };
    operations_ =
        std::make_unique<WindowOperations>(record_, link_, commandInfo_, *prompts_, std::move(parts));
    connect(operations_.get(), &WindowOperations::ended, this, &TMainForm::operationEnded);
    undoWipe_ = std::make_unique<UndoWipe>(record_, commandInfo_, this, ui_->CommandInfo, ui_->Link);
    undoWipe_->setBusy([this] { return operations_->isRunning(); });
    connect(&operations_->runner(), &OperationRunner::started, undoWipe_.get(), &UndoWipe::refresh);
    connect(operations_.get(), &WindowOperations::ended, undoWipe_.get(), &UndoWipe::refresh);
    undoWipe_->setReachesControl(
        [this](QObject *control, const QKeyEvent &press) { return !keyFilters_->drops(control, press); });
    // The combo rules run at the program's own changes only when it calls them, as after a load.
    undoWipe_->setRestored([this] {
        WriteMethodChange();
        cbSendMethodChange();
    });
    hotKeys_ =
        std::make_unique<HotKeyFilter>(this, [this](HotKey key) { guarded([&] { FormKeyDown(key); }); });
    qApp->installEventFilter(hotKeys_.get());
    if (options.watchHotPlug) {
        hotPlug_ = std::make_unique<HotPlugWatcher>(makeHotPlugSource([this] { return quintptr(winId()); }));
        connect(hotPlug_.get(), &HotPlugWatcher::devicesChanged, this, &TMainForm::deviceChanged);
    }
    connectHandlers();
    new ProfileButtons(*this, userFolder);
    new LanguageChoice(*this, *settings_);
    new SettingSearch(*this);
    new HistoryButton(*this);

    // 4. Detection at start, once the message loop runs and the settings are in.
    QCoreApplication::postEvent(this, std::make_unique<QEvent>(DeviceChangeEvent).release());

    // 5. The title, as the window caption and the application's.
    const QString title = ProgramTitle(version_);
    SetApplicationTitle(title);
    setWindowTitle(title);
}

TMainForm::~TMainForm() {
    // The window is going: the status line no longer follows the end of an operation still running.
    statusLine_.reset();
    // An operation still running ends first (at its next step), with the link closed, so the
    // settings saved below are the ones it leaves.
    stationStopping_ = true;
    if (operations_)
        operations_->finish();
    FormDestroy();
    if (hotKeys_)
        qApp->removeEventFilter(hotKeys_.get());
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::connectHandlers() {
    const auto on = [this](QPushButton *button, void (TMainForm::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    on(ui_->Button1, &TMainForm::Button1Click_s);
    on(ui_->Button5, &TMainForm::Button5Click);
    on(ui_->Button2, &TMainForm::Button2Click);
    on(ui_->Open, &TMainForm::OpenClick);
    on(ui_->SaveAs, &TMainForm::SaveAsClick);
    on(ui_->ServerDatabase, &TMainForm::ServerDatabaseClick);
    on(ui_->StationList, &TMainForm::StationListClick);
    connect(ui_->StationBox, &QCheckBox::clicked, this, [this] { guarded([&] { StationBoxClick(); }); });
    on(ui_->AnalogDefault, &TMainForm::AnalogDefaultClick);
    on(ui_->DigitDefault, &TMainForm::DigitDefaultClick);
    on(ui_->ButtonReset, &TMainForm::ButtonResetClick);
    // The combo rules run when the user picks an item; the program's own changes call them itself.
    connect(ui_->WriteMethod, &QComboBox::activated, this, [this] { guarded([&] { WriteMethodChange(); }); });
    connect(ui_->cbSendMethod, &QComboBox::activated, this,
            [this] { guarded([&] { cbSendMethodChange(); }); });
    connect(ui_->PageControl2, &TabRows::currentChanged, this,
            [this] { guarded([&] { PageControl2Change(); }); });
}

void TMainForm::guarded(const std::function<void()> &handler) {
    try {
        handler();
    } catch (const ConversionError &error) {
        // The box says which field; once it is closed the field is in sight with the focus.
        prompts_->message(windowTitle(), ConversionErrorText(error), Prompts::Icon::Error,
                          Prompts::Buttons::Ok);
        if (error.field())
            FocusControl(binding_->control(*error.field()));
    } catch (const std::exception &error) {
        prompts_->message(windowTitle(), QString::fromLocal8Bit(error.what()), Prompts::Icon::Error,
                          Prompts::Buttons::Ok);
    }
}

bool TMainForm::event(QEvent *event) {
    if (event->type() == DeviceChangeEvent) {
        deviceChanged();
        return true;
    }
    return QWidget::event(event);
}

void TMainForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    guarded([this] { FormShow(); });
}

// Loads the settings file, opens the last database and brings every derived state in line.
// Detection waits until all of it is done, so an attached unit's values win over the file's.
void TMainForm::FormShow() {
    DetectionScheduler::Hold hold(*scheduler_);
    // Whatever happens below, detection may run once this ends.
    const std::unique_ptr<DetectionScheduler::Hold> startHold = std::move(startHold_);
    record_.ShowDeviceMac(0);
    settings_->LoadProgramSettings(record_, *database_);
    // Told once, before anything else happens: the fields stand empty, and the engineer must know
    // that the stored values are kept, not lost, until he types new ones.
    if (const QString unopened = settings_->UnopenedSecretsMessage(); !unopened.isEmpty())
        prompts_->message(QStringLiteral("Lumivane"), unopened, Prompts::Icon::Warning, Prompts::Buttons::Ok);
    operations_->setReady();
    PageControl2Change();
    // A unit plugged in to be looked at must not be overwritten because the mode was left on
    // yesterday: the engineer says so once.
    if (stationOn() &&
        prompts_->message(StationTexts::caption(), StationTexts::stillOnAtStart(), Prompts::Icon::Question,
                          Prompts::Buttons::YesNo) != Prompts::Answer::Yes)
        record_.setFlag(Field::StationBox, false);
    if (stationOn())
        StationBoxClick();
    binding_->refreshAll();
}

void TMainForm::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    if (!shown_)
        return; // nothing was loaded, so nothing is saved over the file
    // The station's forced "do not read" is not the engineer's: the file keeps the engineer's.
    record_.setFlag(Field::UnReadBox, unReadToSave());
    guarded([this] { settings_->SaveProgramSettings(record_, *database_, *prompts_); });
}

void TMainForm::copyEngineersValues(ConfigRecord &into) const {
    into.copyValuesFrom(record_);
    into.setFlag(Field::UnReadBox, unReadToSave());
}

void TMainForm::deviceChanged() {
    scheduler_->notice();
}

void TMainForm::showDiagnosis(const Diagnosis &diagnosis) {
    diagnosisNote_ = diagnosis.sentence;
    diagnosisDetails_ = diagnosis.details;
    commandInfo_.showNote(diagnosis.sentence);
}

void TMainForm::showDiagnosisDetails() {
    if (!diagnosisDetails_.isEmpty())
        prompts_->message(QStringLiteral("Lumivane"), diagnosisDetails_, Prompts::Icon::Information,
                          Prompts::Buttons::Ok);
}

void TMainForm::OpenClick() {
    DetectionScheduler::Hold hold(*scheduler_);
    database_->OpenClick();
}

void TMainForm::SaveAsClick() {
    DetectionScheduler::Hold hold(*scheduler_);
    database_->SaveAsClick();
}

void TMainForm::ServerDatabaseClick() {
    DetectionScheduler::Hold hold(*scheduler_);
    const QString current = database_->DatabasePath();
    ServerDatabaseDialog dialog(IsServerDatabase(current) ? current : QString(), this);
    if (dialog.exec() == QDialog::Accepted)
        database_->OpenServerDatabase(dialog.uri());
}

void TMainForm::AnalogDefaultClick() {
    UndoWipe::Watch watch(*undoWipe_, Wipe::AnalogDefaults);
    record_.AnalogDefaultClick();
}

void TMainForm::DigitDefaultClick() {
    UndoWipe::Watch watch(*undoWipe_, Wipe::DigitDefaults);
    record_.DigitDefaultClick();
}

void TMainForm::ButtonResetClick() {
    // The station's forced "do not read" stays through the undo; the engineer's choice behind it
    // comes back with the values.
    UndoWipe::Watch watch(*undoWipe_, Wipe::Reset,
                          [this, choice = unReadChoice_] { unReadChoice_ = choice; });
    record_.ButtonResetClick();
    // The station writes the window's settings as they stand: it never reads over them. The reset
    // cleared the engineer's own choice, which comes back when the station is switched off.
    if (stationArmed_) {
        unReadChoice_ = false;
        record_.setFlag(Field::UnReadBox, true);
    }
}

// The period labels and the sending fields' enables follow the record's values at every change,
// so these rules only have to show the record again.
void TMainForm::WriteMethodChange() {
    binding_->refreshAll();
}

void TMainForm::cbSendMethodChange() {
    binding_->refreshAll();
}

// The simple view shows the address, recording, server and digital-input panels and the analog
// polling period on its own two pages; there is only one of each control, so they move between
// the views with their values.
void TMainForm::PageControl2Change() {
    const bool simple = ui_->PageControl2->currentPage() == ui_->TabSheet10;
    struct Move {
        QWidget *control;
        QWidget *simplePage;
        int simpleTop; // -1: keeps its top
        QWidget *extendedPage;
        int extendedTop;
    };
    const Move moves[] = {
        {ui_->Panel2, ui_->TabSheet12, 1, ui_->TabSheet1, 0},
        {ui_->Panel3, ui_->TabSheet12, 101, ui_->TabSheet4, 8},
        {ui_->Panel4, ui_->TabSheet12, 282, ui_->TabSheet3, 8},
        {ui_->Panel1, ui_->TabSheet13, -1, ui_->TabSheet2, -1},
        {ui_->AnalogTime, ui_->TabSheet13, 240, ui_->TabSheet7, 211},
    };
    for (const Move &move : moves) {
        QWidget *page = simple ? move.simplePage : move.extendedPage;
        const int top = simple ? move.simpleTop : move.extendedTop;
        QRect place = move.control->geometry();
        if (top >= 0)
            place.moveTop(top);
        if (move.control == ui_->Panel3)
            place.setHeight(178);
        if (move.control->parentWidget() != page)
            move.control->setParent(page);
        move.control->setGeometry(place);
        move.control->show();
    }
    // A moved control went to the end of the focus chain: Tab follows the view as it now looks.
    ApplyVisualTabOrder(this);
}

void TMainForm::LinkClick() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(MakerSiteAddress)));
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == link_label_) {
        switch (event->type()) {
        case QEvent::Enter:
            setLinkHovered(true);
            break;
        case QEvent::Leave:
            setLinkHovered(false);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                guarded([this] { LinkClick(); });
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::setLinkHovered(bool hovered) {
    QFont font = link_label_->font();
    font.setUnderline(hovered);
    link_label_->setFont(font);
    QPalette palette = link_label_->palette();
    palette.setColor(QPalette::WindowText, hovered ? QColor(Qt::blue) : HotLight);
    link_label_->setPalette(palette);
}

// A refused open ends its operation with a red text; the doctor says why under it. The status line
// shows itself (StatusLine). The doctor opens and claims the bridge itself, so it never runs while
// an operation holds the link (a red text in the middle of a write is no refused open), and only
// for an operation whose open the driver refused.
void TMainForm::showCommandInfo() {
    if (!doctor_ || !operations_ || operations_->isRunning() || !commandInfo_.isRed())
        return;
    if (link_.openFailures() != diagnosedOpenFailures_) {
        diagnosedOpenFailures_ = link_.openFailures();
        showDiagnosis(doctor_()); // shows the status line again, with the note
    }
}

void TMainForm::operationEnded() {
    showCommandInfo();
    // A refusal the operation got past (detection tries the next unit) is not diagnosed later,
    // under another operation's red text.
    diagnosedOpenFailures_ = link_.openFailures();
}
