// The profile buttons of the page "Дополнительно": save, load, and the comparison with the unit.
#include "settings/credential_vault.h"
#include "settings/profile.h"
#include "sim/sample_unit.h"
#include "tests/support/file_bytes.h"
#include "tests/ui/window_fixture.h"
#include "ui/profile_buttons.h"
#include "ui/profile_compare.h"
#include "ui/tab_rows.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Presses the profile buttons of a running window and checks what each one leaves behind: the
// record, the saved file, the status line and the comparison table. A test queues the path a file
// dialog will answer with in prompts, then presses the button, so the answer has to be there
// first. Profiles are written to and read from the fixture's temporary directory. Where a unit
// takes part, it is attached before start(), and its log is cleared before the step under test, so
// that only the requests of that step are counted.
class ProfileButtonsTest : public WindowTest {
protected:
    VirtualUnit &attachSampleUnit() {
        VirtualUnit &unit = driver.addDevice("Quorvatex", "00123");
        LoadSampleConfiguration(unit);
        return unit;
    }
    void press(const char *name) {
        w<QPushButton>(name)->click();
        settle();
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Looked up anew on each call. The result is null while the form has no such child, which the
    // test without a unit accepts.
    ProfileCompare *compare() const { return form->findChild<ProfileCompare *>("ProfileCompare"); }
};

// The three buttons fit the band under "Об устройстве": inside the page, clear of every control
// the form places there, their texts whole.
TEST_F(ProfileButtonsTest, ButtonsFitThePageWithoutMovingAnything) {
    start();
    auto *pages = form->findChild<TabRows *>("PageControl1");
    QWidget *page = w("TabSheet5");
    // The page has to be the current one: widgets on a hidden page report isVisible() as false, so
    // the buttons would fail their check and the overlap loop would skip every neighbour.
    pages->setCurrentIndex(pages->indexOf(page));
    QApplication::processEvents();
    const char *buttons[] = {"SaveProfile", "LoadProfile", "CompareWithUnit"};
    for (const char *name : buttons) {
        SCOPED_TRACE(name);
        auto *button = w<QPushButton>(name);
        EXPECT_EQ(button->parentWidget(), page);
        EXPECT_TRUE(button->isVisible());
        const QRect g = button->geometry();
        // The button is a direct child of the page, so its geometry is already in the page's
        // coordinates and compares with a rectangle that starts at 0, 0.
        EXPECT_TRUE(QRect(QPoint(0, 0), page->size()).contains(g)) << page->width() << "x" << page->height();
        // The caption needs 8 pixels beyond its text: a text 100 wide asks for a button of at
        // least 108.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, g.width());
        // Direct children only, since geometry() is relative to the parent: a control inside a
        // group box would give coordinates that don't compare with the button's.
        for (QWidget *other : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == button || !other->isVisible())
                continue;
            EXPECT_FALSE(other->geometry().intersects(g)) << other->objectName().toStdString();
        }
    }
    // Fixed positions of controls already on the page, so that room for the buttons can't be
    // gained by shifting or shrinking these.
    EXPECT_EQ(w("GroupBox5")->geometry(), QRect(8, 0, 343, 89));
    EXPECT_EQ(w("StaticBox")->geometry().top(), 139);
    // A look at the page as the engineer sees it.
    form->grab().save(dir.filePath("page-more.png"));
}

