#pragma once

#include <QString>

// Opens a file that only ever grows for appending (made new, the owner's alone, when it is not
// there), from the descriptor of its folder, without following a link in its place and without
// waiting on a pipe. Only a regular file of the user's own is appended to: lines of his must not
// grow a file a neighbour planted and reads. One of his that others may read loses their rights
// first (no more than read and write for him and his group). The descriptor, or -1 with the
// failure "path: reason".
int OpenOwnFileForAppending(const QString &path, QString &failure);
