#include "tests/cli/console_stop.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <windows.h>

void PressCtrlC(const QProcess &process) {
    // A process group of the station's own on a shared console does not take the event under Wine
    // (error 12): the test joins the station's console instead, ignoring the event itself.
    FreeConsole();
    ASSERT_TRUE(AttachConsole(static_cast<DWORD>(process.processId()))) << GetLastError();
    SetConsoleCtrlHandler(nullptr, TRUE);
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    FreeConsole();
}