TEST_F(ProfileButtonsTest, ASavedProfileLoadsBackIntoTheWindowAndSealsTheSecrets) {
    start();
    ConfigRecord &record = form->record();
    record.setText(Field::edPassword, "Secret77");
    record.setText(Field::Edit1, "45");
    record.setText(Field::WiFiName, "yard-7");
    prompts->saveAnswers.push_back(path("fleet.ini"));
    press("SaveProfile");
    EXPECT_EQ(form->commandInfo().text(), "Профиль сохранён: fleet.ini");
    const QByteArray saved = readBytes(path("fleet.ini"));
    // Either line ending will do, but one must follow the value, or PeriodDef=450 would match as
    // well.
    EXPECT_TRUE(saved.contains("PeriodDef=45\r\n") || saved.contains("PeriodDef=45\n"));
    EXPECT_FALSE(saved.contains("Secret77"));

    // Each field gets a value other than the saved one; otherwise the checks below would pass even
    // if loading did nothing.
    record.setText(Field::edPassword, "");
    record.setText(Field::Edit1, "5");
    record.setText(Field::WiFiName, "");
    prompts->openAnswers.push_back(path("fleet.ini"));
    press("LoadProfile");
    EXPECT_EQ(record.text(Field::edPassword), "Secret77");
    EXPECT_EQ(record.text(Field::Edit1), "45");
    EXPECT_EQ(text("WiFiName"), "yard-7");
    EXPECT_FALSE(form->commandInfo().isRed()) << form->commandInfo().wholeText().toStdString();
}

TEST_F(ProfileButtonsTest, LoadingAppliesTheKeysItKnowsAndListsTheRestInRed) {
    VirtualUnit &unit = attachSampleUnit();
    start();
    ConfigRecord &record = form->record();
    // The sample unit's own name, kept to show that a known key, WiFiName, is not applied when it
    // stands under an unknown section.
    const QString name = record.text(Field::WiFiName);
    unit.clearLog();
    writeBytes(path("p.ini"), "[DEVICE]\nPeriodDef=45\nPeriodDeff=3\n[NETT]\nWiFiName=x\n");
    prompts->openAnswers.push_back(path("p.ini"));
    press("LoadProfile");

    EXPECT_EQ(text("Edit1"), "45");
    EXPECT_EQ(record.text(Field::WiFiName), name) << "the unknown section's keys are not applied";
    // An unknown key in a known section is named together with its section, while an unknown
    // section is named once, without its keys.
    EXPECT_EQ(form->commandInfo().note(), "Неизвестные ключи не применены: [DEVICE] PeriodDeff, [NETT]");
    EXPECT_TRUE(unit.requests().isEmpty()) << "nothing was sent to the unit";

    // A value the write cannot take leaves the whole window as it was.
    writeBytes(path("bad.ini"), "[DEVICE]\nPeriodDef=46\nAnalogTime=5\n");
    prompts->openAnswers.push_back(path("bad.ini"));
    press("LoadProfile");
    EXPECT_EQ(text("Edit1"), "45");
    EXPECT_TRUE(form->commandInfo().isRed());
    EXPECT_TRUE(form->commandInfo().text().startsWith("Профиль не загружен: bad.ini:3: AnalogTime"))
        << form->commandInfo().text().toStdString();
}

