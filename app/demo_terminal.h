#pragma once

#include <QString>
#include <cstdio>

// The demo's usage and its mistakes as a terminal shows them: UTF-8, the same bytes on both
// platforms. A Windows console shows them in UTF-8 while the demo runs; in its 8-bit code page the
// Cyrillic texts would come out as question marks.
void WriteToTerminal(std::FILE *stream, const QString &text);
