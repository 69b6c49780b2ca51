#include "record/fields.h"
#include "settings/credential_vault.h"
#include "settings/program_settings.h"
#include "sim/sample_unit.h"
#include "tests/ui/window_fixture.h"
#include "ui/undo_wipe.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <map>

namespace {

// Every field as the window shows it and as the record holds it, the unit's identity left out.
using Shown = std::map<QString, QString>;

class UndoWipeTest : public WindowTest {
public:
    // The engineer's own values, set as he would set them, with the rules between fields in play:
    // an analog input recorded as digital with a period typed after it, counting and temperature
    // inputs next to sending ones, WEP with a long key, fixed addresses, every send time.
    void setOwnValues(bool doNotRead) {
        ConfigRecord &r = form->record();
        r.setChoice(Field::rgWiFiType, 1);
        r.setText(Field::WiFiName, QStringLiteral("bench-net"));
        r.setFlag(Field::WEP, true);
        r.setFlag(Field::bit128, true);
        r.setText(Field::WiFiKey, QStringLiteral("0123456789abcdef0123456789"));
        r.setChoice(Field::Sert, 1);
        r.setFlag(Field::RadioButton6, true);
        r.setText(Field::DevIP, QStringLiteral("10.1.2.3"));
        r.setText(Field::Netmask, QStringLiteral("255.255.0.0"));
        r.setText(Field::DefGW, QStringLiteral("10.1.0.1"));
        r.setText(Field::ip, QStringLiteral("198.51.100.7"));
        r.setText(Field::port, QStringLiteral("4100"));
        r.setText(Field::edPassword, QStringLiteral("s3cret"));
        r.setChoice(Field::WriteMethod, 1);
        r.setText(Field::Edit1, QStringLiteral("17"));
        r.setChoice(Field::cbSendMethod, 2);
        r.setText(Field::Edit2, QStringLiteral("90"));
        for (int n = 1; n <= 3; ++n) {
            r.setTime(sendFields(n).SendTime, QTime(n + 5, 10 * n));
            r.setText(sendFields(n).OnTime, QString::number(n + 2));
        }
        r.setFlag(inputFields(1).GPRS, true);
        r.setChoice(inputFields(1).InputBox, 1);
        r.setFlag(inputFields(2).CheckBox, true);
        r.setFlag(inputFields(3).TempBox, true);
        r.setFlag(inputFields(4).GPRS, true);
        r.setChoice(inputFields(4).InputBox, 2);
        r.setText(Field::CounterTime, QStringLiteral("120"));
        r.setText(Field::CounterTime34, QStringLiteral("240"));
        r.setText(Field::AnalogTime, QStringLiteral("600"));
        r.setChoice(Field::AnalogMethod, 0);
        r.setFlag(analogFields(1).AnalogWrite, true);
        r.setText(analogFields(1).Usr, QStringLiteral("7")); // typed after the rule made it "1"
        r.setText(analogFields(2).Ain, QStringLiteral("512"));
        r.setText(analogFields(2).Usr, QStringLiteral("4"));
        r.setFlag(Field::StaticBox, true);
        r.setFlag(Field::WideWrite, true);
        r.setFlag(Field::VerifyBox, false);
        r.setFlag(Field::UnReadBox, doNotRead);
        const PointFields &p = pointFields(2);
        r.setText(p.Latd, QStringLiteral("55"));
        r.setText(p.Latm, QStringLiteral("45"));
        r.setText(p.Latmm, QStringLiteral("1234"));
        r.setText(p.NS, QStringLiteral("S"));
        r.setText(p.Lond, QStringLiteral("37"));
        r.setText(p.EW, QStringLiteral("W"));
        r.setText(p.Rad, QStringLiteral("300"));
        r.setFlag(p.InOut, true);
        r.setFlag(p.OutGPRS, true);
        r.setText(p.OnTime, QStringLiteral("9"));
    }

