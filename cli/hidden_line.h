#pragma once

#include <QString>
#include <optional>

// A line typed at the terminal without its characters shown, for a passphrase: the question goes
// to standard error, the echo is off while the line is typed and back on however the typing ends
// (Ctrl+C included). Nothing when standard input is no terminal or ends before a line.
std::optional<QString> ReadHiddenLine(const QString &question);
