/*
 * Both files are staged in the constructor with owner-only access for new ones, leaving just the
 * two commits to callers.
 */
#include "registry/file_store_save.h"

#include "registry/device_register.h"

DatabaseFilesSave::DatabaseFilesSave(const QString &path, const QByteArray &database,
                                     const QByteArray &companion)
    : database_(path, NewFileAccess::OwnerOnly), companion_(CompanionPath(path), NewFileAccess::OwnerOnly) {
    if (database_.stage(database))
        companion_.stage(companion);
}
