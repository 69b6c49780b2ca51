#pragma once

#include <QString>
#include <QStringList>

// What lumivane-demo was asked for on its command line (the options are described in
// demo_main.cpp and in DemoUsage()).
struct DemoOptions {
    QString screenshot;            // --screenshot FILE.png
    int page = -1;                 // --page N, with --screenshot
    bool quitWhenShown = false;    // --quit-when-shown
    bool silent = false;           // --silent
    QString screenshotsDuringRead; // --screenshots-during-read FILE.png
    QString stationScreenshots;    // --station-screenshots FILE.png
    QString historyScreenshot;     // --history-screenshot FILE.png
    bool help = false;             // -h, --help
    // Why the command line was not taken; empty when it was.
    QString error;

    // Whether a run nobody watches was asked for: the dialogs then answer themselves.
    bool unattended() const {
        return !screenshot.isEmpty() || quitWhenShown || !screenshotsDuringRead.isEmpty() ||
               !stationScreenshots.isEmpty() || !historyScreenshot.isEmpty();
    }
};

// Reads the arguments (the program's name first, as QCoreApplication::arguments() gives them). A
// help option anywhere asks for help whatever else stands there, so it is answered even beside
// the window system's own options, which Qt takes out of the list only once it has started.
DemoOptions ParseDemoOptions(const QStringList &arguments);

// The usage text, in the program's language.
QString DemoUsage();
