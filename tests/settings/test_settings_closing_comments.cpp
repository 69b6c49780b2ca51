#include "record/command_info.h"
#include "record/config_record.h"
#include "registry/device_database.h"
#include "settings/program_settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_prompts.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Comments that close a hand-edited settings file follow no key, so nothing carries them through
// a save unless the file keeps them itself.
TEST(SettingsClosingComments, SurviveSavingAfterTheLinesTheyFollowed) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lumivane.ini"));
    struct Case {
        const char *name;
        QByteArray file;
        QByteArray follows; // a line the comment must still come after
        QList<QByteArray> comments;
    };
    const Case cases[] = {
        {"one comment, CR LF",
         "[MISC]\r\nUnRead=1\r\n; checked by hand\r\n",
         "UnRead=1",
         {"; checked by hand"}},
        {"a block with a blank line and no final line end",
         "[Legacy]\nMode=3\n\n# bench PC 4\n;   do not touch",
         "Mode=3",
         {"# bench PC 4", ";   do not touch"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(ini, c.file);
        for (int run = 0; run < 2; ++run) { // twice: the comments are neither lost nor doubled
            ConfigRecord record;
            CommandInfo status;
            ScriptedPrompts prompts;
            DeviceDatabase database(record, status, prompts);
            ProgramSettings settings(ini, dir.filePath(QStringLiteral("keys")));
            settings.LoadProgramSettings(record, database);
            ASSERT_TRUE(settings.SaveProgramSettings(record, database, prompts));
        }
        const QByteArray saved = readBytes(ini);
        for (const QByteArray &comment : c.comments) {
            EXPECT_EQ(saved.count(comment), 1) << comment.constData();
            EXPECT_GT(saved.indexOf(comment), saved.indexOf(c.follows)) << comment.constData();
        }
    }
}

} // namespace
