// Writing only the differences the engineer ticks in the comparison with the unit.
#include "config/verified_write.h"
#include "config/write_settings.h"
#include "record/field_captions.h"
#include "sim/sample_unit.h"
#include "tests/ui/window_fixture.h"
#include "ui/compare_apply.h"
#include "ui/profile_compare.h"

#include <QPushButton>
#include <QTableWidget>
#include <map>

namespace {

// The four settings the window changes before each comparison, what the window then holds, and
// how the value shows in the unit's memory and on the wire.
struct Change {
    Field field;
    QString windowValue;
    QByteArray wire; // what only a write of the window's value sends
};
const Change kChanges[] = {
    {Field::edPassword, QStringLiteral("Other123"), "Other123"},
    {Field::port, QStringLiteral("2225"), "2225"},
    {Field::WiFiName, QStringLiteral("yard-9"), "yard-9"},
    {Field::Edit1, QStringLiteral("77"), {}},
};

class CompareApplyTest : public WindowTest {
protected:
    VirtualUnit &unit() { return driver.unit(0); }
    void SetUp() override { LoadSampleConfiguration(driver.addDevice("Quorvatex", "00123")); }
    ProfileCompare *compare() const { return form->findChild<ProfileCompare *>("ProfileCompare"); }
    QPushButton *writeTicked() const { return compare()->findChild<QPushButton *>("WriteTicked"); }
    // The window on the unit, its database chosen, so the write enters the unit without a dialog.
    void startOnUnit() {
        start();
        prompts->saveAnswers = {dir.filePath("fleet.qvx")};
        click("SaveAs");
    }
    void changeWindow() {
        for (const Change &change : kChanges)
            form->record().setText(change.field, change.windowValue);
    }
    void compareWithUnit() {
        w<QPushButton>("CompareWithUnit")->click();
        settle();
    }
    int rowOf(Field field) const {
        QTableWidget *table = compare()->table();
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == fieldPageCaption(field))
                return row;
        return -1;
    }
    void tick(Field field) {
        const int row = rowOf(field);
        ASSERT_GE(row, 0) << fieldName(field).toStdString();
        compare()->table()->item(row, 0)->setCheckState(Qt::Checked);
    }
    bool sent(const QByteArray &bytes) {
        for (const QByteArray &request : driver.unit(0).requests())
            if (request.contains(bytes))
                return true;
        return false;
    }
    // The unit's memory for one of the changed settings, as its read shows it.
    QString held(Field field) {
        const UnitSettings &s = unit().settings;
        switch (field) {
        case Field::edPassword:
            return QString::fromLatin1(s.password);
        case Field::port:
            return QString::fromLatin1(s.network.value("SERPORT"));
        case Field::WiFiName:
            return QString::fromLatin1(s.network.value("WFPOINT"));
        case Field::Edit1:
            return QString::number(s.rate);
        default:
            return {};
        }
    }
};

