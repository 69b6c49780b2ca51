#include "app/demo_terminal.h"

#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

void WriteToTerminal(std::FILE *stream, const QString &text) {
    // Binary, so that the line ends are the same bytes as on Linux; the console's code page comes
    // back when the demo ends.
    _setmode(_fileno(stream), _O_BINARY);
    static const UINT previous = GetConsoleOutputCP();
    static const bool switched = previous != 0 && previous != CP_UTF8 && SetConsoleOutputCP(CP_UTF8);
    static const bool restoring = switched && std::atexit([] { SetConsoleOutputCP(previous); }) == 0;
    (void)restoring;
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}
