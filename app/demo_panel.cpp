/*
 * Lets a person act on the virtual unit at index 0: plug it, swap it, change its firmware, give it
 * faults. A plug change goes to the driver, whose onDeviceChange comes back here and, after a
 * delay, calls notice_, by which the main window learns of it. Swaps, faults and delayed plug-ins
 * pass through whenIdle, because an operation may be using the unit. The driver has to outlive the
 * panel, whose destructor still writes to it.
 */
#include "app/demo_panel.h"

#include "sim/sample_unit.h"
#include "sim/virtual_d2xx.h"
#include "ui/main_form.h"
#include "ui/window_operations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QByteArrayList DemoPanel::firmwares() {
    return {"0.99", "1.01", "1.02"};
}

VirtualUnit &DemoPanel::addUnit(VirtualD2xx &driver, const QByteArray &serialNumber,
                                const QByteArray &firmware) {
    VirtualUnit &unit = driver.addDevice("Quorvatex", serialNumber);
    unit.firmwareVersion = firmware;
    LoadSampleConfiguration(unit);
    unit.debugLog = sampleDebugLog();
    return unit;
}

QByteArray DemoPanel::sampleDebugLog() {
    QByteArray log;
    const char *lines[] = {
        "00:00:01 boot v1\r\n",
        "00:00:02 wifi: scanning\r\n",
        "00:00:05 wifi: joined fleet\r\n",
        "00:00:06 dhcp: 192.168.0.50\r\n",
        "00:00:07 gps: no fix\r\n",
        "00:01:12 gps: fix 3d, 7 sats\r\n",
        "00:01:13 track: point 1\r\n",
        "00:02:13 track: point 2\r\n",
        "00:02:40 in1: closed\r\n",
        "00:03:00 server: connect\r\n",
        "00:03:01 server: sent 2 points\r\n",
        "00:03:02 server: closed\r\n",
        "00:04:13 track: point 3\r\n",
        "00:05:00 ain1: 512\r\n",
        "00:05:13 track: point 4\r\n",
    };
    for (const char *line : lines)
        log.append(line);
    return log;
}

DemoPanel::DemoPanel(VirtualD2xx &driver, std::function<void()> notice, int plugInDelayMs, int noticeDelayMs,
                     QWidget *parent)
    : QWidget(parent, Qt::Tool), driver_(driver), notice_(std::move(notice)), noticeDelayMs_(noticeDelayMs) {
    setWindowTitle(tr("Виртуальное устройство"));
    if (driver_.deviceCount() == 0)
        addUnit(driver_, "12345");
    driver_.setPlugged(0, false);
    // Replaces a handler set earlier, such as main's. The timer is bound to the panel, so a notice
    // still waiting is dropped with it.
    driver_.onDeviceChange = [this] {
        QTimer::singleShot(noticeDelayMs_, this, [this] {
            if (notice_)
                notice_();
        });
    };

    plug_ = new QPushButton(this);
    connect(plug_, &QPushButton::clicked, this, [this] { setPlugged(!driver_.isPlugged(0)); });
    next_ = new QPushButton(tr("Следующее устройство"), this);
    next_->setObjectName(QStringLiteral("NextUnit"));
    next_->setToolTip(tr("Отключить устройство и подключить другое, со следующим номером"));
    connect(next_, &QPushButton::clicked, this, [this] { whenIdle([this] { plugNextUnit(); }); });
    firmware_ = new QComboBox(this);
    for (const QByteArray &version : firmwares())
        firmware_->addItem(QString::fromLatin1(version));
    firmware_->setCurrentText(QString::fromLatin1(driver_.unit(0).firmwareVersion));
    // activated comes only from the user's choice, so the setCurrentText in setFirmware does not
    // call back here.
    connect(firmware_, &QComboBox::activated, this,
            [this] { setFirmware(firmware_->currentText().toLatin1()); });
    state_ = new QLabel(this);
    silent_ = new QCheckBox(tr("Не отвечает на часть команд"), this);
    connect(silent_, &QCheckBox::toggled, this, [this](bool on) { setSilent(on); });
    ignoring_ = new QCheckBox(tr("Не принимает период записи"), this);
    ignoring_->setObjectName(QStringLiteral("IgnoresASetting"));
    ignoring_->setToolTip(tr("Отвечает, что принял период записи точек, но оставляет прежний: "
                             "измените период и нажмите «Установить»"));
    connect(ignoring_, &QCheckBox::toggled, this, [this](bool on) { setIgnoring(on); });

    auto *form = new QFormLayout(this);
    form->addRow(tr("Прошивка:"), firmware_);
    form->addRow(silent_);
    form->addRow(ignoring_);
    form->addRow(state_);
    form->addRow(plug_);
    form->addRow(next_);
    refresh();

    // A negative delay leaves the unit unplugged. The event loop runs the timer, so even with 0
    // the second constructor has set busy_ by then.
    if (plugInDelayMs >= 0)
        QTimer::singleShot(plugInDelayMs, this, [this] { whenIdle([this] { setPlugged(true); }); });
}

