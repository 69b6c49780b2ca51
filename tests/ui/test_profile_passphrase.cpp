// The window's profiles sealed with a passphrase: asked after the file dialog on saving, asked on
// loading only for a profile that needs it, and nothing loaded without the right one.
#include "settings/credential_vault.h"
#include "settings/passphrase_seal.h"
#include "settings/profile.h"
#include "settings/program_settings.h"
#include "tests/support/another_account.h"
#include "tests/support/file_bytes.h"
#include "tests/ui/window_fixture.h"
#include "ui/passphrase_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Saves and loads profiles through the window with scripted answers, and at the end tries the
// passphrase dialog by itself. Saving takes a path from saveAnswers and then a passphrase; loading
// takes a path from openAnswers and a passphrase only if the file needs one. In passphraseAnswers,
// std::nullopt stands for a cancelled dialog and an empty string for one accepted with nothing
// typed, and passphraseDialogs records what was asked. Answers have to be queued before the button
// is pressed. A refused load must leave the record and the fields as they were.
class ProfilePassphraseTest : public WindowTest {
protected:
    // The limits are set by a static call and so outlast the fixture object; TearDown hands over
    // an empty value so that later tests in the same process don't inherit the least ones.
    void SetUp() override { PassphraseSeal::setSealingLimitsForTests(PassphraseSeal::leastLimits()); }
    void TearDown() override {
        PassphraseSeal::setSealingLimitsForTests({});
        WindowTest::TearDown();
    }
    void press(const char *name) {
        w<QPushButton>(name)->click();
        settle();
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    void fillSecrets() {
        ConfigRecord &record = form->record();
        record.setText(Field::edPassword, "Secret77");
        record.setText(Field::WiFiName, "yard-7");
        record.setText(Field::Edit1, "45");
    }
    // Every value differs from the one in fillSecrets (Edit1 is 5 here and 45 there), so a check
    // can tell a load that was applied from one that was refused.
    void clearSecrets() {
        ConfigRecord &record = form->record();
        record.setText(Field::edPassword, "");
        record.setText(Field::WiFiName, "");
        record.setText(Field::Edit1, "5");
    }
    // A profile made on another account: its own key folder, and a passphrase or none.
    QByteArray madeElsewhere(const std::optional<QString> &passphrase) {
        AnotherAccount theirs;
        ConfigRecord record;
        record.setText(Field::edPassword, "Their0wn");
        record.setText(Field::Edit1, "60");
        // Without a passphrase the values are sealed by the other account's own object, otherwise
        // by the passphrase alone. Both lambdas capture locals by reference, which holds because
        // they are used while the bytes are being built and only the bytes are returned.
        if (!passphrase)
            return SettingsFileBytes(record, [&](const QString &plain) { return theirs(plain); });
        PassphraseSeal seal(*passphrase);
        return SettingsFileBytes(record, [&](const QString &plain) { return seal.protect(plain); });
    }
};

TEST_F(ProfilePassphraseTest, AProfileSavedWithAPassphraseLoadsBackWithIt) {
    start();
    fillSecrets();
    prompts->saveAnswers.push_back(path("fleet.ini"));
    prompts->passphraseAnswers.push_back(QStringLiteral("Склад 3"));
    press("SaveProfile");
    EXPECT_EQ(form->commandInfo().text(), "Профиль сохранён: fleet.ini");
    ASSERT_EQ(prompts->passphraseDialogs.size(), 1u);
    EXPECT_EQ(prompts->passphraseDialogs[0].title, "Пароль для профиля");
    // A new passphrase is asked for with a second entry to confirm it; loading, further down, asks
    // for one entry only.
    EXPECT_TRUE(prompts->passphraseDialogs[0].confirm);
    const QByteArray saved = readBytes(path("fleet.ini"));
    EXPECT_FALSE(saved.contains("Secret77"));
    EXPECT_TRUE(ProfileNeedsPassphrase(saved));

    struct Case {
        const char *name;
        std::optional<QString> answer;
        QString status; // the start of the status line; empty: loaded
    };
    // The right answer comes last on purpose: the check after the loop reads the status line that
    // this successful load leaves.
    const Case cases[] = {
        {"cancelled", std::nullopt, "Профиль не загружен: пароль профиля не введён"},
        {"left empty", QString(), "Профиль не загружен: пароль профиля не введён"},
        {"wrong", QStringLiteral("Склад 4"), "Профиль не загружен: fleet.ini:"},
        {"right", QStringLiteral("Склад 3"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from cleared fields and an empty list of dialogs, so neither values nor
        // questions of the case before can satisfy its checks.
        clearSecrets();
        prompts->passphraseDialogs.clear();
        prompts->openAnswers.push_back(path("fleet.ini"));
        prompts->passphraseAnswers.push_back(c.answer);
        press("LoadProfile");
        ASSERT_EQ(prompts->passphraseDialogs.size(), 1u);
        EXPECT_FALSE(prompts->passphraseDialogs[0].confirm);
        EXPECT_TRUE(prompts->passphraseDialogs[0].text.contains("fleet.ini"));
        const CommandInfo &status = form->commandInfo();
        if (c.status.isEmpty()) {
            EXPECT_FALSE(status.isRed()) << status.wholeText().toStdString();
            EXPECT_EQ(form->record().text(Field::edPassword), "Secret77");
            EXPECT_EQ(text("Edit1"), "45");
            EXPECT_EQ(text("WiFiName"), "yard-7");
        } else {
            EXPECT_TRUE(status.isRed());
            EXPECT_TRUE(status.text().startsWith(c.status)) << status.text().toStdString();
            // Nothing of the profile reached the window, the plain keys neither.
            EXPECT_EQ(form->record().text(Field::edPassword), "");
            EXPECT_EQ(text("Edit1"), "5");
            EXPECT_EQ(text("WiFiName"), "");
        }
    }
    EXPECT_TRUE(form->commandInfo().text().startsWith("Профиль загружен: fleet.ini"));
    // A wrong passphrase once more, now for the reason given: the table above checks only the
    // start of the status line, up to the file name.
    prompts->openAnswers.push_back(path("fleet.ini"));
    prompts->passphraseAnswers.push_back(QStringLiteral("Склад 4"));
    press("LoadProfile");
    EXPECT_TRUE(form->commandInfo().text().contains("неверный пароль профиля"))
        << form->commandInfo().text().toStdString();
}

// Left empty, the passphrase seals the profile for this account as the window always did; no
// question is asked when it is loaded again. Cancelled, nothing is saved.
TEST_F(ProfilePassphraseTest, AnEmptyPassphraseSealsForThisAccountAndCancelSavesNothing) {
    start();
    fillSecrets();
    prompts->saveAnswers.push_back(path("mine.ini"));
    prompts->passphraseAnswers.push_back(QString());
    press("SaveProfile");
    const QByteArray saved = readBytes(path("mine.ini"));
    EXPECT_FALSE(ProfileNeedsPassphrase(saved));
    // A value sealed for this account begins with the vault's marker straight after the equals
    // sign.
    EXPECT_TRUE(saved.contains("ServPassDef=" + CredentialVault::kMarker.toLatin1()));

    prompts->passphraseDialogs.clear();
    clearSecrets();
    // No passphrase answer is queued for this load, and the empty list of dialogs afterwards
    // proves that none was asked for.
    prompts->openAnswers.push_back(path("mine.ini"));
    press("LoadProfile");
    EXPECT_TRUE(prompts->passphraseDialogs.empty());
    EXPECT_EQ(form->record().text(Field::edPassword), "Secret77");

    prompts->saveAnswers.push_back(path("none.ini"));
    // The path has been chosen by the time the passphrase is cancelled, so the file must not be
    // created before both answers are in.
    prompts->passphraseAnswers.push_back(std::nullopt);
    press("SaveProfile");
    EXPECT_FALSE(QFile::exists(path("none.ini")));
}

TEST_F(ProfilePassphraseTest, AProfileFromAnotherAccountOpensOnlyWithAPassphrase) {
    start();
    // Both files hold the same values and differ only in the seal, so the different outcomes below
    // come from the seal alone.
    writeBytes(path("theirs.ini"), madeElsewhere(std::nullopt));
    writeBytes(path("shared.ini"), madeElsewhere(QStringLiteral("depot")));

    prompts->openAnswers.push_back(path("theirs.ini"));
    press("LoadProfile");
    EXPECT_TRUE(form->commandInfo().isRed());
    EXPECT_TRUE(form->commandInfo().text().contains("зашифрован для другого пользователя или компьютера"))
        << form->commandInfo().text().toStdString();
    // The period of 60 is not a secret, yet it must not arrive either: a password that can't be
    // opened refuses the whole profile.
    EXPECT_NE(text("Edit1"), "60");

    prompts->openAnswers.push_back(path("shared.ini"));
    prompts->passphraseAnswers.push_back(QStringLiteral("depot"));
    press("LoadProfile");
    EXPECT_FALSE(form->commandInfo().isRed()) << form->commandInfo().wholeText().toStdString();
    EXPECT_EQ(form->record().text(Field::edPassword), "Their0wn");
    EXPECT_EQ(text("Edit1"), "60");
}

// The dialog itself: what is typed is never shown, and a new passphrase is taken only when both
// entries agree.
TEST_F(ProfilePassphraseTest, TheDialogHidesWhatIsTypedAndWantsTwoEqualEntries) {
    // ok is whether the OK button is enabled, told whether the mismatch line is shown.
    struct Case {
        const char *first, *second;
        bool ok, told;
    };
    // The mismatch is told only once the second entry can no longer grow into the first. After
    // "abc", both an empty entry and "ab" keep OK disabled without a message, while "abd" departs
    // from it and "abcd" runs past it, so both are told. Two empty entries agree and are accepted,
    // which is the choice of sealing for this account.
    const Case cases[] = {
        {"", "", true, false},       {"abc", "", false, false},    {"abc", "ab", false, false},
        {"abc", "abd", false, true}, {"abc", "abcd", false, true}, {"abc", "abc", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + "|" + c.second);
        PassphraseBox box({QStringLiteral("Пароль для профиля"), QStringLiteral("?"), true}, nullptr);
        auto *first = box.findChild<QLineEdit *>("Passphrase");
        auto *second = box.findChild<QLineEdit *>("PassphraseAgain");
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->echoMode(), QLineEdit::Password);
        EXPECT_EQ(second->echoMode(), QLineEdit::Password);
        QTest::keyClicks(first, c.first);
        QTest::keyClicks(second, c.second);
        EXPECT_EQ(box.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled(), c.ok);
        // The box is never shown in this loop, so isVisible() would be false for each label;
        // isVisibleTo() tells whether the label would appear if the box did.
        EXPECT_EQ(box.findChild<QLabel *>("PassphraseMismatch")->isVisibleTo(&box), c.told);
        // The first entry is returned whether or not the two agree, so "abc" comes back even
        // beside "abd". It is the disabled OK button that keeps such an entry from being accepted.
        EXPECT_EQ(box.passphrase(), c.first);
    }
    // The longest text the window puts there is shown whole, with the mismatch line too.
    PassphraseBox shown(
        {QStringLiteral("Пароль для профиля"),
         QStringLiteral("Пароль сервера и ключ WiFi в профиле будут зашифрованы этим паролем: "
                        "профиль откроется на любом компьютере тем, кто его знает. Пусто - "
                        "зашифровать для этой учётной записи (профиль откроется только здесь)."),
         true},
        nullptr);
    // This box is really shown, since the checks below need the sizes its layout gives the labels.
    shown.show();
    // Entries that differ at the third letter bring up the mismatch line, so the long text has to
    // share the box with it.
    QTest::keyClicks(shown.findChild<QLineEdit *>("Passphrase"), "abc");
    QTest::keyClicks(shown.findChild<QLineEdit *>("PassphraseAgain"), "abd");
    QApplication::processEvents();
    for (const char *name : {"PassphraseText", "PassphraseMismatch"}) {
        auto *label = shown.findChild<QLabel *>(name);
        ASSERT_TRUE(label->isVisible()) << name;
        // heightForWidth() gives the height the wrapped text needs at the label's present width; a
        // lower label would cut off its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
        EXPECT_TRUE(QRect(QPoint(0, 0), shown.size()).contains(label->geometry())) << name;
    }
    // Without confirmation there is no second field, and OK is enabled from the start. An empty
    // passphrase can therefore be accepted on loading, the case the window answers with "not
    // entered".
    PassphraseBox single({QStringLiteral("Пароль для профиля"), QStringLiteral("?"), false}, nullptr);
    EXPECT_EQ(single.findChild<QLineEdit *>("PassphraseAgain"), nullptr);
    EXPECT_TRUE(single.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled());
}

} // namespace
