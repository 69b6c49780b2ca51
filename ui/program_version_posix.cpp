#include "ui/program_version.h"

#include "version.h"

// An ELF executable carries no version resource: the generated header stands in for it.
ProgramVersion ReadProgramVersion() {
    return {static_cast<unsigned>(lumivane::VersionMajor), static_cast<unsigned>(lumivane::VersionMinor),
            static_cast<unsigned>(lumivane::VersionRelease)};
}
