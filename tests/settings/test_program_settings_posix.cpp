// The settings file where only Linux can show it: a file size limit of the process, the file's
// inode, the key file beside the sealed values.
#include "record/config_record.h"
#include "settings/credential_vault.h"
#include "tests/settings/program_settings_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/cp1251.h"
#include "tests/support/file_bytes.h"

#include <QDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A disk that fills up while the settings are saved (here: the file size limit of the process):
// the error box names the file and the reason, and the previous settings stay whole.
TEST_F(ProgramSettingsTest, AFullDiskLeavesThePreviousSettingsWhole) {
    writeBytes(path("lumivane.ini"), "[MISC]\nEdit1=7\n");
    EXPECT_EQ(inChild([&] {
                  ProgramRun full(path("lumivane.ini"), path("keys"));
                  full.record.setText(Field::Edit1, "9");
                  ::signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{64, 64};
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                  const bool saved = full.save();
                  const bool named = full.prompts.messages.size() == 1 &&
                                     full.prompts.messages[0].text == "Не удалось сохранить файл настроек " +
                                                                          path("lumivane.ini") +
                                                                          ": файл больше, чем разрешено";
                  return !saved && named ? 0 : 1;
              }),
              0);
    EXPECT_EQ(readBytes(path("lumivane.ini")), "[MISC]\nEdit1=7\n");
    EXPECT_EQ(QDir(dir.path()).entryList({"lumivane.ini*"}, QDir::Files | QDir::Hidden),
              QStringList{"lumivane.ini"});
}

// Closing a window in which nothing changed leaves the file as it was, not written again; a stored
// secret keeps its sealed text until the secret itself changes.
TEST_F(ProgramSettingsTest, AFileNothingChangedInIsLeftAloneAndSecretsKeepTheirSeal) {
    const auto inode = [this] {
        struct stat info {};
        return ::stat(path("lumivane.ini").toLocal8Bit().constData(), &info) == 0 ? info.st_ino : 0;
    };
    auto first = run();
    first->load();
    first->record.setText(Field::edPassword, "Pa;ss-_1");
    first->record.setText(Field::WiFiKey, "0123456789abcdef0123456789");
    ASSERT_TRUE(first->save());
    const QByteArray written = readBytes(path("lumivane.ini"));
    const QByteArray sealedPassword = stored("ServPassDef");
    const QByteArray sealedKey = stored("WiFiKey");
    ASSERT_TRUE(sealedPassword.startsWith(cp1251(CredentialVault::kMarker)));
    const auto firstInode = inode();

    auto second = run();
    second->load();
    ASSERT_TRUE(second->save());
    EXPECT_EQ(readBytes(path("lumivane.ini")), written);
    EXPECT_EQ(inode(), firstInode) << "the file was written again";

    second->record.setText(Field::Edit1, "77");
    ASSERT_TRUE(second->save());
    EXPECT_EQ(stored("PeriodDef"), "77");
    EXPECT_NE(inode(), firstInode) << "a change is written whole, as always";
    EXPECT_EQ(stored("ServPassDef"), sealedPassword);
    EXPECT_EQ(stored("WiFiKey"), sealedKey);

    second->record.setText(Field::edPassword, "Other123");
    ASSERT_TRUE(second->save());
    EXPECT_NE(stored("ServPassDef"), sealedPassword);
    EXPECT_EQ(stored("WiFiKey"), sealedKey);
    auto third = run();
    third->load();
    EXPECT_EQ(third->record.text(Field::edPassword), "Other123");
    EXPECT_EQ(third->record.text(Field::WiFiKey), "0123456789abcdef0123456789");
}

TEST_F(ProgramSettingsTest, SecretsThatCannotBeSealedAreNotStored) {
    QDir().mkpath(path("keys"));
    writeBytes(path("keys/credentials.key"), "damaged");
    auto first = run();
    first->record.setText(Field::edPassword, "abcdefgh");
    first->record.setText(Field::WiFiKey, "12345");
    ASSERT_TRUE(first->save());
    // Never in plain text; a new file has no value at all, an old one keeps what it held.
    EXPECT_EQ(stored("ServPassDef"), "<missing>");
    EXPECT_EQ(stored("WiFiKey"), "<missing>");
    EXPECT_FALSE(readBytes(path("lumivane.ini")).contains("abcdefgh"));
}

} // namespace
