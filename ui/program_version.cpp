/*
 * Reads a dotted version text into three numbers and prints such numbers as the title; neither
 * function keeps any state.
 */
#include "ui/program_version.h"

#include <cstdio>

ProgramVersion ParseFileVersion(const QString &text) {
    ProgramVersion version;
    std::sscanf(text.toLatin1().constData(), "%u.%u.%u", &version.major, &version.minor, &version.release);
    return version;
}

QString ProgramTitle(const ProgramVersion &version) {
    return QString::asprintf("Lumivane %d.%d.%d", version.major, version.minor, version.release);
}