// A profile with several faults: the status line names the first and counts the rest, and its
// tooltip lists every one of them, one a line, up to the cap and then how many more.
TEST_F(ProfileButtonsTest, TheTooltipOfARefusedProfileListsEveryFault) {
    start();
    auto *status = w<QLabel>("CommandInfo");
    for (const int faults : {1, 2, 5, ProfileButtons::ListedRefusals, ProfileButtons::ListedRefusals + 1,
                             ProfileButtons::ListedRefusals + 17}) {
        SCOPED_TRACE(faults);
        // One value the write cannot take, and unknown keys after it: each a fault of its own.
        QByteArray bytes = "[DEVICE]\nAnalogTime=5\n";
        for (int i = 1; i < faults; ++i)
            bytes += "Stray" + QByteArray::number(i) + "=1\n";
        writeBytes(path("bad.ini"), bytes);
        prompts->openAnswers.push_back(path("bad.ini"));
        press("LoadProfile");
        const CommandInfo &info = form->commandInfo();
        ASSERT_TRUE(info.isRed());
        // Cuts off the count of further faults; with a single fault there is no such suffix and
        // the whole text remains.
        const QString first = info.text().section(QStringLiteral(" (и ещё"), 0, 0);
        EXPECT_TRUE(first.startsWith("Профиль не загружен: bad.ini:2: AnalogTime")) << first.toStdString();
        // Compares two truth values, so the suffix must be there with the right number for several
        // faults and must be absent for one.
        EXPECT_EQ(info.text().endsWith(QStringLiteral(" (и ещё ошибок: %1)").arg(faults - 1)), faults > 1);
        const QStringList tip = status->toolTip().split(u'\n');
        if (faults == 1) {
            EXPECT_EQ(status->toolTip(), info.text());
            continue;
        }
        const int listed = std::min(faults, int(ProfileButtons::ListedRefusals));
        // A heading, the listed faults and, past the cap, a closing line. With 17 faults over the
        // cap that is ListedRefusals + 2 lines, the last one saying 17 more.
        ASSERT_EQ(tip.size(), 1 + listed + (faults > listed ? 1 : 0)) << status->toolTip().toStdString();
        EXPECT_EQ(tip[0], "Профиль не загружен:");
        EXPECT_EQ(QStringLiteral("Профиль не загружен: ") + tip[1], first);
        for (int i = 1; i < listed; ++i)
            EXPECT_TRUE(tip[1 + i].startsWith(QStringLiteral("bad.ini:%1: Stray%2:").arg(2 + i).arg(i)))
                << tip[1 + i].toStdString();
        if (faults > listed)
            EXPECT_EQ(tip.last(), QStringLiteral("и ещё %1").arg(faults - listed));
    }
    // The next text takes the list away with it.
    form->commandInfo().show(QStringLiteral("Готово"), CommandInfo::Colour::Black);
    EXPECT_EQ(status->toolTip(), QStringLiteral("Готово"));
}

TEST_F(ProfileButtonsTest, CompareShowsWhatAWriteWouldChangeAndKeepsTheWindow) {
    VirtualUnit &unit = attachSampleUnit();
    start();
    ConfigRecord &record = form->record();
    press("CompareWithUnit");
    ASSERT_NE(compare(), nullptr);
    EXPECT_TRUE(compare()->isVisible());
    EXPECT_EQ(compare()->table()->rowCount(), 0) << "the window holds what it read";

    record.setText(Field::Edit1, "77");
    record.setText(Field::edPassword, "Other123");
    // Drops the requests of the start and of the first comparison, so the single version read
    // counted below belongs to the second comparison.
    unit.clearLog();
    press("CompareWithUnit");
    QTableWidget *table = compare()->table();
    // The password row comes first although Edit1 was changed first, so the rows don't follow the
    // order of the edits. Column 1 holds the unit's value and column 2 the window's, here 30 and
    // 77; for a password both are replaced by words, and only the fact of a change is shown.
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), "Настройки сервера: Пароль сервера");
    EXPECT_EQ(table->item(0, 1)->text(), "(скрыт)");
    EXPECT_EQ(table->item(0, 2)->text(), "(изменится)");
    EXPECT_EQ(table->item(1, 0)->text(), "Настройки устройства: Период (интервал) записи точек");
    EXPECT_EQ(table->item(1, 1)->text(), "30");
    EXPECT_EQ(table->item(1, 2)->text(), "77");
    EXPECT_EQ(record.text(Field::Edit1), "77") << "the unit was read aside, not into the window";
    EXPECT_EQ(unit.countOf("FL_READ_VERSION$"), 1);
    EXPECT_EQ(unit.unexpected().size(), 0);
    compare()->grab().save(dir.filePath("compare.png"));
}

TEST_F(ProfileButtonsTest, CompareWithoutAUnitSaysSoAndShowsNoTable) {
    start();
    press("CompareWithUnit");
    EXPECT_TRUE(form->commandInfo().isRed());
    // Either outcome passes: no comparison window was made, or there is one that isn't visible.
    EXPECT_TRUE(!compare() || !compare()->isVisible());
}

} // namespace