TEST_F(CompareApplyTest, NothingIsTickedAtFirstAndTheButtonCountsTheTicks) {
    startOnUnit();
    changeWindow();
    compareWithUnit();
    ASSERT_NE(compare(), nullptr);
    ASSERT_EQ(compare()->table()->rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(compare()->table()->item(row, 0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(writeTicked()->isEnabled());
    tick(Field::port);
    tick(Field::Edit1);
    EXPECT_TRUE(writeTicked()->isEnabled());
    EXPECT_EQ(writeTicked()->text(), "Записать отмеченные (2)");

    // A new comparison starts from no tick again: its rows may be other ones.
    compareWithUnit();
    EXPECT_FALSE(writeTicked()->isEnabled());
    EXPECT_EQ(writeTicked()->text(), "Записать отмеченные");
}

// Every choice of rows: the ticked values reach the unit, every other setting stays as the unit
// held it (not one byte of an unticked value is sent), the read-back proves the lot, and the
// window keeps all four of the engineer's values.
TEST_F(CompareApplyTest, OnlyTheTickedRowsReachTheUnitForEveryChoiceOfRows) {
    startOnUnit();
    const int count = int(std::size(kChanges));
    for (int mask = 1; mask < (1 << count); ++mask) {
        SCOPED_TRACE(mask);
        LoadSampleConfiguration(unit());
        std::map<Field, QString> before;
        for (const Change &change : kChanges)
            before[change.field] = held(change.field);
        changeWindow();
        compareWithUnit();
        ASSERT_EQ(compare()->table()->rowCount(), count);
        for (int i = 0; i < count; ++i)
            if (mask & (1 << i))
                tick(kChanges[i].field);
        unit().clearLog();
        writeTicked()->click();
        settle();

        EXPECT_FALSE(form->operations().isRunning());
        EXPECT_FALSE(compare()->isVisible());
        EXPECT_FALSE(form->commandInfo().isRed()) << form->commandInfo().wholeText().toStdString();
        EXPECT_EQ(form->commandInfo().text(), WriteTexts::success())
            << form->commandInfo().wholeText().toStdString();
        EXPECT_GE(unit().countOf("FL_READ_VERSION$"), 2) << "read before the write, and read back after it";
        for (int i = 0; i < count; ++i) {
            const Change &change = kChanges[i];
            SCOPED_TRACE(fieldName(change.field).toStdString());
            const bool ticked = mask & (1 << i);
            EXPECT_EQ(held(change.field), ticked ? change.windowValue : before[change.field]);
            if (!change.wire.isEmpty())
                EXPECT_EQ(sent(change.wire), ticked);
            EXPECT_EQ(form->record().text(change.field), change.windowValue);
        }
        EXPECT_TRUE(unit().unexpected().isEmpty());
    }
}

// The unit is read again before the write: a setting changed on it since the comparison, and not
// ticked, is written back as the unit holds it now, not as it was compared.
TEST_F(CompareApplyTest, ASettingChangedOnTheUnitSinceTheComparisonStays) {
    startOnUnit();
    changeWindow();
    compareWithUnit();
    tick(Field::Edit1);
    unit().settings.network["WFPOINT"] = "moved-on";
    writeTicked()->click();
    settle();
    EXPECT_EQ(held(Field::WiFiName), "moved-on");
    EXPECT_EQ(held(Field::Edit1), "77");
    EXPECT_EQ(form->commandInfo().text(), WriteTexts::success());
}

// The proof covers the ticked values: a unit that answers a ticked setting as taken but keeps its
// own is caught by the read-back and named.
TEST_F(CompareApplyTest, ATickedValueTheUnitDidNotTakeIsNamed) {
    startOnUnit();
    changeWindow();
    compareWithUnit();
    tick(Field::WiFiName);
    unit().setFault("WFPOINT", Fault::Ignored);
    writeTicked()->click();
    settle();
    EXPECT_TRUE(form->commandInfo().isRed());
    EXPECT_EQ(form->commandInfo().text(), VerifyTexts::differs({fieldCaption(Field::WiFiName)}));
    EXPECT_EQ(held(Field::WiFiName), SampleUnit::NetworkName);
}

// A unit gone between the comparison and the write: nothing is written, the window stays as it
// was, and the status line says why in red.
TEST_F(CompareApplyTest, AUnitThatCannotBeReadIsNotWritten) {
    startOnUnit();
    changeWindow();
    compareWithUnit();
    tick(Field::port);
    unit().setFault("*", Fault::NoReply);
    writeTicked()->click();
    settle();
    EXPECT_TRUE(form->commandInfo().isRed());
    EXPECT_EQ(held(Field::port), SampleUnit::ServerPort);
    for (const Change &change : kChanges)
        EXPECT_EQ(form->record().text(change.field), change.windowValue);
}

// A ticked value that is no number stops the write before anything is sent, in the standard
// error box; the window keeps every value it had, the unit's read included none of them.
TEST_F(CompareApplyTest, ATickedValueThatIsNoNumberStopsTheWriteAndKeepsTheWindow) {
    startOnUnit();
    changeWindow();
    form->record().setText(Field::Edit1, QStringLiteral("7a"));
    compareWithUnit();
    tick(Field::Edit1);
    tick(Field::WiFiName);
    prompts->messages.clear();
    unit().clearLog();
    writeTicked()->click();
    settle();
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages[0].text.startsWith("'7a' is not a valid integer value"))
        << prompts->messages[0].text.toStdString();
    EXPECT_EQ(held(Field::WiFiName), SampleUnit::NetworkName);
    EXPECT_FALSE(sent("yard-9"));
    EXPECT_EQ(form->record().text(Field::Edit1), "7a");
    EXPECT_EQ(form->record().text(Field::WiFiName), "yard-9");
    EXPECT_EQ(form->record().text(Field::port), "2225");
}

} // namespace
