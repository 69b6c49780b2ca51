#pragma once

#include <QString>

// The program's version as the build records it: the executable's version resource on Windows,
// the generated version header elsewhere. Both are made from the one version in the top CMakeLists.
struct ProgramVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned release = 0;
};
ProgramVersion ReadProgramVersion();
// A "FileVersion" text read as "%u.%u.%u": a fourth number is ignored, and every number that is not
// there stays 0.
ProgramVersion ParseFileVersion(const QString &text);
// "Lumivane 1.0.0": the window caption and the application title.
QString ProgramTitle(const ProgramVersion &version);
