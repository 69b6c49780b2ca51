// Lumivane on the virtual unit: the same window, with a configured unit already plugged in.
//
//   lumivane-demo                      the program, as an engineer would use it
//   lumivane-demo --screenshot a.png   waits for the automatic read, saves the window in both views
//                                      (a.png and a-simple.png), prints the paths and the status
//                                      line, and exits; dialogs are answered with "cancel"
//   lumivane-demo --screenshot a.png --page N
//                                      the same with page N (from 0) of the extended view in front
//   lumivane-demo --quit-when-shown    exits as soon as the window is on the screen: the start-up
//                                      time, measured against an empty Qt window that does the
//                                      same (bench/empty_window)
//   lumivane-demo --silent             the unit does not answer part of the read's queries, so the
//                                      read runs for a while (progress, cancel)
//   lumivane-demo --silent --screenshots-during-read a.png
//                                      takes two pictures of the whole screen while that read runs,
//                                      the window moved between them (a-1.png, a-2.png), and exits
//   lumivane-demo --station-screenshots a.png
//                                      switches the provisioning station on over a new database,
//                                      plugs three units through the tool window's "Следующее
//                                      устройство" (the second one fails), saves the screen
//                                      (a.png) and the batch list (a-list.png), and exits; the
//                                      settings file goes to a temporary folder
//   lumivane-demo --history-screenshot a.png
//                                      reads the unit into a new database, writes it three times
//                                      with changes between, opens "История устройства..." and
//                                      saves the dialog (a.png), and exits; the settings file goes
//                                      to a temporary folder
//   lumivane-demo --help               prints these options and exits; an option it does not know
//                                      is told on standard error with them (exit code 2)
#include "app/core_dumps.h"
#include "app/demo_options.h"
#include "app/demo_panel.h"
#include "app/demo_terminal.h"
#include "app/entry.h"
#include "device/detection.h"
#include "record/prompts.h"
#include "sim/virtual_d2xx.h"
#include "station/provisioning_station.h"
#include "ui/history_dialog.h"
#include "ui/hot_plug_watcher.h"
#include "ui/station_window.h"
#include "ui/tab_rows.h"
#include "ui/window_operations.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>

namespace {

// Answers for a run nobody watches: every message box is acknowledged, every file dialog
// cancelled, and the messages go to standard error so they are not lost.
class UnattendedPrompts final : public Prompts {
public:
    Answer message(const QString &caption, const QString &text, Icon, Buttons buttons) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
    std::optional<QString> openFile(const FileDialog &) override {
        return openAnswer.isEmpty() ? std::nullopt : std::optional<QString>(openAnswer);
    }
    // What the open dialog answers, when set.
    QString openAnswer;
    std::optional<QString> saveFile(const FileDialog &) override { return std::nullopt; }
};

void saveScreenshots(TMainForm &form, const QString &path, int page) {
    QTextStream out(stdout);
    if (page >= 0)
        form.control<TabRows>(QStringLiteral("PageControl1"))->setCurrentIndex(page);
    const QFileInfo info(path);
    const QString simplePath = info.dir().filePath(info.completeBaseName() + QStringLiteral("-simple.png"));
    auto *views = form.control<TabRows>(QStringLiteral("PageControl2"));
    const QImage extended = form.grab().toImage();
    views->setCurrentIndex(0);
    const QImage simple = form.grab().toImage();
    views->setCurrentIndex(1);
    // Encoding a picture takes longer than taking it: the two are encoded side by side.
    bool simpleSaved = false;
    std::thread second([&] { simpleSaved = simple.save(simplePath); });
    const bool extendedSaved = extended.save(path);
    second.join();
    for (const auto &[saved, file] : {std::pair{extendedSaved, path}, std::pair{simpleSaved, simplePath}}) {
        if (!saved) {
            out << "Could not save " << file << Qt::endl;
            QCoreApplication::exit(1);
            return;
        }
    }
    out << "Screenshot (extended view): " << QFileInfo(path).absoluteFilePath() << Qt::endl;
    out << "Screenshot (simple view):   " << QFileInfo(simplePath).absoluteFilePath() << Qt::endl;
    out << "Status line: " << form.commandInfo().wholeText() << Qt::endl;
    QCoreApplication::exit(0);
}

// Waits until the start-up detection and its read have run, then takes the pictures.
void screenshotWhenRead(TMainForm &form, const QString &path, int page) {
    auto *poll = new QTimer(&form);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, &form, [&form, path, page, poll, waited] {
        const bool read = !form.commandInfo().text().isEmpty() && !form.detection().isHeld() &&
                          !form.detection().isPending() && !form.operations().isRunning();
        if (!read && waited->elapsed() < 20000)
            return;
        poll->stop();
        saveScreenshots(form, path, page);
    });
    // Looked at often: the pictures are taken as soon as the read is done, not up to a tenth of a
    // second later (a whole empty Qt window starts in less).
    poll->start(5);
}

