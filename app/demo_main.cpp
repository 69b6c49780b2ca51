// Lumivane on the virtual unit: the same window, with a configured unit already plugged in.
//
//   lumivane-demo                      the program, as an engineer would use it
//   lumivane-demo --screenshot a.png   waits for the automatic read, saves the window in both views
//                                      (a.png and a-simple.png), prints the paths and the status
//                                      line, and exits; dialogs are answered with "cancel"
#include "app/demo_panel.h"
#include "app/entry.h"
#include "record/prompts.h"
#include "device/detection.h"
#include "sim/virtual_d2xx.h"
#include "ui/hot_plug_watcher.h"
#include "ui/tab_rows.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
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

QString plainStatus(const CommandInfo &status) {
    return status.note().isEmpty() ? status.text() : status.text() + QLatin1Char('\n') + status.note();
}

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
    out << "Status line: " << plainStatus(form.commandInfo()) << Qt::endl;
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

} // namespace

int main(int argc, char **argv) {
    LumivaneApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int shotAt = static_cast<int>(args.indexOf(QStringLiteral("--screenshot")));
    const QString screenshot = shotAt >= 0 && shotAt + 1 < args.size() ? args[shotAt + 1] : QString();

    RealClock clock;
    VirtualD2xx driver(clock);
    DemoPanel::addUnit(driver, "90042", "1.01");

    TMainForm::Options options;
    options.executablePath = QCoreApplication::applicationFilePath();
    if (!screenshot.isEmpty()) {
        options.prompts = std::make_unique<UnattendedPrompts>();
        options.watchHotPlug = false;
    }
    return RunProgram(app, driver, clock, std::move(options), [&](TMainForm &form) {
        // Plugging and unplugging the virtual unit is announced like the system's notices.
        driver.onDeviceChange = [&form] { form.deviceChanged(); };
        if (!screenshot.isEmpty())
            screenshotWhenRead(form, screenshot);
        else
            new DemoPanel(driver, form); // unplug / plug and firmware by hand; owned by the window
    });
}
