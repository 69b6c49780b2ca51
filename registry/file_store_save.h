#pragma once

#include "io/whole_file.h"

#include <QByteArray>
#include <QString>

// One save of the database and its companion. Both files are first written whole into temporary
// files beside their places and onto the disk, which changes nothing a reader sees; only then are
// they put in place, one rename right after the other. A save that stops before the commits
// leaves both old files (and no temporary file once this object is gone); one that stops between
// them leaves a database one save ahead of its companion, and only for that instant. New files
// are the owner's alone.
class DatabaseFilesSave {
public:
    DatabaseFilesSave(const QString &path, const QByteArray &database, const QByteArray &companion);

    // Whether each file's new content is written and waits for its commit. The companion is only
    // tried once the database is staged.
    bool databaseStaged() const { return database_.staged(); }
    bool companionStaged() const { return companion_.staged(); }
    // Puts the file in place; false when it was not staged or could not be renamed.
    bool commitDatabase() { return database_.commit(); }
    bool commitCompanion() { return companion_.commit(); }
    // "path: reason" of each file's failure.
    const QString &databaseFailure() const { return database_.failure(); }
    const QString &companionFailure() const { return companion_.failure(); }

private:
    StagedFile database_;
    StagedFile companion_;
};