// Start-up ends once the window system has mapped the window, whatever the read of the unit is
// doing meanwhile.
void quitWhenShown(TMainForm &form) {
    auto *poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, &form, [&form, poll] {
        if (!form.windowHandle() || !form.windowHandle()->isExposed())
            return;
        poll->stop();
        QCoreApplication::exit(0);
    });
    poll->start(1);
}

// Pictures of the screen as the X server holds it, taken from the window's own event loop while the
// read runs on the worker: they show what the window painted meanwhile, not a rendering made for
// the picture.
void screenshotsDuringRead(TMainForm &form, const QString &path) {
    auto *poll = new QTimer(&form);
    auto shots = std::make_shared<int>(0);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, &form, [&form, path, poll, shots, waited] {
        *waited += 100;
        QProgressBar *bar = form.operations().progressBar();
        const bool reading = form.operations().isRunning() && bar->isVisible() && bar->value() >= 10;
        if (!reading && *waited < 60000)
            return;
        const QFileInfo info(path);
        const QString shot =
            info.dir().filePath(info.completeBaseName() + QStringLiteral("-%1.png").arg(++*shots));
        QTextStream out(stdout);
        if (QScreen *screen = form.screen(); screen && screen->grabWindow(0).save(shot))
            out << "Screenshot: " << QFileInfo(shot).absoluteFilePath() << " (" << bar->value() << " of "
                << bar->maximum() << " steps, status: " << form.commandInfo().wholeText() << ")" << Qt::endl;
        else
            out << "Could not save " << shot << Qt::endl;
        if (*shots == 1) {
            // The window moves while the unit keeps it waiting.
            form.move(form.pos() + QPoint(180, 90));
            poll->setInterval(3500);
            return;
        }
        poll->stop();
        form.close(); // waits for the step under way, then closes
    });
    poll->start(100);
}

// The station as an engineer would try it: the unit the demo plugs in at start is read, a database
// is chosen, the station switched on, and three units come through the tool window's button, the
// second of them with a setting it does not take. Each step waits for the window to be idle.
void stationScreenshots(TMainForm &form, DemoPanel &panel, VirtualD2xx &driver, const QString &path) {
    auto *poll = new QTimer(&form);
    auto stage = std::make_shared<int>(0);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, &form, [&form, &panel, &driver, path, poll, stage, waited] {
        *waited += 100;
        const bool idle = !form.operations().isRunning() && !form.detection().isHeld() &&
                          !form.detection().isPending() && driver.isPlugged(0);
        QTextStream out(stdout);
        if (*waited > 60000) {
            out << "The station did not come through its batch" << Qt::endl;
            poll->stop();
            QCoreApplication::exit(1);
            return;
        }
        if (!idle || *waited < 500)
            return;
        const int rows = static_cast<int>(form.station().batch().rows().size());
        if (*stage == 0) {
            if (form.record().FirmwareVersion() == 0)
                return; // the start-up read has not filled the window yet
            form.OpenClick();
            form.control<QCheckBox>(QStringLiteral("StationBox"))->click();
            *stage = 1;
        } else if (rows < *stage - 1) {
            return; // the unit plugged last is still on its way
        } else if (*stage <= 3) {
            panel.nextUnitButton()->click();
            if (*stage == 2)
                driver.unit(0).setFault("FL_SET_RATE", Fault::NoReply);
            ++*stage;
        } else {
            poll->stop();
            const QFileInfo info(path);
            const QString listPath =
                info.dir().filePath(info.completeBaseName() + QStringLiteral("-list.png"));
            StationWindow *list = form.stationWindow();
            // The screen around the three windows: the batch list, the form and the demo's panel.
            QRect shown = form.frameGeometry().united(panel.frameGeometry());
            if (list)
                shown = shown.united(list->frameGeometry());
            shown.adjust(-8, -8, 8, 8);
            const bool saved = form.screen()
                                   ->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
                                   .save(path) &&
                               list && list->grab().save(listPath);
            out << (saved ? "Screenshots: " : "Could not save ") << QFileInfo(path).absoluteFilePath() << ", "
                << QFileInfo(listPath).absoluteFilePath() << Qt::endl;
            out << "Batch: " << form.station().batch().summary() << Qt::endl;
            out << "Status line: " << form.commandInfo().wholeText() << Qt::endl;
            QCoreApplication::exit(saved ? 0 : 1);
        }
    });
    poll->start(100);
}

