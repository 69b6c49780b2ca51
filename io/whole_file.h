#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <optional>

// Who may read a file this program creates. Files holding every unit's server password (the
// device database, its companion, the station's report) are the owner's alone.
enum class NewFileAccess { Default, OwnerOnly };

// What a symbolic link standing in the file's place means. A save never follows one on its own:
// in a shared folder a neighbour's link would make the next save write every unit's password
// wherever it points, or replace a file of the user's. Only the program's own settings file may be
// a link the user made on purpose (his link to his own file); it is then followed once, from the
// link itself, and the file at its end is written from its own folder. The link stays.
enum class LinkRule { Refuse, ThroughOwnLink };

// One file's new content on its way to its place. stage() writes it whole into a temporary file
// beside the file and onto the disk, which changes nothing a reader sees; commit() puts it in
// place with one rename. Everything after the first look goes through the descriptor of the
// file's folder, opened once, so that nothing swapped in at the name meanwhile is followed: what
// stands there is looked at without following a link, the temporary file is made new and
// exclusively beside it, and the rename replaces whatever name stands there.
//
// Who may read the file afterwards: a file of the user's own that is replaced keeps its group and
// its mode, but never more than read and write for him and his group; a new file gets no more
// either. A file of another user is never written into (he could read every unit's password in
// it): it is replaced by the user's own file for his eyes only where the folder lets him, and
// refused, naming its owner and mode, where it does not (a sticky folder, a folder that takes no
// new file). A file of the user's own that others may read is never written into either: it is
// replaced (its group kept, the others' rights taken away), or refused where no new file can be
// made beside it.
//
// A folder that takes no new file (a shared folder where only the files are writable) leaves no
// room for a temporary file: a file of the user's own there, for him and his group only, is
// written in place by commit(), its previous bytes put back should the write fail. Such a file
// whose group this program cannot give a new file is written in place too, so that it keeps its
// group.
//
// On Windows the owner is the file's owner account, and a reparse point (a symbolic link, a
// junction) counts as a link; a replaced file of the user's own keeps its attributes and access
// list, a file for the owner alone gets one for him alone.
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
    bool staged() const { return state_ != nullptr; }
    // Puts the content in place; false when it was not staged or could not be put in place.
    bool commit();
    // "path: reason" of the last failure.
    const QString &failure() const { return failure_; }
    const QString &path() const { return path_; }

    // What a stage holds between stage() and commit(): the folder, the temporary file or the file
    // written in place.
    struct State;

private:
    bool fail(const QString &reason);
    bool writeInPlace();

    QString path_;
    NewFileAccess access_;
    LinkRule links_;
    std::unique_ptr<State> state_;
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

// Opens a regular file for writing, empty, without following a link in its place: a new file
// (made with the mode, never more than read and write for the owner and his group), or the
// user's own file emptied, under the rules of StagedFile (another user's file is replaced by an
// empty one of the user's own, or refused). The descriptor, or -1 with the failure "path: reason".
int OpenRegularForWriting(const QString &path, QString &failure, int mode = 0666);

// The same, opened into file for writing (it closes the file when it is closed). Nothing, or the
// failure "path: reason".
std::optional<QString> OpenRegularForWriting(const QString &path, QFile &file);

// A file read whole: its bytes, or the failure "path: reason".
struct RegularFileRead {
    std::optional<QByteArray> bytes;
    QString failure;
    // No file at the path (the failure says so too): for a caller that takes it for an empty one.
    bool missing = false;
};

// Reads a regular file whole. What stands at the name is opened without following a link (see
// LinkRule: only the user's own link to his own file is read through) and without waiting, so
// that a pipe planted there does not hold the program; anything but a regular file is refused.
RegularFileRead ReadRegularFile(const QString &path, LinkRule links = LinkRule::Refuse);

// The reasons a target is refused, for callers and tests that look for them.
namespace WholeFileTexts {
QString symbolicLink();
QString notRegular();
// A file of another user: its owner's name (or number) and its mode ("0666").
QString anotherUsersFile(const QString &owner, const QString &mode);
// A file of the user's own that others may read, where none can take its place.
QString readableByOthers(const QString &owner, const QString &mode);
// A file another account owns, where the system keeps no mode bits to name: its owner only.
QString anotherAccountsFile(const QString &owner);
} // namespace WholeFileTexts
