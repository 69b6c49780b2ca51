#include "cli/console.h"

#include "config/secret_mask.h"
#include "registry/server_store_connection.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cstdio>
#include <iostream>
#include <string>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

// Line and paragraph separators are not in the control category, so they are tested by value. With
// keepLayout newline and tab survive, but carriage return is still escaped.
QString TerminalSafe(const QString &text, bool keepLayout) {
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = c.category() == QChar::Other_Control || u == 0x2028 || u == 0x2029;
        if (!control || (keepLayout && (u == u'\n' || u == u'\t'))) {
            safe += c;
            continue;
        }
        const QString hex = QString::number(u, 16).toUpper();
        safe += u <= 0xFF ? QStringLiteral("\\x") + hex.rightJustified(2, u'0')
                          : QStringLiteral("\\u{") + hex.rightJustified(4, u'0') + u'}';
    }
    return safe;
}

namespace {

#ifdef _WIN32
// The texts go out as UTF-8 and byte for byte as on Linux: the console shows them in UTF-8 (the
// code page it had comes back when the program ends), and no "\r" is put before a line end of a
// file written to standard output.
const bool consoleSpeaksUtf8 = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    static const UINT previous = GetConsoleOutputCP();
    if (previous != 0 && previous != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit([] { SetConsoleOutputCP(previous); });
    return true;
}();

// A line typed at the console, read as the console's own characters: its 8-bit input in UTF-8 does
// not carry Cyrillic reliably.
std::string typedLine() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(in, &mode)) {
        std::string line;
        std::getline(std::cin, line);
        return line;
    }
    std::wstring line;
    wchar_t buffer[256];
    for (;;) {
        DWORD n = 0;
        if (!ReadConsoleW(in, buffer, 256, &n, nullptr) || n == 0)
            break;
        line.append(buffer, n);
        if (line.find(L'\n') != std::wstring::npos)
            break;
    }
    return QString::fromStdWString(line.substr(0, line.find(L'\n'))).toStdString();
}
#else
std::string typedLine() {
    std::string line;
    std::getline(std::cin, line);
    return line;
}
#endif

// The registry server's notices and warnings, and the registry's own, as status lines: one line
// each, whatever line breaks or escape sequences the server put into them.
const bool registryNoticesPrinted = [] {
    SetRegistryNoticeSink([](const QString &text) { Console::err(TerminalSafe(text.trimmed())); });
    return true;
}();

} // namespace

namespace Console {
void err(const QString &line) {
    const QByteArray bytes = TerminalSafe(line, true).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void out(const QString &text) {
    outBytes(TerminalSafe(text, true).toUtf8());
}

void outBytes(const QByteArray &bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void outJson(const QJsonObject &object) {
    outBytes(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

bool stdinIsTerminal() {
#ifdef _WIN32
    // A console, not merely a character device: _isatty() holds for NUL too.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}
} // namespace Console

// Each call replaces the whole list. A three-character secret is dropped, a four-character one is
// kept.
void SecretMask::setSecrets(const QStringList &secrets) {
    secrets_.clear();
    // A very short secret would hide ordinary digits and words all over the texts; the write
    // refuses keys and passwords that short anyway.
    for (const QString &secret : secrets)
        if (secret.size() >= 4)
            secrets_.append(secret);
}

QString SecretMask::apply(const QString &text) const {
    if (show_)
        return text;
    return MaskSecrets(text, secrets_);
}

StatusPrinter::StatusPrinter(CommandInfo &status, const SecretMask &mask) : status_(status), mask_(mask) {
    connect(&status_, &CommandInfo::changed, this, &StatusPrinter::changed);
}

void StatusPrinter::changed() {
    if (status_.text() != text_) {
        text_ = status_.text();
        // Forgetting the note lets the same note print again under a new status text.
        note_.clear();
        if (!text_.isEmpty())
            Console::err(mask_.apply(text_));
    }
    if (status_.note() != note_) {
        note_ = status_.note();
        if (!note_.isEmpty())
            Console::err(mask_.apply(note_));
    }
}

Prompts::Answer ConsolePrompts::message(const QString &, const QString &text, Icon icon, Buttons buttons) {
    if (buttons == Buttons::YesNo) {
        if (assumeYes)
            return Answer::Yes;
        if (!Console::stdinIsTerminal())
            return Answer::No;
        std::fputs(text.toUtf8().constData(), stderr);
        std::fputs(" [y/N] ", stderr);
        std::fflush(stderr);
        const std::string answer = typedLine();
        const QString reply = QString::fromUtf8(answer.c_str()).trimmed().toLower();
        // Either language's answer is taken, whatever the language the question was put in.
        const bool yes = reply == QLatin1String("y") || reply == QLatin1String("yes") ||
                         reply == QStringLiteral("д") || reply == QStringLiteral("да");
        return yes ? Answer::Yes : Answer::No;
    }
    lastText = text;
    lastIcon = icon;
    Console::err(text);
    return Answer::Ok;
}

std::optional<QString> ConsolePrompts::openFile(const FileDialog &) {
    // The command line names every file itself; nothing is ever chosen in a dialog.
    return std::nullopt;
}

std::optional<QString> ConsolePrompts::saveFile(const FileDialog &) {
    // An empty saveAnswer means no file was chosen.
    if (saveAnswer.isEmpty())
        return std::nullopt;
    return saveAnswer;
}
