/*
 * Prints the question on standard error, reads one line from the Windows console with its echo
 * off, then puts the former console mode back. Anything from the first line end on is cut from the
 * answer, and the wide buffers are zeroed before the function returns.
 */
#include "cli/hidden_line.h"

#include <cstdio>
#include <string>
#include <windows.h>

std::optional<QString> ReadHiddenLine(const QString &question) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // The call fails for a pipe or a file, so it doubles as the test for a console; the mode it
    // fetches is what gets restored at the end.
    if (!GetConsoleMode(in, &mode))
        return std::nullopt;
    const QByteArray asked = question.toUtf8();
    std::fwrite(asked.constData(), 1, static_cast<std::size_t>(asked.size()), stderr);
    std::fflush(stderr);
    // Ctrl+C still ends the program (processed input stays on); the console gives the echo back
    // when the program ends.
    SetConsoleMode(in, (mode & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    std::wstring line;
    bool ended = false;
    wchar_t buffer[256];
    for (;;) {
        DWORD n = 0;
        if (!ReadConsoleW(in, buffer, 256, &n, nullptr) || n == 0)
            break;
        line.append(buffer, n);
        // An answer longer than 256 characters arrives over several reads, so the loop goes on
        // until a line feed is in.
        if (line.find(L'\n') != std::wstring::npos) {
            ended = true;
            break;
        }
    }
    SecureZeroMemory(buffer, sizeof buffer);
    SetConsoleMode(in, mode);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::wstring typed = line.substr(0, line.find_first_of(L"\r\n"));
    const QString text = QString::fromStdWString(typed);
    SecureZeroMemory(&line[0], line.size() * sizeof(wchar_t));
    SecureZeroMemory(&typed[0], typed.size() * sizeof(wchar_t));
    if (!ended && text.isEmpty())
        return std::nullopt;
    return text;
}
