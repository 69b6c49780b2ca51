/*
 * Drives the hot keys through a whole window attached to a virtual unit. Each test sends a key
 * press to the password field, calls settle(), and then compares the prompts shown, the file
 * saved, the unit's state or the field's text. The fixture's prompts object answers the save
 * dialog, so its answers and hooks are set before the press.
 */
#include "config/service_commands.h"
#include "detect_window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// sendEvent() delivers before it returns, so the event can live on the stack. It carries no native
// key codes, which leaves the Qt key and modifiers to match on.
void press(QWidget *target, int key, Qt::KeyboardModifiers modifiers, const QString &text) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &event);
}

class HotKeysInWindow : public DetectWindowTest {
protected:
    void SetUp() override {
        unit = &driver.addDevice("Quorvatex", "00123");
        start();
        unit->debugLog = QByteArray(300, 'd');
        unit->clearLog();
        edit = form->control<QLineEdit>(QStringLiteral("edPassword"));
        ASSERT_NE(edit, nullptr);
        // Starts empty so that a character leaking through to the field shows up.
        edit->setText(QString());
    }
    VirtualUnit *unit = nullptr;
    QLineEdit *edit = nullptr;
};

TEST_F(HotKeysInWindow, ReadLogIntoFileAndKeyIsConsumed) {
    const QString dump = dir.filePath(QStringLiteral("log.bin"));
    prompts->saveAnswers = {dump};
    press(edit, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("r"));
    settle();

    // Fatal, because back() needs at least one message.
    ASSERT_FALSE(prompts->messages.empty());
    EXPECT_EQ(prompts->messages.back().text, "Отладочный журнал успешно считан.");
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), unit->debugLog);
    EXPECT_TRUE(edit->text().isEmpty()) << "the control never saw the key";
}

TEST_F(HotKeysInWindow, ClearWithShiftAndUnderRussianLayout) {
    press(edit, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("L"));
    settle();
    ASSERT_FALSE(prompts->messages.empty());
    EXPECT_EQ(prompts->messages.back().text, "Отладочный журнал стерт");
    EXPECT_TRUE(unit->debugLog.isEmpty());

    // The key marked L under a Russian layout.
    prompts->messages.clear();
    press(edit, 0x0414, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("д"));
    settle();
    ASSERT_FALSE(prompts->messages.empty());
    // front(), since the question precedes any result message.
    EXPECT_EQ(prompts->messages.front().text, "Вы действительно хотите стереть отладочный журнал?");

    // Without Alt it is an ordinary key.
    prompts->messages.clear();
    // Drops the requests recorded so far; the check below then covers this press alone.
    unit->clearLog();
    press(edit, Qt::Key_L, Qt::ControlModifier, QStringLiteral("l"));
    settle();
    EXPECT_TRUE(prompts->messages.empty());
    EXPECT_TRUE(unit->requests().isEmpty());
}

// The save dialog runs with the link open: a device notice meanwhile waits until the copy is done.
TEST_F(HotKeysInWindow, DetectionWaitsForTheDialog) {
    // Both starting values fail the checks below if the save hook never runs.
    bool heldInDialog = false;
    int listingsInDialog = -1;
    prompts->onSave = [&] {
        // Counts only driver calls made from the notice onwards.
        driver.clearCalls();
        form->deviceChanged();
        heldInDialog = form->detection().isPending();
        listingsInDialog = static_cast<int>(driver.calls().size());
    };
    prompts->saveAnswers = {dir.filePath(QStringLiteral("log.bin"))};
    press(edit, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("f"));
    settle();

    EXPECT_TRUE(heldInDialog);
    EXPECT_EQ(listingsInDialog, 0);
    EXPECT_EQ(prompts->messages.back().text, "Отладочный журнал успешно считан.");
    // A held notice runs from the event loop, not as the hold ends.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->detection().isPending()) << "ran once after the operation";
}

} // namespace
