#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QSaveFile;

// Who may read a file this program creates. Files holding every unit's server password (the
// device database, its companion, the station's report) are the owner's alone.
enum class NewFileAccess { Default, OwnerOnly };

// One file's new content on its way to its place. stage() writes it whole into a temporary file
// beside the file and onto the disk, which changes nothing a reader sees; commit() puts it in
// place with one rename. A file that is replaced keeps its mode and its group.
//
// A folder that takes no new file (a shared folder where only the files are writable) leaves no
// room for a temporary file: a file there that can be written is written in place by commit(),
// its previous bytes put back should the write fail. A file whose group this program cannot give
// a new file is written in place too, so that it keeps its group.
//
// Every write, the sync and the rename are checked: a failure names the file and the system's
// reason, and leaves the previous file as it was.
class StagedFile {
public:
    explicit StagedFile(QString path, NewFileAccess access = NewFileAccess::Default);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    bool stage(const QByteArray &bytes);
    // Whether the content waits for its commit.
    bool staged() const { return file_ != nullptr || inPlace_; }
    // Puts the content in place; false when it was not staged or could not be put in place.
    bool commit();
    // "path: reason" of the last failure.
    const QString &failure() const { return failure_; }
    const QString &path() const { return path_; }

private:
    bool fail(int error);
    bool writeInPlace();

    QString path_;
    NewFileAccess access_;
    std::unique_ptr<QSaveFile> file_;
    bool inPlace_ = false;
    QByteArray bytes_;
    QString failure_;
};

// Writes a file whole. Nothing, or the failure "path: reason".
std::optional<QString> SaveWholeFile(const QString &path, const QByteArray &bytes,
                                     NewFileAccess access = NewFileAccess::Default);

// Whether a file could be written, found by opening it as a save would (an existing file for
// writing, without changing it; for a new one, a file created beside it and removed again).
// Nothing, or the failure "path: reason".
std::optional<QString> ProbeWritable(const QString &path);
