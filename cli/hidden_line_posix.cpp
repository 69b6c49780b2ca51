#include "cli/hidden_line.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

struct termios shownTerminal; // the terminal as it was, for the signal handler to put back
struct sigaction previousInt, previousTerm, previousHup;

// Ctrl+C while the echo is off: the terminal gets its echo back before the program ends as it
// would have ended.
void restoreAndEnd(int signal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &shownTerminal);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

std::optional<QString> ReadHiddenLine(const QString &question) {
    if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &shownTerminal) != 0)
        return std::nullopt;
    struct sigaction handler {};
    handler.sa_handler = restoreAndEnd;
    sigemptyset(&handler.sa_mask);
    ::sigaction(SIGINT, &handler, &previousInt);
    ::sigaction(SIGTERM, &handler, &previousTerm);
    ::sigaction(SIGHUP, &handler, &previousHup);
    struct termios hidden = shownTerminal;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    hidden.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    // Asked only once the echo is off: what is typed as soon as the question shows is never echoed.
    const QByteArray asked = question.toUtf8();
    std::fwrite(asked.constData(), 1, static_cast<std::size_t>(asked.size()), stderr);
    std::fflush(stderr);

    std::string line;
    bool ended = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (c == '\n') {
            ended = true;
            break;
        }
        line.push_back(c);
    }

    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &shownTerminal);
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGHUP, &previousHup, nullptr);
    if (!ended) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString typed = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    std::fill(line.begin(), line.end(), '\0');
    if (!ended && typed.isEmpty())
        return std::nullopt;
    return typed;
}
