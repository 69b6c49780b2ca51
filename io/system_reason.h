#pragma once

#include <QString>

// The system's reason for a failed file operation, in Russian, as the status line and the command
// line name it: "нет места на диске", "нет прав доступа", ...
// error is an errno value, on Windows the C runtime's.
QString SystemReason(int error);

#ifdef _WIN32
// The same for a failed Windows call, by its code (GetLastError()): the common reasons in the same
// Russian words, any other one in the system's own words and in the user's language as Windows
// gives it.
QString WindowsErrorReason(unsigned long code);
#endif
