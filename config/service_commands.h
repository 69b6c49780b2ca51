#pragma once

#include "config/session.h"
#include "record/outcomes.h"

#include <QString>
#include <functional>

// The unit's debug log, reached through hidden hot keys: copied into a file or cleared. Unlike the
// settings read, each command is tried once and the outcome is told in a message box captioned
// "Lumivane"; the settings are never touched.
namespace ServiceTexts {
QString caption();     // "Lumivane"
QString connectUnit(); // the link could not be opened
QString confirmClear();
QString cleared();
QString clearFailed();
QString readFailed();
QString logEmpty();
QString createFailed();
// The copy could not be written (a full disk): names the file and the system's reason, so it is
// not taken for a unit that failed to answer.
QString writeFailed(const QString &path, const QString &reason);
QString readDone();
} // namespace ServiceTexts

class ServiceCommands {
public:
    // The unit keeps more, but at most this many bytes of its log are copied.
    static constexpr std::uint32_t MaxLogSize = 3999;
    static constexpr std::uint32_t ChunkSize = 250;
    // Every debug-log reply is read against this size. The read ends as soon as the reply the
    // command asked for is whole (4 bytes of size, 9 of confirmation, the chunk's length); a reply
    // that falls short, and a chunk of no bytes, end by the link's time-out.
    static constexpr std::uint32_t ReplyArea = 1024;

    // A Session is only references, so the commands keep their own copy for the whole run.
    explicit ServiceCommands(Session session);

    // Clears the unit's debug log after the engineer confirmed it; what became of it, as told.
    ClearOutcome ClearDebugLog();
    // Copies the log into a file the engineer chooses: the size the unit reports, or the full 3999
    // bytes. The file holds exactly the bytes received; a copy that fails half-way keeps the chunks
    // received before the failure. What became of it, as told.
    LogCopyOutcome ReadDebugLog(bool full);

    // The save dialog; it remembers the last name chosen.
    Prompts::FileDialog dlgSaveLog;

private:
    // One attempt: purge, send, read up to ReplyArea bytes into a zeroed area; the reply is whole
    // at `expected` bytes.
    QByteArray exchange(std::uint32_t expected);
    void tell(const TextPair &text, Prompts::Icon icon);

    Session session_;
};

// The hidden read button: "!" in the status line, then the settings read, whose result is ignored.
void Button2Click(CommandInfo &status, const std::function<bool()> &Button1Click);
