#pragma once

#include <QtGlobal>

// A disk that fills up part-way, for the tests of the Windows forms: Windows has no per-process
// file size limit to make a real write fail at a chosen byte. Off unless a test sets it, and only
// for the thread that set it.
namespace WriteFaults {
// Every write on this thread fails (as a full disk fails it) once the bytes written since reach
// budget; a negative budget turns it off.
void failWritesAfter(qint64 budget);
// How many of size bytes a write may put on the disk (all of them when off); takes them from the
// budget. 0: the write fails.
qint64 room(qint64 size);
} // namespace WriteFaults
