// What opening a device database tells, in order: a new file is announced alone, and a name that
// can never become a file is refused before anything is announced.
#include "record/command_info.h"
#include "record/config_record.h"
#include "registry/device_database.h"
#include "tests/support/scripted_prompts.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DatabaseMessages, OpeningTellsOneTextPerCaseAndRefusesWhatCanNeverBeSaved) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.qvx"));
    struct Case {
        const char *name;
        QString path;
        QStringList texts; // every text the status line showed, in order
        bool inUse;
    };
    const Case cases[] = {
        {"a new file", dir.filePath("new.qvx"), {"Создан новый файл"}, true},
        {"a file in a folder that is not there",
         dir.filePath("gone/new.qvx"),
         {QStringLiteral("Папка %1 не найдена: база устройств не создана")
              .arg(QDir::toNativeSeparators(dir.filePath("gone")))},
         false},
        {"a folder named with its separator",
         dir.filePath("folder.qvx/"),
         {dir.filePath("folder.qvx/") + " - это папка, а не файл базы устройств"},
         false},
        {"a folder", dir.filePath("folder.qvx"), {"Ошибка открытия файла"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRecord record;
        CommandInfo status;
        ScriptedPrompts prompts;
        DeviceDatabase db(record, status, prompts);
        QStringList shown;
        QObject::connect(&status, &CommandInfo::changed, [&] {
            if (!status.text().isEmpty() && (shown.isEmpty() || shown.last() != status.text()))
                shown << status.text();
        });
        prompts.openAnswers = {c.path};
        db.OpenClick();
        EXPECT_EQ(shown, c.texts);
        EXPECT_EQ(!db.DatabasePath().isEmpty(), c.inUse);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("folder.qvx/.qvx"))) << "no hidden file in the folder";
    }
}

} // namespace