DemoPanel::DemoPanel(VirtualD2xx &driver, TMainForm &form)
    : DemoPanel(
          driver, [&form] { form.deviceChanged(); }, PlugInDelayMs, NoticeDelayMs, &form) {
    // The window shows itself only after its settings are in (a dialog may come first).
    form.installEventFilter(this);
    // The unit belongs to the worker thread while an operation runs: the panel waits.
    WindowOperations &operations = form.operations();
    busy_ = [&operations] { return operations.isRunning(); };
    connect(&operations.runner(), &OperationRunner::started, this, [this] { setEnabled(false); });
    connect(&operations.runner(), &OperationRunner::finished, this, [this] { setEnabled(true); });
}

// Runs the change at once when idle, otherwise looks again every 100 ms: an operation that ends
// 250 ms after the call lets it through at about 300 ms. Destroying the panel drops a waiting
// change.
void DemoPanel::whenIdle(std::function<void()> change) {
    if (!busy_()) {
        change();
        return;
    }
    QTimer::singleShot(100, this,
                       [this, change = std::move(change)]() mutable { whenIdle(std::move(change)); });
}

// Each of these adds its faults to the unit's; the panel clears them first (applyFaults).
void DemoPanel::makeSilent(VirtualUnit &unit, bool silent) {
    if (!silent)
        return;
    for (const char *command : {"GSM_GET_SMS", "GSM_GET_CPOINT"})
        unit.setFault(command, Fault::NoReply);
    unit.setFrameFault(static_cast<int>(ParameterRecordSizes.size()) - 1, Fault::NoReply);
}

void DemoPanel::makeIgnoring(VirtualUnit &unit, bool ignoring) {
    if (!ignoring)
        return;
    // Unlike NoReply, the unit answers as if it had taken the value and keeps the old one.
    unit.setFault("FL_SET_RATE", Fault::Ignored);
    unit.setFrameFault(128, Fault::Ignored); // record 0, which carries the recording period
}

// Reads the boxes when it runs, not when it was asked for, so calls that waited together end in
// the same state. Clearing first lets an unticked box take its fault away; it also drops faults
// set by other code.
void DemoPanel::applyFaults() {
    VirtualUnit &unit = driver_.unit(0);
    unit.clearFaults();
    makeSilent(unit, silent_->isChecked());
    makeIgnoring(unit, ignoring_->isChecked());
}

// A call that changes the box comes back once through toggled; the second setChecked changes
// nothing, so it ends there. The faults are then applied twice, with the same result.
void DemoPanel::setSilent(bool silent) {
    silent_->setChecked(silent);
    whenIdle([this] { applyFaults(); });
}

void DemoPanel::setIgnoring(bool ignoring) {
    ignoring_->setChecked(ignoring);
    whenIdle([this] { applyFaults(); });
}

bool DemoPanel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Show && watched == parentWidget() && !isVisible()) {
        QWidget *form = parentWidget();
        // The zero timer lets the window handle its own Show before its frame is measured.
        QTimer::singleShot(0, this, [this, form] {
            move(form->frameGeometry().topRight() + QPoint(16, 0));
            show();
        });
    }
    return QWidget::eventFilter(watched, event);
}

DemoPanel::~DemoPanel() {
    // The handler captures this, so it must not outlive the panel.
    driver_.onDeviceChange = nullptr;
}

void DemoPanel::setPlugged(bool plugged) {
    // Skipped when nothing changes, so a delayed plug-in does nothing if the user was quicker.
    if (driver_.isPlugged(0) != plugged)
        driver_.setPlugged(0, plugged);
    refresh();
}

// Reflashing means unplugging: the unit is taken off the bus and plugged in again once the
// window has seen it gone, so detection reads it again with the new firmware.
void DemoPanel::setFirmware(const QByteArray &version) {
    driver_.unit(0).firmwareVersion = version;
    firmware_->setCurrentText(QString::fromLatin1(version));
    if (driver_.isPlugged(0)) {
        setPlugged(false);
        // Twice the notice delay: with 300 ms the window hears of the unplugging at 300 and the
        // unit returns at 600 or later.
        QTimer::singleShot(noticeDelayMs_ * 2, this, [this] { whenIdle([this] { setPlugged(true); }); });
    }
    refresh();
}

// When idle, the button's click runs this before click() returns, so the station run sets its
// fault on the new unit after the click; set earlier, applyFaults would wipe it.
void DemoPanel::plugNextUnit() {
    // The line's units speak the firmware chosen in the panel and keep its faults.
    PlugNextSampleUnit(driver_, 0);
    applyFaults();
    refresh();
}

// The panel keeps no plug state of its own: label and button are read from the driver again after
// a change.
void DemoPanel::refresh() {
    const bool plugged = driver_.isPlugged(0);
    const QString number = QString::fromLatin1(driver_.serial(0));
    state_->setText(plugged ? tr("Устройство %1 подключено").arg(number)
                            : tr("Устройство %1 отключено").arg(number));
    plug_->setText(plugged ? tr("Отключить") : tr("Подключить"));
}
