#include "app/demo_terminal.h"

void WriteToTerminal(std::FILE *stream, const QString &text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}