// The unit's history as the dialog shows it after a few writes: each step waits for the window to
// be idle.
void historyScreenshot(TMainForm &form, const QString &path) {
    auto *poll = new QTimer(&form);
    auto stage = std::make_shared<int>(0);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, &form, [&form, path, poll, stage, waited] {
        *waited += 100;
        QTextStream out(stdout);
        if (*waited > 60000) {
            out << "The history did not come" << Qt::endl;
            poll->stop();
            QCoreApplication::exit(1);
            return;
        }
        if (form.operations().isRunning() || form.detection().isPending() ||
            form.record().FirmwareVersion() == 0)
            return;
        const auto edit = [&form](Field field, const QString &text) {
            form.control<QLineEdit>(fieldName(field))->setText(text);
            form.record().setText(field, text);
        };
        auto *dialog = form.findChild<HistoryDialog *>();
        switch ((*stage)++) {
        case 0:
            form.record().setFlag(Field::VerifyBox, false);
            form.Button5Click();
            return;
        case 1:
            edit(Field::WiFiName, QStringLiteral("depot-north"));
            edit(Field::port, QStringLiteral("2230"));
            form.Button5Click();
            return;
        case 2:
            edit(Field::DefGW, QStringLiteral("192.168.7.1"));
            form.Button5Click();
            return;
        case 3:
            form.findChild<QPushButton *>(QStringLiteral("HistoryButton"))->click();
            return;
        default:
            if (!dialog || dialog->reading())
                return;
            poll->stop();
            const bool saved = dialog->grab().save(path);
            out << (saved ? "Screenshot: " : "Could not save ") << QFileInfo(path).absoluteFilePath()
                << Qt::endl;
            QCoreApplication::exit(saved ? 0 : 1);
        }
    });
    poll->start(100);
}

} // namespace

int main(int argc, char **argv) {
    SuppressCoreDumps();
    // Help is answered before the window system is asked for: it is read in a terminal, perhaps one
    // without a display.
    {
        QStringList raw;
        for (int i = 0; i < argc; ++i)
            raw << QString::fromLocal8Bit(argv[i]);
        if (ParseDemoOptions(raw).help) {
            QCoreApplication core(argc, argv);
            InstallProgramLanguage(core);
            WriteToTerminal(stdout, DemoUsage());
            return 0;
        }
    }
    LumivaneApplication app(argc, argv);
    // The window system's own options (-platform, -display, ...) are out of the list by now.
    const DemoOptions demo = ParseDemoOptions(QCoreApplication::arguments());
    if (!demo.error.isEmpty()) {
        const QString text = QStringLiteral("lumivane-demo: %1\n\n%2").arg(demo.error, DemoUsage());
        WriteToTerminal(stderr, text);
        return 2;
    }
    const QString &screenshot = demo.screenshot;
    const int page = demo.page;
    const bool quitWhenUp = demo.quitWhenShown;
    const QString &during = demo.screenshotsDuringRead;
    const bool silent = demo.silent;
    const QString &stationShots = demo.stationScreenshots;
    const QString &historyShot = demo.historyScreenshot;
    const bool unattended = demo.unattended();

    RealClock clock;
    VirtualD2xx driver(clock);
    VirtualUnit &unit = DemoPanel::addUnit(driver, "90042", "1.01");
    DemoPanel::makeSilent(unit, silent);

    TMainForm::Options options;
    options.executablePath = QCoreApplication::applicationFilePath();
    // Made only for the station's pictures: a demo started by hand (and perhaps killed) leaves no
    // folder behind in the temporary directory.
    std::optional<QTemporaryDir> scratchDir;
    if (unattended) {
        auto prompts = std::make_unique<UnattendedPrompts>();
        if (!stationShots.isEmpty() || !historyShot.isEmpty()) {
            const QTemporaryDir &scratch = scratchDir.emplace();
            // A run of its own: a fresh database, and the settings file kept out of the demo's.
            options.executablePath = scratch.filePath(QStringLiteral("lumivane-demo"));
            options.userConfigFolder = scratch.filePath(QStringLiteral("config"));
            prompts->openAnswer = scratch.filePath(QStringLiteral("fleet.qvx"));
            options.beep = [] {};
        }
        options.prompts = std::move(prompts);
        options.watchHotPlug = false;
    }
    return RunProgram(app, driver, clock, std::move(options), [&](TMainForm &form) {
        // Plugging and unplugging the virtual unit is announced like the system's notices.
        driver.onDeviceChange = [&form] { form.deviceChanged(); };
        if (!screenshot.isEmpty()) {
            screenshotWhenRead(form, screenshot, page);
        } else if (quitWhenUp) {
            quitWhenShown(form);
        } else if (!during.isEmpty()) {
            screenshotsDuringRead(form, during);
        } else if (!historyShot.isEmpty()) {
            historyScreenshot(form, historyShot);
        } else if (!stationShots.isEmpty()) {
            auto *panel = new DemoPanel(driver, form);
            stationScreenshots(form, *panel, driver, stationShots);
        } else {
            auto *panel =
                new DemoPanel(driver, form); // unplug / plug and firmware by hand; owned by the window
            panel->setSilent(silent);
        }
    });
}
