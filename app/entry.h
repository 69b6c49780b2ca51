#pragma once

#include "ui/main_form.h"

#include <QApplication>
#include <functional>

// The application of both executables. An error that escapes an event handler is shown in the
// standard error box and the program goes on; the window's handlers catch their own, this is the
// last line for whatever else.
class LumivaneApplication : public QApplication {
public:
    LumivaneApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Shows an error the way the program shows every error that reaches it.
void ShowStandardError(const QString &text);

// Runs the program: the title, the one window on the driver, the message loop. configure runs
// before the window is shown. Returns the program's exit code.
int RunProgram(LumivaneApplication &app, D2xx &driver, Clock &clock, TMainForm::Options options,
               const std::function<void(TMainForm &)> &configure = {});
