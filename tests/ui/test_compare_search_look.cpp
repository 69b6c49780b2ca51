// The ticks of the comparison and the search line as the engineer sees them, in either language:
// no text clipped. LUMIVANE_SHOTS names a folder for the pictures (under xvfb-run, for a look).
#include "settings/language.h"
#include "sim/sample_unit.h"
#include "tests/ui/caption_room.h"
#include "tests/ui/window_fixture.h"
#include "ui/profile_compare.h"
#include "ui/setting_search.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Each test runs once per language, because a translated text may need more room than the
// original.
class CompareSearchLook : public WindowTest, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        // The language goes in before the test calls start(), so the window is built with its
        // texts. Comparing the language reported back stops the test if another one was installed,
        // which would otherwise be measured in its place.
        ASSERT_EQ(InstallLanguage(*qApp, GetParam(), {QStringLiteral(LUMIVANE_TRANSLATIONS_DIR)}).language,
                  GetParam());
        LoadSampleConfiguration(driver.addDevice("Quorvatex", "90042"));
    }
    void TearDown() override {
        // The window goes first, then Russian is put back: the application object outlives the
        // test, and the language would carry over to whatever runs next.
        WindowTest::TearDown();
        InstallLanguage(*qApp, Language::Russian);
    }
    // Without the variable the pictures go to the fixture's own folder. The English run adds
    // "-en", giving compare-ticked.png and compare-ticked-en.png, so neither run overwrites the
    // other's.
    QString shot(const char *name) const {
        const QString folder = qEnvironmentVariable("LUMIVANE_SHOTS", dir.path());
        return QStringLiteral("%1/%2%3.png")
            .arg(folder, QLatin1String(name),
                 GetParam() == Language::English ? QStringLiteral("-en") : QString());
    }
};

TEST_P(CompareSearchLook, TickedRowsAndTheSearchLineShowWhole) {
    start();
    form->record().setText(Field::Edit1, QStringLiteral("77"));
    form->record().setText(Field::port, QStringLiteral("2225"));
    form->record().setText(Field::WiFiName, QStringLiteral("yard-9"));
    w<QPushButton>("CompareWithUnit")->click();
    settle();
    auto *compare = form->findChild<ProfileCompare *>("ProfileCompare");
    ASSERT_NE(compare, nullptr);
    QTableWidget *table = compare->table();
    // One row for each of the three settings changed above; the row indexes used below rely on
    // this.
    ASSERT_EQ(table->rowCount(), 3);
    // Two ticks put a count into the button's caption, making it longer, and the middle row stays
    // unticked so that the picture shows both states.
    table->item(0, 0)->setCheckState(Qt::Checked);
    table->item(2, 0)->setCheckState(Qt::Checked);
    // Pending layout work has to run before the measurement, which compares the new caption with
    // the button's current width.
    QApplication::processEvents();
    auto *button = compare->findChild<QPushButton *>("WriteTicked");
    EXPECT_EQ(captionProblem(button), QString());
    compare->grab().save(shot("compare-ticked"));
    compare->hide();

    auto *search = form->findChild<SettingSearch *>();
    search->open();
    search->edit()->setText(GetParam() == Language::English ? QStringLiteral("longitude")
                                                            : QStringLiteral("долгота"));
    // The first next() after typing is expected to stand on match 1, not 2.
    search->next();
    QApplication::processEvents();
    EXPECT_EQ(search->count()->text(), GetParam() == Language::English ? "1 of 12" : "1 из 12");
    const QSize need = search->count()->sizeHint();
    EXPECT_LE(need.width(), search->count()->width()) << search->count()->text().toStdString();
    form->grab().save(shot("setting-search"));
}

// The last argument names the runs; test names may hold only letters, digits and underscores,
// which both words satisfy.
INSTANTIATE_TEST_SUITE_P(Languages, CompareSearchLook,
                         ::testing::Values(Language::Russian, Language::English), [](const auto &info) {
                             return info.param == Language::English ? std::string("English")
                                                                    : std::string("Russian");
                         });

} // namespace
