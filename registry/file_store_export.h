#pragma once

#include "registry/device_register.h"

#include <QByteArray>
#include <vector>

// The database file and its "-srv" companion for these units, as the file store writes them into
// a new database: the same header, count line and entry lines, so that the data server reads an
// export as it reads any other database.
QByteArray ExportedDatabase(const std::vector<DeviceEntry> &entries, QByteArray *companion);
