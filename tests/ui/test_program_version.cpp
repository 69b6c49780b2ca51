#include "ui/program_version.h"

#include <gtest/gtest.h>

namespace {

struct FileVersionCase {
    const char *text;
    unsigned major, minor, release;
};

// What a version resource may hold, and the numbers the title is made of.
TEST(ProgramVersion, FileVersionTextGivesTheFirstThreeNumbers) {
    const FileVersionCase cases[] = {
        {"1.1.0.17", 1, 1, 0}, // a fourth number is ignored
        {"1.0.0", 1, 0, 0},      {"12.34.5678", 12, 34, 5678},
        {"2.5", 2, 5, 0}, // the numbers not there stay 0
        {"7", 7, 0, 0},          {"1..3", 1, 0, 0},
        {"3.4.5 beta", 3, 4, 5}, {"", 0, 0, 0},
        {"v1.2.3", 0, 0, 0},     {".1.2", 0, 0, 0},
    };
    for (const FileVersionCase &c : cases) {
        const ProgramVersion version = ParseFileVersion(QString::fromLatin1(c.text));
        EXPECT_EQ(version.major, c.major) << c.text;
        EXPECT_EQ(version.minor, c.minor) << c.text;
        EXPECT_EQ(version.release, c.release) << c.text;
    }
}

TEST(ProgramVersion, TitleCarriesTheThreeNumbers) {
    EXPECT_EQ(ProgramTitle({1, 1, 0}), QStringLiteral("Lumivane 1.1.0"));
    EXPECT_EQ(ProgramTitle({}), QStringLiteral("Lumivane 0.0.0"));
}

} // namespace
