#pragma once

#include <QString>

// The system's reason for a failed file operation, in Russian, as the status line and the command
// line name it: "нет места на диске", "нет прав доступа", ...
QString SystemReason(int error);
