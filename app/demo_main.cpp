// Lumivane on the virtual unit: the same window, with a configured unit already plugged in.
//
//   lumivane-demo                      the program, as an engineer would use it
//   lumivane-demo --screenshot a.png   waits for the automatic read, saves the window in both views
//                                      (a.png and a-simple.png), prints the paths and the status
//                                      line, and exits; dialogs are answered with "cancel"
//   lumivane-demo --silent             the unit does not answer part of the read's queries, so the
//                                      read runs for a while (progress, cancel)
//   lumivane-demo --silent --screenshots-during-read a.png
//                                      takes two pictures of the whole screen while that read runs,
//                                      the window moved between them (a-1.png, a-2.png), and exits
#include "app/demo_panel.h"
#include "app/entry.h"
#include "device/detection.h"
#include "record/prompts.h"
#include "sim/virtual_d2xx.h"
#include "ui/hot_plug_watcher.h"
#include "ui/tab_rows.h"
#include "ui/window_operations.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

namespace {

// Answers for a run nobody watches: every message box is acknowledged, every file dialog
// cancelled, and the messages go to standard error so they are not lost.
class UnattendedPrompts final : public Prompts {
public:
    Answer message(const QString &caption, const QString &text, Icon, Buttons buttons) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
    std::optional<QString> openFile(const FileDialog &) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileDialog &) override { return std::nullopt; }
};

void saveScreenshots(TMainForm &form, const QString &path) {
    QTextStream out(stdout);
    if (!form.grab().save(path)) {
        out << "Could not save " << path << Qt::endl;
        QCoreApplication::exit(1);
        return;
    }
    const QFileInfo info(path);
    const QString simplePath = info.dir().filePath(info.completeBaseName() + QStringLiteral("-simple.png"));
    auto *views = form.control<TabRows>(QStringLiteral("PageControl2"));
    views->setCurrentIndex(0);
    form.grab().save(simplePath);
    views->setCurrentIndex(1);
    out << "Screenshot (extended view): " << QFileInfo(path).absoluteFilePath() << Qt::endl;
    out << "Screenshot (simple view):   " << QFileInfo(simplePath).absoluteFilePath() << Qt::endl;
    out << "Status line: " << form.commandInfo().wholeText() << Qt::endl;
    QCoreApplication::exit(0);
}

// Waits until the start-up detection and its read have run, then takes the pictures.
void screenshotWhenRead(TMainForm &form, const QString &path) {
    auto *poll = new QTimer(&form);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, &form, [&form, path, poll, waited] {
        *waited += 100;
        const bool read = !form.commandInfo().text().isEmpty() && !form.detection().isHeld() &&
                          !form.detection().isPending();
        if (!read && *waited < 20000)
            return;
        poll->stop();
        saveScreenshots(form, path);
    });
    poll->start(100);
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

} // namespace

int main(int argc, char **argv) {
    LumivaneApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int shotAt = static_cast<int>(args.indexOf(QStringLiteral("--screenshot")));
    const QString screenshot = shotAt >= 0 && shotAt + 1 < args.size() ? args[shotAt + 1] : QString();
    const int duringAt = static_cast<int>(args.indexOf(QStringLiteral("--screenshots-during-read")));
    const QString during = duringAt >= 0 && duringAt + 1 < args.size() ? args[duringAt + 1] : QString();
    const bool silent = args.contains(QStringLiteral("--silent"));
    const bool unattended = !screenshot.isEmpty() || !during.isEmpty();

    RealClock clock;
    VirtualD2xx driver(clock);
    VirtualUnit &unit = DemoPanel::addUnit(driver, "90042", "1.01");
    DemoPanel::makeSilent(unit, silent);

    TMainForm::Options options;
    options.executablePath = QCoreApplication::applicationFilePath();
    if (unattended) {
        options.prompts = std::make_unique<UnattendedPrompts>();
        options.watchHotPlug = false;
    }
    return RunProgram(app, driver, clock, std::move(options), [&](TMainForm &form) {
        // Plugging and unplugging the virtual unit is announced like the system's notices.
        driver.onDeviceChange = [&form] { form.deviceChanged(); };
        if (!screenshot.isEmpty()) {
            screenshotWhenRead(form, screenshot);
        } else if (!during.isEmpty()) {
            screenshotsDuringRead(form, during);
        } else {
            auto *panel =
                new DemoPanel(driver, form); // unplug / plug and firmware by hand; owned by the window
            panel->setSilent(silent);
        }
    });
}
