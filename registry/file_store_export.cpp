#include "registry/file_store_export.h"

#include "registry/file_store_text.h"

QByteArray ExportedDatabase(const std::vector<DeviceEntry> &entries, QByteArray *companion) {
    QByteArray database =
        DatabaseText::kHeaderLine + DatabaseText::CountLine(static_cast<qint64>(entries.size()));
    database.reserve(database.size() + static_cast<qsizetype>(entries.size()) * 140);
    for (const DeviceEntry &entry : entries)
        database += FormatEntryLine(entry);
    // The companion is made from the database text as the file store makes it, so a password the
    // reader takes differently from how it was given (a ";" in a short one) reads the same in both.
    DeviceRegister written;
    written.take(database, QString());
    *companion = written.CompanionBytes();
    return database;
}
