/*
 * Checks the rules that tie the window's controls to each other and to the record behind them.
 * Input comes in two ways, through clicks and typing on widgets or through setters on
 * form->record(), and the assertions look at the opposite side as well, so the binding is tested
 * in both directions. Tests call start() before touching a control, and each then works on one
 * window whose state builds up from step to step. Inserting or moving a step can therefore change
 * what later expectations see.
 */
#include "ui/tab_rows.h"
#include "window_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimeEdit>

namespace {

class WindowRulesTest : public WindowTest {};

// One user action and the states it must leave behind.
struct Step {
    // Takes the test as an argument, so an action can be built apart from a running test and still
    // reach click, choose and form.
    std::function<void(WindowRulesTest &)> act;
    // The three lists name only the controls that matter for the step. An empty list checks
    // nothing of that kind; it does not claim that nothing changed.
    std::vector<std::pair<const char *, bool>> checkedAfter;
    std::vector<std::pair<const char *, bool>> enabledAfter;
    std::vector<std::pair<const char *, QString>> textAfter;
};

// The steps share one window and run in order, so many of them rely on the state left before them.
// The fourth click on the Point1 boxes, for instance, disables the on-time only because the third
// had already unchecked the other box.
TEST_F(WindowRulesTest, DependentControlsFollowUserClicks) {
    start();
    // The name is captured by value because the returned action runs later, in the loop, after
    // this helper has returned.
    const auto clickOn = [](const char *name) { return [name](WindowRulesTest &t) { t.click(name); }; };
    const auto chooseItem = [](const char *name, int index) {
        return [name, index](WindowRulesTest &t) { t.choose(name, index); };
    };
    const Step steps[] = {
        // Input 3 in mode C; sending over WiFi puts it back in mode A, mode B clears the box again.
        {clickOn("TempBox3"), {{"TempBox3", true}, {"RadioButton3", false}}, {}, {}},
        {clickOn("GPRS3"), {{"GPRS3", true}, {"RadioButton3", true}, {"TempBox3", false}}, {}, {}},
        {clickOn("CheckBox3"), {{"GPRS3", false}, {"CheckBox3", true}, {"RadioButton3", false}}, {}, {}},
        // Recording an analog input as digital sets its averaging period to 1; unchecking keeps it.
        {clickOn("AnalogWrite2"), {{"AnalogWrite2", true}}, {}, {{"Usr2", "1"}, {"Usr1", "16"}}},
        {[](WindowRulesTest &t) {
             // 7 differs both from the 1 that checking the box sets and from the 16 seen in the
             // untouched Usr1, so finding 7 afterwards proves that unchecking writes nothing.
             t.form->record().setText(Field::Usr2, QStringLiteral("7"));
             t.click("AnalogWrite2");
         },
         {{"AnalogWrite2", false}},
         {},
         {{"Usr2", "7"}}},
        // A point's on-time is editable while one of its sending boxes is checked.
        {clickOn("Point1InGPRS"), {}, {{"edPoint1OnTime", true}, {"edPoint2OnTime", false}}, {}},
        {clickOn("Point1OutGPRS"), {}, {{"edPoint1OnTime", true}}, {}},
        {clickOn("Point1InGPRS"), {{"Point1InGPRS", false}}, {{"edPoint1OnTime", true}}, {}},
        {clickOn("Point1OutGPRS"), {}, {{"edPoint1OnTime", false}}, {}},
        // Encryption and addressing enable their fields; the texts stay.
        {clickOn("WEP"), {{"NoEncr", false}}, {{"WiFiKey", true}, {"bit64", true}, {"bit128", true}}, {}},
        {clickOn("NoEncr"), {{"WEP", false}}, {{"WiFiKey", false}, {"bit64", false}, {"bit128", false}}, {}},
        {clickOn("RadioButton6"),
         {{"AutoIP", false}},
         {{"DevIP", true}, {"Netmask", true}, {"DefGW", true}},
         {{"DevIP", "192.168.0.2"}, {"DefGW", "192.168.0.1"}}},
        {clickOn("AutoIP"), {{"RadioButton6", false}}, {{"DevIP", false}}, {{"DevIP", "192.168.0.2"}}},
        // Sending by time: the period is off (its text kept), the times on.
        {[](WindowRulesTest &t) {
             // The period gets a value of its own before it is disabled, so the check can tell a
             // kept text from one that was reset.
             t.form->record().setText(Field::Edit2, QStringLiteral("90"));
             t.choose("cbSendMethod", 1);
         },
         {},
         {{"Edit2", false}, {"SendTime1", true}, {"OnTime3", true}},
         {{"Edit2", "90"}}},
        {chooseItem("cbSendMethod", 2), {}, {{"Edit2", true}, {"SendTime2", true}}, {}},
        {chooseItem("cbSendMethod", 0), {}, {{"Edit2", true}, {"SendTime2", false}, {"OnTime1", false}}, {}},
    };
    int n = 0;
    for (const Step &step : steps) {
        // Adds the step's index, counted from 0, to a failure message, since the same control
        // names recur in many steps.
        SCOPED_TRACE(::testing::Message() << "step " << n++);
        step.act(*this);
        for (const auto &[name, on] : step.checkedAfter)
            EXPECT_EQ(checked(name), on) << name;
        for (const auto &[name, on] : step.enabledAfter)
            EXPECT_EQ(enabled(name), on) << name;
        for (const auto &[name, value] : step.textAfter)
            EXPECT_EQ(text(name), value) << name;
    }
}

// Changes are made through the record alone, and the widgets are checked with no event processing
// in between. The same rules as for clicks must run inside the setters.
TEST_F(WindowRulesTest, ProgramChangesShowAtOnceWithTheirRules) {
    start();
    ConfigRecord &record = form->record();
    record.setFlag(Field::WEP, true);
    record.setFlag(Field::TempBox2, true);
    // Must come after TempBox2: setting GPRS2 is what clears that box and selects RadioButton2, as
    // the click on GPRS3 does for input 3.
    record.setFlag(Field::GPRS2, true);
    record.setChoice(Field::cbSendMethod, 1);
    record.setChoice(Field::WriteMethod, 0);
    record.setChoice(Field::Sert, 1);
    record.setChoice(Field::rgWiFiType, 1);
    record.setText(Field::Point1NS, QStringLiteral("S"));
    record.setTime(Field::SendTime2, QTime(8, 30));
    // One of the point's two sending flags is enough to enable its on-time field.
    record.setFlag(Field::Point3OutGPRS, true);

    EXPECT_TRUE(checked("WEP"));
    EXPECT_TRUE(enabled("WiFiKey"));
    EXPECT_TRUE(checked("GPRS2"));
    EXPECT_TRUE(checked("RadioButton2"));
    EXPECT_FALSE(checked("TempBox2"));
    // Follows from item 1 of cbSendMethod: the period is off and the sending times are on.
    EXPECT_FALSE(enabled("Edit2"));
    EXPECT_TRUE(enabled("SendTime1"));
    EXPECT_EQ(w<QLabel>("Label17")->text(), QStringLiteral("Период записи точек (сек):"));
    EXPECT_TRUE(w<QLabel>("LabelNDIST")->text().startsWith(QStringLiteral("Период записи - интервал")));
    EXPECT_EQ(w<QComboBox>("Sert")->currentText(), QStringLiteral("Совместная"));
    EXPECT_TRUE(w<QGroupBox>("rgWiFiType")
                    ->findChild<QAbstractButton *>(QStringLiteral("rgWiFiTypeItem1"))
                    ->isChecked());
    EXPECT_EQ(w<QComboBox>("Point1NS")->currentText(), QStringLiteral("S"));
    EXPECT_EQ(w<QTimeEdit>("SendTime2")->time(), QTime(8, 30));
    EXPECT_TRUE(enabled("edPoint3OnTime"));

    // And back from the controls: a time the user sets lands in the record.
    w<QTimeEdit>("SendTime3")->setTime(QTime(23, 59));
    EXPECT_EQ(record.time(Field::SendTime3), QTime(23, 59));
}

// The key size limits what can be typed, not what is already there: 10 characters for 64 bits and
// 26 for 128. A longer key set by the program survives the switch and can then only be shortened.
TEST_F(WindowRulesTest, KeySizeNeverCutsALongerKey) {
    start();
    ConfigRecord &record = form->record();
    record.setFlag(Field::WEP, true);
    auto *key = w<QLineEdit>("WiFiKey");
    const QString long26 = QStringLiteral("0123456789abcdef0123456789");

    record.setText(Field::WiFiKey, long26);
    click("bit64");
    EXPECT_EQ(key->text(), long26);
    EXPECT_EQ(w<QLabel>("WiFiLabel")->text(), QStringLiteral("Ключ сети (5 ASCII или\n10 HEX символов)"));
    key->setFocus();
    // Puts the caret at the end with nothing selected; with a selection, typing would replace text
    // instead of adding to it.
    key->end(false);
    typeText(key, QStringLiteral("x"));
    EXPECT_EQ(key->text(), long26) << "a key above the limit may only get shorter";
    // 25 characters are still above the limit of 10, yet the edit is accepted because it makes the
    // key shorter. The record follows the field at once.
    pressKey(key, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(record.text(Field::WiFiKey), long26.left(25));

    // 128 bits with a 10-character key: the key stays, typing may go on to 26.
    record.setText(Field::WiFiKey, QStringLiteral("abcdeabcde"));
    click("bit128");
    EXPECT_EQ(key->text(), QStringLiteral("abcdeabcde"));
    EXPECT_EQ(w<QLabel>("WiFiLabel")->text(), QStringLiteral("Ключ сети (13 ASCII или\n26 HEX символов)"));
    key->end(false);
    // 10 characters present plus 19 typed would make 29; the first 16 fit and the last three are
    // refused.
    typeText(key, QStringLiteral("0123456789abcdefXYZ"));
    EXPECT_EQ(key->text().size(), 26);

    // Back to 64 bits with 10 characters: no more than 10 are typed.
    record.setText(Field::WiFiKey, QStringLiteral("abcde"));
    click("bit64");
    key->end(false);
    // 5 characters present plus 9 typed would make 14, so only the first five digits get in.
    typeText(key, QStringLiteral("123456789"));
    EXPECT_EQ(key->text(), QStringLiteral("abcde12345"));
}

// A text typed into a drop-down selects the item it names in either case, or gives way to the item
// selected before; the record never holds anything outside the items.
TEST_F(WindowRulesTest, TypedDropDownTextSelectsAnItemOrFallsBack) {
    start();
    struct Row {
        const char *combo;
        QString typed;
        QString shown;
    };
    // Row order matters, because a fallback shows what an earlier row selected: "closed" returns
    // to the item chosen by the first row, and the empty text to the one chosen just before it.
    const Row rows[] = {
        {"Sert", "совместная", "Совместная"},
        {"Sert", "closed", "Совместная"},
        {"InputBox2", "разомкнут (1)", "Разомкнут (1)"},
        {"InputBox2", "", "Разомкнут (1)"},
        {"AnalogMethod", "НЕ ЧАЩЕ, ЧЕМ ПЕРИОД ОПРОСА", "Не чаще, чем период опроса"},
        {"Point2NS", "s", "S"},
        {"Point2NS", "x", "S"},
        {"Point3EW", "w", "W"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.combo);
        auto *combo = w<QComboBox>(row.combo);
        ASSERT_TRUE(combo->isEditable());
        combo->lineEdit()->setText(row.typed);
        // setText on a line edit does not emit this signal, so it is emitted by hand to stand for
        // the user leaving the field.
        emit combo->lineEdit()->editingFinished();
        EXPECT_EQ(combo->currentText(), row.shown);
        // Each control here bears the name of its record field. The result is dereferenced
        // unchecked, so a new row must name an existing field.
        const Field field = *fieldByName(QString::fromLatin1(row.combo));
        // Choice fields are compared through the text of their selected item, the other drop-downs
        // through the text the record stores.
        if (fieldInfo(field).kind == FieldKind::Choice)
            EXPECT_EQ(form->record().choiceText(field), row.shown);
        else
            EXPECT_EQ(form->record().text(field), row.shown);
        EXPECT_EQ(combo->count(), fieldInfo(field).items.size()) << "a typed text never becomes an item";
    }
}

TEST_F(WindowRulesTest, ResetAndDefaultButtons) {
    start();
    ConfigRecord &record = form->record();
    // Moves fields away from their defaults first; otherwise a button that did nothing could pass.
    record.setFlag(Field::TempBox3, true);
    record.setChoice(Field::cbSendMethod, 2);
    record.setText(Field::OnTime2, QStringLiteral("44"));
    record.setText(Field::WiFiName, QStringLiteral("depot"));
    record.setFlag(Field::Point2InGPRS, true);
    record.setText(Field::AnalogTime, QStringLiteral("15"));
    record.setText(Field::CounterTime34, QStringLiteral("60"));

    click("ButtonReset");
    EXPECT_EQ(text("OnTime1"), QStringLiteral("1"));
    EXPECT_EQ(text("OnTime2"), QStringLiteral("0"));
    EXPECT_EQ(text("OnTime3"), QStringLiteral("0"));
    // The times go back to disabled and the period to enabled, which is the state that item 0 of
    // cbSendMethod gives.
    for (const char *name : {"OnTime1", "OnTime2", "OnTime3", "SendTime1"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_EQ(text("Edit2"), QStringLiteral("60"));
    EXPECT_TRUE(enabled("Edit2"));
    EXPECT_TRUE(checked("RadioButton3"));
    EXPECT_FALSE(checked("GPRS3"));
    EXPECT_EQ(text("CounterTime34"), QStringLiteral("3600"));
    EXPECT_EQ(text("ip"), QStringLiteral("0.0.0.0"));
    EXPECT_FALSE(enabled("edPoint2OnTime"));
    EXPECT_EQ(text("WiFiName"), QStringLiteral("depot")) << "the reset leaves the WiFi network alone";

    record.setText(Field::CounterTime, QStringLiteral("5"));
    click("DigitDefault");
    EXPECT_EQ(text("CounterTime"), QStringLiteral("3600"));
    // The two buttons differ here: the reset has just put 3600 in this field, while the digital
    // default sets it to 0.
    EXPECT_EQ(text("CounterTime34"), QStringLiteral("0"));

    // The analog default reaches AnalogTime while it sits on the simple view's inputs page.
    w<TabRows>("PageControl2")->setCurrentIndex(0);
    record.setText(Field::AnalogTime, QStringLiteral("15"));
    record.setFlag(Field::AnalogWrite1, true);
    record.setChoice(Field::AnalogMethod, 0);
    click("AnalogDefault");
    EXPECT_EQ(text("AnalogTime"), QStringLiteral("3600"));
    EXPECT_FALSE(checked("AnalogWrite1"));
    // 16 is also what Usr1 shows in an untouched window, so the button restores the averaging
    // period together with the box.
    EXPECT_EQ(text("Usr1"), QStringLiteral("16"));
    EXPECT_EQ(w<QComboBox>("AnalogMethod")->currentIndex(), 1);
}

// Reads each field as text, choice, flag and time whatever its kind, so a change in any of these
// shows up when two lists are compared. Both lists follow the order of allFields(), which keeps
// their entries aligned.
QStringList allValues(const ConfigRecord &record) {
    QStringList values;
    for (const FieldInfo &info : allFields())
        values << record.text(info.field) + QString::number(record.choice(info.field)) +
                      QString::number(record.flag(info.field)) + record.time(info.field).toString();
    return values;
}

TEST_F(WindowRulesTest, ViewSwitchMovesThePanelsAndKeepsTheValues) {
    start();
    ConfigRecord &record = form->record();
    record.setText(Field::ip, QStringLiteral("10.1.2.3"));
    record.setText(Field::Edit1, QStringLiteral("42"));
    record.setFlag(Field::CheckBox4, true);
    record.setText(Field::AnalogTime, QStringLiteral("120"));
    const QStringList before = allValues(record);
    auto *views = w<TabRows>("PageControl2");
    // Taken in the extended view the window starts in; Panel1 changes its page but must keep this
    // offset in both views.
    const int panel1Top = w("Panel1")->y();

    struct Place {
        const char *control, *page;
        // The top is relative to the page holding the control, so it means something only together
        // with the parent check. A height of 0 means the height is not compared.
        int top, height;
    };
    const auto expectPlaces = [&](std::initializer_list<Place> places) {
        for (const Place &place : places) {
            QWidget *control = w(place.control);
            EXPECT_EQ(control->parentWidget(), w(place.page)) << place.control;
            EXPECT_EQ(control->y(), place.top) << place.control;
            if (place.height > 0) {
                EXPECT_EQ(control->height(), place.height) << place.control;
            }
        }
    };

    QTest::mouseClick(views->tabButton(0), Qt::LeftButton);
    EXPECT_EQ(views->currentIndex(), 0);
    expectPlaces({{"Panel2", "TabSheet12", 1, 0},
                  {"Panel3", "TabSheet12", 101, 178},
                  {"Panel4", "TabSheet12", 282, 0},
                  {"Panel1", "TabSheet13", panel1Top, 0},
                  {"AnalogTime", "TabSheet13", 240, 0}});
    EXPECT_TRUE(w("Panel4")->isVisible());
    EXPECT_EQ(text("ip"), QStringLiteral("10.1.2.3"));

    // Going back must undo each move exactly; AnalogTime, for example, returns from 240 on the
    // simple page to 211 on its own.
    QTest::mouseClick(views->tabButton(1), Qt::LeftButton);
    expectPlaces({{"Panel2", "TabSheet1", 0, 0},
                  {"Panel3", "TabSheet4", 8, 178},
                  {"Panel4", "TabSheet3", 8, 0},
                  {"Panel1", "TabSheet2", panel1Top, 0},
                  {"AnalogTime", "TabSheet7", 211, 0}});
    EXPECT_EQ(allValues(record), before);
    EXPECT_EQ(text("Edit1"), QStringLiteral("42"));
    EXPECT_TRUE(checked("CheckBox4"));
    EXPECT_EQ(text("AnalogTime"), QStringLiteral("120"));
}

TEST_F(WindowRulesTest, HiddenControlsStayHiddenInBothViews) {
    start();
    auto *views = w<TabRows>("PageControl2");
    const QRect client = form->rect();
    // Each view is entered twice, so a control that shows up only after being moved there and back
    // is caught too.
    for (int view : {0, 1, 0, 1}) {
        views->setCurrentIndex(view);
        for (const char *name : {"rgWiFiType", "Point1InOut", "Point1OutOut", "Point2InOut", "Point2OutOut",
                                 "Point3InOut", "Point3OutOut", "Label53", "Label65", "Label77", "Button2"}) {
            QWidget *control = w(name);
            const QRect place(control->mapTo(form.get(), QPoint(0, 0)), control->size());
            // A control counts as hidden if it is invisible or lies wholly outside the window. Its
            // rectangle is mapped to the form first, so that both rectangles use the same
            // coordinates.
            EXPECT_TRUE(!control->isVisible() || !client.intersects(place)) << name << " in view " << view;
        }
    }
}

} // namespace