    Shown shown() const {
        Shown all;
        for (const FieldInfo &info : allFields()) {
            if (info.field == Field::SerNum || info.field == Field::Panel16 || info.field == Field::MacView)
                continue; // the unit's identity
            const ConfigRecord &r = form->record();
            QString value = QStringLiteral("%1|%2|%3|%4")
                                .arg(r.text(info.field))
                                .arg(r.choice(info.field))
                                .arg(r.flag(info.field))
                                .arg(r.time(info.field).toString());
            QWidget *control = form->control(info.name);
            if (auto *edit = qobject_cast<QLineEdit *>(control))
                value += QStringLiteral(" edit=") + edit->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(control))
                value += QStringLiteral(" checked=%1").arg(button->isChecked());
            else if (auto *combo = qobject_cast<QComboBox *>(control))
                value += QStringLiteral(" item=%1 %2").arg(combo->currentIndex()).arg(combo->currentText());
            all[info.name] = value;
        }
        return all;
    }

    QPushButton *undoButton() const { return w<QPushButton>("UndoWipe"); }
    void pressCtrlZ() const {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        pressKey(target, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    }

    // A profile with every key, holding values other than the engineer's.
    QString writeProfile() {
        ConfigRecord other;
        other.ButtonResetClick();
        other.setText(Field::WiFiName, QStringLiteral("profile-net"));
        other.setText(Field::port, QStringLiteral("2300"));
        other.setFlag(inputFields(2).TempBox, true);
        CredentialVault vault(dir.filePath(QStringLiteral("config")));
        const QString path = dir.filePath(QStringLiteral("depot.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SettingsFileBytes(other, vault));
        return path;
    }
};

enum class Way { CtrlZ, Button };

struct WipeCase {
    const char *name;
    Wipe wipe;
    std::function<void(UndoWipeTest &)> run;
};

std::vector<WipeCase> wipeCases() {
    return {
        {"Reset", Wipe::Reset, [](UndoWipeTest &t) { t.click("ButtonReset"); }},
        {"AnalogDefaults", Wipe::AnalogDefaults, [](UndoWipeTest &t) { t.click("AnalogDefault"); }},
        {"DigitDefaults", Wipe::DigitDefaults, [](UndoWipeTest &t) { t.click("DigitDefault"); }},
        {"ProfileLoad", Wipe::ProfileLoad,
         [](UndoWipeTest &t) {
             t.prompts->openAnswers.push_back(t.writeProfile());
             t.click("LoadProfile");
         }},
        {"Read", Wipe::Read,
         [](UndoWipeTest &t) {
             LoadSampleConfiguration(t.driver.addDevice());
             t.click("Button1");
         }},
        {"HiddenRead", Wipe::Read,
         [](UndoWipeTest &t) {
             LoadSampleConfiguration(t.driver.addDevice());
             t.form->guarded([&] { t.form->Button2Click(); });
             t.settle();
         }},
        {"ReadOfAUnitPluggedIn", Wipe::Read,
         [](UndoWipeTest &t) {
             LoadSampleConfiguration(t.driver.addDevice());
             t.form->deviceChanged();
             t.settle();
         }},
    };
}

class UndoWipeSweep : public UndoWipeTest, public ::testing::WithParamInterface<std::tuple<int, Way>> {};

TEST_P(UndoWipeSweep, ComesBackAsBefore) {
    const WipeCase c = wipeCases().at(static_cast<std::size_t>(std::get<0>(GetParam())));
    const Way way = std::get<1>(GetParam());
    start();
    const bool reads = c.wipe == Wipe::Read;
    setOwnValues(!reads);
    const Shown before = shown();
    const QString serNum = form->record().text(Field::SerNum);
    ASSERT_FALSE(undoButton()->isVisible());

    c.run(*this);
    ASSERT_NE(shown(), before) << "the wipe changed nothing";
    ASSERT_EQ(form->undoWipe().kept(), c.wipe);
    EXPECT_TRUE(undoButton()->isVisible());
    EXPECT_TRUE(undoButton()->isEnabled());
    const QString serNumAfterWipe = form->record().text(Field::SerNum);
    const auto sentBefore = reads ? driver.unit().requests() : QList<QByteArray>();

    if (way == Way::CtrlZ)
        pressCtrlZ();
    else
        QTest::mouseClick(undoButton(), Qt::LeftButton);

    const Shown after = shown();
    for (const auto &[name, value] : before)
        EXPECT_EQ(after.at(name), value) << name.toStdString();
    EXPECT_FALSE(undoButton()->isVisible());
    EXPECT_FALSE(form->undoWipe().available());
    EXPECT_FALSE(form->commandInfo().isRed());
    EXPECT_TRUE(form->commandInfo().text().startsWith(QStringLiteral("Возвращен")))
        << form->commandInfo().text().toStdString();
    // The unit read stays the unit attached, and is not spoken to.
    EXPECT_EQ(form->record().text(Field::SerNum), serNumAfterWipe);
    if (reads)
        EXPECT_EQ(driver.unit().requests(), sentBefore);
    else
        EXPECT_EQ(form->record().text(Field::SerNum), serNum);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWipe, UndoWipeSweep,
    ::testing::Combine(::testing::Range(0, static_cast<int>(wipeCases().size())),
                       ::testing::Values(Way::CtrlZ, Way::Button)),
    [](const ::testing::TestParamInfo<std::tuple<int, Way>> &info) {
        return std::string(wipeCases().at(static_cast<std::size_t>(std::get<0>(info.param))).name) +
               (std::get<1>(info.param) == Way::CtrlZ ? "_CtrlZ" : "_Button");
    });

TEST_F(UndoWipeTest, NothingToUndoDoesNothing) {
    start();
    setOwnValues(true);
    form->commandInfo().show(QStringLiteral("Файл fleet.qvx открыт"), CommandInfo::Colour::Black);
    const Shown before = shown();
    pressCtrlZ();
    pressKey(form.get(), Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(form->commandInfo().text(), QStringLiteral("Файл fleet.qvx открыт"));
    EXPECT_FALSE(undoButton()->isVisible());
    EXPECT_FALSE(form->undoWipe().undo());

    // One level: after the way back, a second Ctrl+Z leaves the values where they came back to.
    click("ButtonReset");
    pressCtrlZ();
    ASSERT_EQ(shown(), before);
    form->record().setText(Field::port, QStringLiteral("5555"));
    const Shown edited = shown();
    pressCtrlZ();
    EXPECT_EQ(shown(), edited);
}

// A wipe that changed nothing (a second reset) keeps the way back to the values before the first.
TEST_F(UndoWipeTest, AWipeThatChangedNothingKeepsTheEarlierOne) {
    start();
    setOwnValues(true);
    const Shown before = shown();
    click("ButtonReset");
    click("ButtonReset");
    ASSERT_EQ(form->undoWipe().kept(), Wipe::Reset);
    pressCtrlZ();
    EXPECT_EQ(shown(), before);
}

// Typing after the wipe does not drop it. In a field that takes Ctrl+Z (the key's field), the first
// one takes back the field's own typing, as in any editor, and the next one the wipe; where the
// field's key filter drops it (a number field), the first one already brings the wipe back.
TEST_F(UndoWipeTest, TypingAfterTheWipeKeepsIt) {
    struct Case {
        const char *field;
        const char *typed;
        int ownUndos; // Ctrl+Z the field takes for its own typing
    };
    for (const Case &c : {Case{"WiFiKey", "abc", 1}, Case{"port", "3000", 0}}) {
        SCOPED_TRACE(c.field);
        form.reset();
        start();
        setOwnValues(true);
        const Shown before = shown();
        click("ButtonReset");
        const Field field = *fieldByName(QString::fromLatin1(c.field));
        const QString wiped = form->record().text(field);
        auto *edit = w<QLineEdit>(c.field);
        QApplication::setActiveWindow(form.get());
        edit->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), edit);
        edit->selectAll();
        typeText(edit, QString::fromLatin1(c.typed));
        ASSERT_EQ(form->record().text(field), QString::fromLatin1(c.typed));
        ASSERT_TRUE(form->undoWipe().available());

        for (int n = 0; n < c.ownUndos; ++n)
            pressKey(edit, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
        if (c.ownUndos > 0) {
            EXPECT_EQ(form->record().text(field), wiped) << "the field's own typing first";
            EXPECT_TRUE(form->undoWipe().available());
        }
        pressKey(edit, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
        EXPECT_EQ(shown(), before);
        EXPECT_FALSE(form->undoWipe().available());
    }
}

// With a Russian layout the key marked Z types "Я"; Ctrl+Shift+Z is not the undo.
TEST_F(UndoWipeTest, TheKeyIsTakenByItsPlace) {
    start();
    setOwnValues(true);
    const Shown before = shown();
    click("ButtonReset");
    const Shown wiped = shown();
    pressKey(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    pressKey(form.get(), Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    EXPECT_EQ(shown(), wiped);
    pressKey(form.get(), 0x042F, Qt::ControlModifier, QStringLiteral("\x1a"));
    EXPECT_EQ(shown(), before);
}

// While an operation holds the window, neither the key nor the button changes the record the
// operation will hand back.
TEST_F(UndoWipeTest, NothingComesBackWhileTheUnitIsBusy) {
    driver.addDevice().setFault("FL_READ_VERSION$", Fault::NoReply);
    start();
    setOwnValues(false);
    click("ButtonReset");
    const Shown wiped = shown();
    gate.closeAtPause(1);
    form->guarded([&] { form->Button1Click_s(); });
    ASSERT_TRUE(gate.waitAtGate());
    EXPECT_FALSE(undoButton()->isVisible()) << "the operation's progress has the strip";
    pressKey(form.get(), Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    EXPECT_FALSE(form->undoWipe().undo());
    gate.open();
    settle();
    EXPECT_EQ(shown(), wiped);
    EXPECT_TRUE(undoButton()->isVisible());
    EXPECT_TRUE(form->undoWipe().available());
}

// The button sits in the strip under the status text, at its right end before the maker's link (the
// operations' progress has the strip while one runs, and the button is away then); the status
// text keeps its whole width.
TEST_F(UndoWipeTest, TheButtonTakesTheEndOfTheStatusStrip) {
    start();
    auto *line = w<QLabel>("CommandInfo");
    auto *link = w<QLabel>("Link");
    const QRect whole = line->geometry();
    setOwnValues(true);
    click("ButtonReset");
    const QRect button = undoButton()->geometry();
    const int linkText = link->geometry().right() - link->fontMetrics().horizontalAdvance(link->text());
    EXPECT_LT(button.right(), linkText);
    EXPECT_GT(button.right(), linkText - 16);
    EXPECT_GE(button.top(), whole.bottom() - 4);
    EXPECT_LE(button.bottom(), form->height());
    EXPECT_GE(button.width(), undoButton()->fontMetrics().horizontalAdvance(undoButton()->text()));
    EXPECT_EQ(line->geometry(), whole);
}

// With the station on, "do not read" stays forced through the way back, and the engineer's own
// choice behind it, which the reset cleared, comes back for the settings file.
TEST_F(UndoWipeTest, TheStationKeepsItsForcedDoNotRead) {
    start();
    setOwnValues(true);
    prompts->openAnswers.push_back(dir.filePath(QStringLiteral("fleet.qvx")));
    form->OpenClick();
    click("StationBox");
    ASSERT_TRUE(form->record().flag(Field::StationBox));
    click("ButtonReset");
    ConfigRecord engineers;
    form->copyEngineersValues(engineers);
    ASSERT_FALSE(engineers.flag(Field::UnReadBox));
    pressCtrlZ();
    EXPECT_TRUE(form->record().flag(Field::UnReadBox));
    EXPECT_TRUE(form->record().flag(Field::StationBox));
    form->copyEngineersValues(engineers);
    EXPECT_TRUE(engineers.flag(Field::UnReadBox));
}

// A read that missed settings leaves the window a mix of the unit's values and its own, and the write
// asks before it sends them. Undone, the window holds the engineer's own values again: nothing to ask.
TEST_F(UndoWipeTest, APartialReadUndoneLeavesNothingUnreadToAskAbout) {
    for (const bool undone : {false, true}) {
        SCOPED_TRACE(undone ? "undone" : "kept");
        form.reset();
        start();
        setOwnValues(false);
        VirtualUnit &unit = driver.addDevice("Quorvatex", undone ? "00124" : "00123");
        LoadSampleConfiguration(unit);
        unit.firmwareVersion = "1.01";
        unit.setFault("GSM_GET_SMS", Fault::NoReply);
        form->deviceChanged();
        settle();
        ASSERT_TRUE(form->commandInfo().note().contains("Ошибка чтения способа записи 2"));
        if (undone)
            pressCtrlZ();
        unit.clearFaults();
        prompts->saveAnswers = {dir.filePath("fleet.qvx")};
        click("SaveAs");
        prompts->messages.clear();
        prompts->confirm = Prompts::Answer::No;
        click("Button5");
        bool askedAboutTheRead = false;
        for (const ScriptedPrompts::Shown &shown : prompts->messages)
            askedAboutTheRead |= shown.text.startsWith("Настройки устройства считаны не полностью");
        EXPECT_EQ(askedAboutTheRead, !undone);
        driver.setPlugged(driver.deviceCount() - 1, false);
    }
}

} // namespace
