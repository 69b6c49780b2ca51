#include "ui/program_version.h"
#include "version.h"

#include <gtest/gtest.h>

namespace {

// The build gives this executable the programs' version resource: the window's title, read from it,
// says what the build's version says.
TEST(ProgramVersionResource, ReadsTheVersionTheBuildGave) {
    const ProgramVersion version = ReadProgramVersion();
    EXPECT_EQ(version.major, static_cast<unsigned>(lumivane::VersionMajor));
    EXPECT_EQ(version.minor, static_cast<unsigned>(lumivane::VersionMinor));
    EXPECT_EQ(version.release, static_cast<unsigned>(lumivane::VersionRelease));
}

} // namespace
