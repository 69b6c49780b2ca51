#include "config/service_commands.h"

#include "tests/config/service_fixture.h"
#include "tests/support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using Icon = Prompts::Icon;

// The copy goes only into a regular file: the null device, under its own name or in a folder,
// is refused and never written. (A reparse point in its place is refused by the same check; Wine
// cannot make one, so it is not planted here.)
TEST_F(ServiceFixture, TheCopyIsNotWrittenIntoADevice) {
    unit.debugLog = logBytes(260);
    const QString devices[] = {QStringLiteral("NUL"), QStringLiteral("\\\\.\\NUL"),
                               dir.filePath(QStringLiteral("NUL"))};
    for (const QString &device : devices) {
        SCOPED_TRACE(device.toStdString());
        prompts.saveAnswers = {device};
        commands.ReadDebugLog(false);
        expectLastMessage("Не удалось создать файл", Icon::Error);
        EXPECT_FALSE(driver.isOpen(0));
        EXPECT_TRUE(status.note().contains(device)) << status.note().toStdString();
    }
}
