#pragma once

#include "ui/main_form.h"

#include <QApplication>
#include <functional>
#include <thread>

// Makes the fonts the window is drawn in ready by its first text. Linux: loads the system's font
// configuration on a thread of its own while Qt connects to the display (reading it is a good part
// of the window's start, and nothing else needs the second processor then). Windows: adds the fonts
// shipped beside the program, which the form names and Windows does not have. Made before
// QApplication, ready once it stands (font_configuration_*.cpp).
class FontConfigurationLoader {
protected:
    FontConfigurationLoader();
    ~FontConfigurationLoader();
    void waitUntilLoaded();

private:
    std::thread thread_;
};

// The application of both executables. An error that escapes an event handler is shown in the
// standard error box and the program goes on; the window's handlers catch their own, this is the
// last line for whatever else.
class LumivaneApplication : private FontConfigurationLoader, public QApplication {
public:
    LumivaneApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The program's name and the engineer's language (LUMIVANE_LANG, else the settings file's, else
// Russian) for an application, and a word on standard error for a catalogue that is missing.
void InstallProgramLanguage(QCoreApplication &app);

// Shows an error the way the program shows every error that reaches it.
void ShowStandardError(const QString &text);

// Runs the program: the title, the one window on the driver, the message loop. configure runs
// before the window is shown. Returns the program's exit code.
int RunProgram(LumivaneApplication &app, D2xx &driver, Clock &clock, TMainForm::Options options,
               const std::function<void(TMainForm &)> &configure = {});
