#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QSaveFile;

// Who may read a file this program creates. Files holding every unit's server password (the
// device database, its companion, the station's report) are the owner's alone.
enum class NewFileAccess { Default, OwnerOnly };

// What a symbolic link standing in the file's place means. A save never follows one on its own:
// in a shared folder a neighbour's link would make the next save write every unit's password
// wherever it points, or replace a file of the user's. Only the program's own settings file may be
// a link the user made on purpose (his link to his own file); it is then written through, and the
// link stays.
enum class LinkRule { Refuse, ThroughOwnLink };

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
// reason, and leaves the previous file as it was. A target that is a symbolic link (see LinkRule)
// or not a regular file (a device, a pipe, a folder) is refused with a reason that says so.
class StagedFile {
public:
    explicit StagedFile(QString path, NewFileAccess access = NewFileAccess::Default,
                        LinkRule links = LinkRule::Refuse);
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
    // The file actually written: path_, or the file the user's own link points at.
    QString target_;
    NewFileAccess access_;
    LinkRule links_;
    std::unique_ptr<QSaveFile> file_;
    bool inPlace_ = false;
    QByteArray bytes_;
    QString failure_;
};

// Writes a file whole. Nothing, or the failure "path: reason".
std::optional<QString> SaveWholeFile(const QString &path, const QByteArray &bytes,
                                     NewFileAccess access = NewFileAccess::Default,
                                     LinkRule links = LinkRule::Refuse);

// Whether a file could be written, found by opening it as a save would (an existing file for
// writing, without changing it; for a new one, a file created beside it and removed again). A
// symbolic link or a file that is not a regular one is refused as a save refuses it.
// Nothing, or the failure "path: reason".
std::optional<QString> ProbeWritable(const QString &path);

// Nothing when the path names no file or a regular file (not through a link); otherwise the
// failure "path: reason" saying what stands there. For files written piece by piece, which
// open them with OpenRegularForWriting.
std::optional<QString> RefusedTarget(const QString &path);

// Opens (creating with the mode, or truncating) a regular file for writing without following a
// link in its place. The descriptor, or -1 with the failure "path: reason".
int OpenRegularForWriting(const QString &path, QString &failure, int mode = 0666);

// The reasons a target is refused, for callers and tests that look for them.
namespace WholeFileTexts {
QString symbolicLink();
QString notRegular();
} // namespace WholeFileTexts
