// Finding a setting by part of its caption, and the search line that brings it into sight.
#include "record/field_captions.h"
#include "settings/language.h"
#include "tests/ui/window_fixture.h"
#include "ui/setting_search.h"
#include "ui/tab_rows.h"

#include <QLabel>

namespace {

// Lists the settings of point n's longitude in the order a search must return them. The lists are
// compared element by element and the Enter walk steps through this one by index, so the order
// here is part of what is tested.
QList<Field> pointLongitude(int n) {
    const PointFields p = pointFields(n);
    return {p.Lond, p.Lonm, p.Lonmm, p.EW};
}

// One search: the text typed and the settings it must give, in order. An empty list means that
// nothing may be found.
struct SearchCase {
    const char *name;
    QString text;
    QList<Field> found;
};

// The trace puts the case's name into a failure, and EXPECT rather than ASSERT lets the remaining
// cases run after one fails.
void expectFinds(const std::vector<SearchCase> &cases) {
    for (const SearchCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindSettings(c.text), c.found);
    }
}

// Blank text must give no setting at all, although an empty string is part of every caption.
TEST(FindSettings, TakesPartOfARussianCaptionInAnyLetterCase) {
    expectFinds({
        {"whole caption", QStringLiteral("Пароль сервера"), {Field::edPassword}},
        {"part, other case", QStringLiteral("ПАРОЛЬ СЕР"), {Field::edPassword}},
        {"blanks around", QStringLiteral("  пароль сервера "), {Field::edPassword}},
        {"several, in table order", QStringLiteral("точка 2: долгота"), pointLongitude(2)},
        {"no such setting", QStringLiteral("температура двигателя"), {}},
        {"empty", QString(), {}},
        {"blanks only", QStringLiteral("   "), {}},
        {"English without its catalogue", QStringLiteral("server password"), {}},
    });
}

// The language is set on the shared application object, so TearDown must put Russian back or later
// tests in the same process would see English captions. It runs even when the assertion in SetUp
// fails.
class FindSettingsInEnglish : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(
            InstallLanguage(*qApp, Language::English, {QStringLiteral(LUMIVANE_TRANSLATIONS_DIR)}).language,
            Language::English);
    }
    void TearDown() override { InstallLanguage(*qApp, Language::Russian); }
};

// The captions the window shows, and the Russian ones an engineer may know them by.
TEST_F(FindSettingsInEnglish, TakesTheShownCaptionAndTheRussianOne) {
    // Proves that the English catalogue is in effect before the searches rely on it.
    ASSERT_EQ(fieldCaption(Field::edPassword), "Server password");
    expectFinds({
        {"English part", QStringLiteral("server pass"), {Field::edPassword}},
        {"Russian part", QStringLiteral("пароль сервера"), {Field::edPassword}},
        {"several", QStringLiteral("point 2: longitude"), pointLongitude(2)},
        {"no match", QStringLiteral("engine temperature"), {}},
    });
}

class SettingSearchTest : public WindowTest {
protected:
    QLineEdit *edit() const { return form->findChild<QLineEdit *>("SettingSearchEdit"); }
    QString count() const { return form->findChild<QLabel *>("SettingSearchCount")->text(); }
    QWidget *popup() const { return form->findChild<QWidget *>("SettingSearch"); }
    // Replaces the whole text and presses Enter once, which lands on the first match, if there is
    // one.
    void find(const QString &text) {
        edit()->setText(text);
        pressKey(edit(), Qt::Key_Return);
    }
    bool simpleView() const { return w<TabRows>("PageControl2")->currentPage() == w("TabSheet10"); }
};

TEST_F(SettingSearchTest, CtrlFOpensTheLineOverTheStatusLineAndEscapeLeavesTheKeysInTheSetting) {
    start();
    form->activateWindow();
    EXPECT_FALSE(popup()->isVisible());
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(popup()->isVisible());
    EXPECT_EQ(form->focusWidget(), edit());
    EXPECT_EQ(edit()->placeholderText(), "Найти настройку");
    EXPECT_TRUE(QRect(QPoint(0, 0), form->size()).contains(popup()->geometry()));

    find(QStringLiteral("пароль сервера"));
    EXPECT_EQ(count(), "1 из 1");
    EXPECT_EQ(form->focusWidget(), edit()) << "the next Enter goes on searching";
    QWidget *password = w("edPassword");
    // Visibility is asked relative to the window, so this fails if a page holding the setting is
    // still hidden.
    EXPECT_TRUE(password->isVisibleTo(form.get()));
    pressKey(edit(), Qt::Key_Escape);
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_EQ(form->focusWidget(), password);
}

// Enter goes through every match and from the last to the first again, switching to the extended
// view for a setting that only it shows.
TEST_F(SettingSearchTest, EnterGoesToTheNextMatchAndSwitchesTheView) {
    start();
    // Starts from the simple view, so the extended view seen below can only come from the search.
    w<TabRows>("PageControl2")->setCurrentIndex(0);
    ASSERT_TRUE(simpleView());
    form->findChild<SettingSearch *>()->open();
    // Typing alone gives the total; a position such as "1 из 4" appears only after Enter.
    edit()->setText(QStringLiteral("точка 2: долгота"));
    EXPECT_EQ(count(), "найдено: 4");
    const QList<Field> fields = pointLongitude(2);
    // Two rounds make eight presses: the fourth shows "4 из 4", and the fifth must wrap to "1 из
    // 4".
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < fields.size(); ++i) {
            SCOPED_TRACE(fieldName(fields[i]).toStdString());
            pressKey(edit(), Qt::Key_Return);
            EXPECT_EQ(count(), QStringLiteral("%1 из 4").arg(i + 1));
            EXPECT_TRUE(w(fieldName(fields[i]).toLatin1().constData())->isVisibleTo(form.get()));
            EXPECT_FALSE(simpleView());
        }
    }
}

TEST_F(SettingSearchTest, NoMatchSaysSoAndMovesNothing) {
    start();
    auto *pages = w<TabRows>("PageControl1");
    // Kept from before the search, to show that a failed Enter leaves the page as it was.
    const int page = pages->currentIndex();
    form->findChild<SettingSearch *>()->open();
    find(QStringLiteral("температура двигателя"));
    EXPECT_EQ(count(), "Не найдено");
    EXPECT_EQ(pages->currentIndex(), page);
    EXPECT_EQ(form->focusWidget(), edit());
    edit()->clear();
    EXPECT_EQ(count(), "");
}

} // namespace
