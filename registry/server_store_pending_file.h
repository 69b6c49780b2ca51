#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// The file of the records one program is sending (see PendingRegistry): its own, made new for it,
// never through a link, for the user's eyes only. Writes go to a given offset, so that what it
// held before a failed write is what it holds after it.
class SendingFile {
public:
    SendingFile() = default;
    ~SendingFile() { close(); }
    SendingFile(const SendingFile &) = delete;
    SendingFile &operator=(const SendingFile &) = delete;

    // Makes the file (emptied when it is there). Nothing, or the system's reason.
    std::optional<QString> create(const QString &path);
    bool isOpen() const { return handle_ != -1; }
    // The bytes at the offset, whole; nothing, or the system's reason.
    std::optional<QString> writeAt(const QByteArray &bytes, qint64 offset);
    // Cuts (or grows) the file to the size; nothing, or the system's reason.
    std::optional<QString> resize(qint64 size);
    void close();

private:
    qintptr handle_ = -1; // the descriptor, or on Windows the file's handle
};

// Whether a program of this computer with that process id runs.
bool ProcessRuns(qint64 pid);
