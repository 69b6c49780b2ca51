// The window in the language chosen: its own texts and Qt's follow the choice, and what goes to the
// unit and into the files is the same in either language.
#include "settings/language.h"
#include "settings/program_settings.h"
#include "sim/sample_unit.h"
#include "tests/ui/caption_room.h"
#include "tests/ui/window_fixture.h"
#include "ui/tab_rows.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

bool install(Language language) {
    return InstallLanguage(*qApp, language, {QStringLiteral(LUMIVANE_TRANSLATIONS_DIR)}).language == language;
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What one run of the window leaves: the unit's requests for a read and a write of changed
// values, and the settings file it writes on closing.
struct WindowRun {
    QList<QByteArray> requests;
    QByteArray settingsFile;
    QString writeCaption, cancelCaption, status;
};

class WindowInLanguage : public WindowTest, public ::testing::WithParamInterface<Language> {
protected:
    void TearDown() override {
        WindowTest::TearDown();
        InstallLanguage(*qApp, Language::Russian);
    }

    WindowRun run() {
        LoadSampleConfiguration(driver.addDevice("Quorvatex", "90042"));
        start();
        WindowRun result;
        result.writeCaption = w<QPushButton>("Button5")->text();
        result.cancelCaption = w<QPushButton>("CancelOperation")->text();
        auto *edit = w<QLineEdit>("edPoint1OnTime");
        edit->setText(QStringLiteral("7"));
        emit edit->editingFinished();
        click("Button5");
        result.status = form->commandInfo().text();
        result.requests = driver.unit(0).requests();
        form.reset();
        // The sealed credentials differ run by run (a key of each run's own, a fresh nonce).
        for (const QByteArray &line : fileBytes(iniPath()).split('\n'))
            if (!line.contains(CredentialVault::kMarker.toLatin1()))
                result.settingsFile += line + '\n';
        return result;
    }
};

TEST_P(WindowInLanguage, ReadAndWriteSpeakItAndSendTheSameBytes) {
    ASSERT_TRUE(install(Language::Russian));
    const WindowRun russian = run();
    TearDown();
    dir.~QTemporaryDir();
    new (&dir) QTemporaryDir;
    driver.~VirtualD2xx();
    new (&driver) VirtualD2xx(gate);

    ASSERT_TRUE(install(GetParam()));
    const WindowRun chosen = run();
    const bool english = GetParam() == Language::English;
    EXPECT_EQ(chosen.writeCaption, english ? QStringLiteral("Write") : QStringLiteral("Установить"));
    EXPECT_EQ(chosen.cancelCaption, english ? QStringLiteral("Cancel") : QStringLiteral("Отмена"));
    EXPECT_FALSE(chosen.requests.isEmpty());
    EXPECT_EQ(chosen.requests, russian.requests);
    EXPECT_FALSE(chosen.settingsFile.isEmpty());
    EXPECT_EQ(chosen.settingsFile, russian.settingsFile);
}

// The controls the window adds to its form (the profile buttons, the language box, the operation's
// cancel button) have room for their captions too, on every page of the extended view.
TEST_P(WindowInLanguage, TheWindowsOwnControlsHaveRoomForTheirCaptions) {
    ASSERT_TRUE(install(GetParam()));
    start();
    auto *pages = w<TabRows>("PageControl1");
    QStringList cut;
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        for (QWidget *control : form->findChildren<QWidget *>())
            if (control->isVisible() && !control->objectName().startsWith(QLatin1String("GPRS")))
                if (const QString problem = captionProblem(control); !problem.isEmpty())
                    cut << problem;
    }
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

// Qt's own dialogs follow the choice: a question box's buttons.
TEST_P(WindowInLanguage, QtsStandardButtonsFollowTheChoice) {
    ASSERT_TRUE(install(GetParam()));
    QMessageBox question(QMessageBox::Question, QStringLiteral("Lumivane"), QStringLiteral("?"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const bool english = GetParam() == Language::English;
    EXPECT_EQ(plain(question.button(QMessageBox::Yes)->text()), english ? "Yes" : QStringLiteral("Да"));
    EXPECT_EQ(plain(question.button(QMessageBox::No)->text()), english ? "No" : QStringLiteral("Нет"));
    EXPECT_EQ(plain(question.button(QMessageBox::Cancel)->text()),
              english ? "Cancel" : QStringLiteral("Отмена"));
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowInLanguage, ::testing::Values(Language::Russian, Language::English),
                         [](const auto &info) {
                             return info.param == Language::English ? "English" : "Russian";
                         });

// The button names the language spoken; a pick is kept for the next start and said so, and a
// window closed without a pick leaves the file without the key.
TEST_F(WindowTest, LanguagePickIsWrittenForTheNextStartOnly) {
    start();
    EXPECT_EQ(w<QPushButton>("LanguageButton")->text(), QStringLiteral("RU"));
    form.reset();
    EXPECT_FALSE(fileBytes(iniPath()).contains("Language"));
    EXPECT_EQ(SettingsFileLanguage(iniPath()), QString());

    struct Case {
        int clicks;
        const char *shown, *stored, *status;
    };
    const Case cases[] = {
        {1, "EN", "en", "Язык сменится при следующем запуске программы"},
        {2, "RU", "ru", "Язык остаётся прежним"},
        {3, "EN", "en", "Язык сменится при следующем запуске программы"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clicks);
        start();
        for (int i = 0; i < c.clicks; ++i)
            click("LanguageButton");
        EXPECT_EQ(w<QPushButton>("LanguageButton")->text(), QLatin1String(c.shown));
        EXPECT_EQ(form->commandInfo().text(), QString::fromUtf8(c.status));
        EXPECT_EQ(CurrentLanguage(), Language::Russian); // nothing changes before the next start
        form.reset();
        EXPECT_EQ(SettingsFileLanguage(iniPath()), QLatin1String(c.stored));
    }
    // The key stays in the file, among the others, once picked.
    start();
    form.reset();
    EXPECT_EQ(SettingsFileLanguage(iniPath()), QStringLiteral("en"));
}

TEST(LanguageChoice, OptionBeatsVariableBeatsSettingsFileBeatsRussian) {
    struct Case {
        const char *option, *environment, *file;
        Language chosen;
    };
    const Case cases[] = {
        {"", "", "", Language::Russian},          {"", "", "en", Language::English},
        {"", "ru", "en", Language::Russian},      {"", "en", "", Language::English},
        {"ru", "en", "en", Language::Russian},    {"en", "ru", "ru", Language::English},
        {"de", "", "en", Language::English},      {"", "EN", "", Language::Russian},
        {"", "english", "en", Language::English}, {"", " en", "", Language::Russian},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChooseLanguage(QString::fromLatin1(c.option), QString::fromLatin1(c.environment),
                                 QString::fromLatin1(c.file)),
                  c.chosen)
            << c.option << "|" << c.environment << "|" << c.file;
}

// Without the English catalogue the program stays Russian, Qt's texts included, and says which
// file it missed.
TEST(LanguageChoice, AMissingCatalogueLeavesTheProgramRussian) {
    QTemporaryDir empty;
    const InstalledLanguage installed = InstallLanguage(*qApp, Language::English, {empty.path()});
    EXPECT_EQ(installed.language, Language::Russian);
    EXPECT_EQ(installed.missing, QStringLiteral("lumivane_en.qm"));
    EXPECT_EQ(CurrentLanguage(), Language::Russian);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Lumivane"), QStringLiteral("?"), QMessageBox::Yes);
    EXPECT_EQ(plain(box.button(QMessageBox::Yes)->text()), QStringLiteral("Да"));
}

} // namespace
