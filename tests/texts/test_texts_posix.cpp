// The system's reasons only POSIX systems give (a disk quota, a file gone from a network share),
// letter by letter as beside the others.
#include "io/system_reason.h"

#include <cerrno>
#include <gtest/gtest.h>

TEST(MessageTexts, SystemReasonsOfPosixOnly) {
    EXPECT_EQ(SystemReason(EDQUOT).toStdString(), "превышена дисковая квота");
    EXPECT_EQ(SystemReason(ESTALE).toStdString(), "файл на сетевом диске больше недоступен");
}
