#pragma once

#include <QString>

// The device database is either a .qvx file (a path) or a PostgreSQL database (a connection URI,
// "postgresql://user@host:port/dbname"). These helpers tell the two apart and say how a URI is
// shown, without ever showing or keeping the password a URI may carry.

// Whether the text names a database on a server rather than a file.
bool IsServerDatabase(const QString &database);

// The URI with any password (in the user part or as a "password" parameter) replaced by "***".
QString MaskedUri(const QString &uri);

// The URI without its password, for the settings file: the password then comes from ~/.pgpass, a
// service file or PGPASSWORD, as libpq finds it.
QString UriWithoutPassword(const QString &uri);

// What the window's DbFileName shows for a server database: "host/dbname" ("localhost" for a
// local socket, the user name for a database the URI does not name).
QString ServerShownName(const QString &uri);

// What the server's dialog and questions call the database, where there is room: as
// ServerShownName, but a socket folder is named as one ("fleet (сокет в папке /run/pg)").
QString ServerPlaceName(const QString &uri);

// The server database as a stable name without the password ("user@host:port/dbname"): the key
// entries waiting in the pending file are filed under.
QString ServerIdentity(const QString &uri);

// Takes every occurrence of the URI's password out of a text that leaves the program (a message
// from the server or from libpq).
QString WithoutUriPassword(const QString &text, const QString &uri);
