#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// What a neighbour may leave at the name of a file the program reads, for the tests that each read
// refuses it at once instead of waiting on it or reading through it.
enum class Planted { PipeWithoutWriter, PipeWithSilentWriter, LinkToPipe, Folder, NullDevice };

struct Plant {
    const char *name;
    Planted what;
};

inline const Plant kPlants[] = {
    {"a pipe no one writes", Planted::PipeWithoutWriter},
    {"a pipe whose writer sends nothing", Planted::PipeWithSilentWriter},
    {"a link to a pipe", Planted::LinkToPipe},
    {"a folder", Planted::Folder},
    {"the null device", Planted::NullDevice},
};

// Plants at the path; the descriptor of a silent writer to close afterwards, or -1. False when
// the plant could not be made here (a device needs root).
inline bool PlantAt(const QString &at, Planted what, int &writer) {
    writer = -1;
    const QByteArray path = QFile::encodeName(at);
    const QByteArray pipe = QFile::encodeName(at + QStringLiteral(".elsewhere"));
    switch (what) {
    case Planted::PipeWithoutWriter:
        return ::mkfifo(path.constData(), 0600) == 0;
    case Planted::PipeWithSilentWriter:
        if (::mkfifo(path.constData(), 0600) != 0)
            return false;
        // Read and write: the open does not wait, and the pipe has a writer as long as it is open.
        writer = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    case Planted::LinkToPipe:
        return ::mkfifo(pipe.constData(), 0600) == 0 && ::symlink(pipe.constData(), path.constData()) == 0;
    case Planted::Folder:
        return QDir().mkdir(at);
    case Planted::NullDevice:
        return ::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    }
    return false;
}
