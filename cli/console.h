#pragma once

#include "record/command_info.h"
#include "record/prompts.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// What the command line prints, and where: status texts as lines on standard error while they
// happen, results on standard output. Nothing that holds a credential reaches either stream unless
// the engineer asked for it.
namespace Console {
// Texts reach the terminal with every control character escaped (see TerminalSafe), line ends and
// tabs of the program's own layout kept.
void err(const QString &line);
void out(const QString &text); // no line end added
void outBytes(const QByteArray &bytes);
void outJson(const QJsonObject &object);
bool stdinIsTerminal();
} // namespace Console

// A text from outside (a USB string, a unit's reply, a file's line) as a terminal may show it:
// every control character (escape sequences, CR, NUL, DEL and the C1 range) written as "\\xHH"
// (or "\\u{HHHH}"), so that it cannot move the cursor, rewrite the screen or fake a line. With
// keepLayout, line feeds and tabs stay: for the program's own composed lines.
QString TerminalSafe(const QString &text, bool keepLayout = false);

// Hides the two credentials in a text meant for a terminal. The key's echo ("WKEY=1:<key>;") is
// shown without the key; any other occurrence of a known secret becomes "***".
class SecretMask {
public:
    void setShowSecrets(bool show) { show_ = show; }
    bool showsSecrets() const { return show_; }
    // The texts to hide wherever they occur (the password and the WiFi key as typed).
    void setSecrets(const QStringList &secrets);
    QString apply(const QString &text) const;

private:
    bool show_ = false;
    QStringList secrets_;
};

// Prints every status text once, as its own line on standard error, and its red note below it.
class StatusPrinter : public QObject {
    Q_OBJECT
public:
    StatusPrinter(CommandInfo &status, const SecretMask &mask);

private:
    void changed();

    CommandInfo &status_;
    const SecretMask &mask_;
    QString text_;
    QString note_;
};

// The window's questions and message boxes on a terminal: messages go to standard error; the one
// yes/no question (clearing the debug log) takes --yes, or asks on a terminal; the save dialog of
// the debug-log copy is answered with the file the command line named.
class ConsolePrompts : public Prompts {
public:
    bool assumeYes = false;
    QString saveAnswer;
    // The last message shown and its icon, which decide the exit code of a service command.
    QString lastText;
    QString lastSourceText; // the same in the program's own language, for --json
    Icon lastIcon = Icon::Information;

    void tell(const QString &caption, const TextPair &text, Icon icon) override;
    Answer message(const QString &caption, const QString &text, Icon icon, Buttons buttons) override;
    std::optional<QString> openFile(const FileDialog &dialog) override;
    std::optional<QString> saveFile(const FileDialog &dialog) override;
};
