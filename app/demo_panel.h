#pragma once

#include <QByteArrayList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class TMainForm;
class VirtualD2xx;
class VirtualUnit;

// The demo's small tool window beside the main window: it plugs the virtual unit in and out and
// picks the firmware it reports, so detection, both protocols and the hot keys can be tried
// without hardware. Demo equipment only: it drives the virtual unit, so it lives beside the demo
// executable and never in the window's library, which the real program links.
class DemoPanel : public QWidget {
    Q_OBJECT
public:
    // The unit is plugged in this long after start, so the automatic read shows.
    static constexpr int PlugInDelayMs = 1500;
    // A plug-in reaches the window like the system's notice does: once things have settled.
    static constexpr int NoticeDelayMs = 500;

    // Drives device 0 of the driver (the demo's unit, added when there is none); every plug or
    // unplug runs `notice` a moment later.
    DemoPanel(VirtualD2xx &driver, std::function<void()> notice, int plugInDelayMs = PlugInDelayMs,
              int noticeDelayMs = NoticeDelayMs, QWidget *parent = nullptr);
    // The demo's one line, `new DemoPanel(driver, form);`: a tool window beside the main window,
    // shown, and owned by it (the driver must outlive the window).
    DemoPanel(VirtualD2xx &driver, TMainForm &form);
    ~DemoPanel() override;

    // The demo's unit: a configured unit (see sim/sample_unit.h) with a debug log of a few hundred
    // bytes, added to the driver (plugged in, as a device is when added).
    static VirtualUnit &addUnit(VirtualD2xx &driver, const QByteArray &serialNumber,
                                const QByteArray &firmware = "1.01");
    // The firmware versions the panel offers.
    static QByteArrayList firmwares();
    static QByteArray sampleDebugLog();

    // Where the panel's frame of this size goes: beside the form (on its right where there is
    // room), clear of the batch window (an empty rectangle when there is none), inside the screen's
    // free area. The batch window is placed first, by the window, as the real program places it;
    // the panel takes a place that hides neither, and if the screen is too small for that, one
    // that at least leaves the batch window and its list in sight.
    static QRect placeApart(const QRect &form, const QRect &batch, const QSize &panel, const QRect &area);

    void setPlugged(bool plugged);
    // The next unit off the line in the same bridge, with the next number (see PlugNextSampleUnit):
    // for the provisioning station, a batch without hardware.
    void plugNextUnit();
    QPushButton *nextUnitButton() const { return next_; }
    void setFirmware(const QByteArray &version);
    // The unit stops answering the queries of its inputs and control points (and the framed
    // exchange's records), so a read takes long enough to watch it, and to cancel it.
    void setSilent(bool silent);
    static void makeSilent(VirtualUnit &unit, bool silent);
    // The unit answers the recording period's setting as taken but keeps the period it had, so the
    // check after a write that changed the period shows its red text.
    void setIgnoring(bool ignoring);
    static void makeIgnoring(VirtualUnit &unit, bool ignoring);

protected:
    // Shows the panel beside the main window once that is on screen.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    // Moves the panel clear of the form and of the batch window, as they stand now.
    void moveApart();
    // The unit's faults as the boxes say.
    void applyFaults();
    // Changes of the unit wait while the window's operation talks to it on the worker thread.
    void whenIdle(std::function<void()> change);

    QWidget *batchWindow_ = nullptr;
    VirtualD2xx &driver_;
    std::function<void()> notice_;
    int noticeDelayMs_;
    QPushButton *plug_ = nullptr;
    QPushButton *next_ = nullptr;
    QComboBox *firmware_ = nullptr;
    QLabel *state_ = nullptr;
    class QCheckBox *silent_ = nullptr;
    class QCheckBox *ignoring_ = nullptr;
    // Whether the window's operation is talking to the unit; never, without a window.
    std::function<bool()> busy_ = [] { return false; };
};
