#pragma once

#include "device/clock.h"
#include "sim/virtual_d2xx.h"
#include "tests/support/gate_clock.h"
#include "tests/support/scripted_prompts.h"
#include "ui/main_form.h"
#include "ui/window_operations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

// Waits until no operation of the window runs on the worker thread and none is about to start (a
// notice held back during one runs right after it), answering the operation's prompts meanwhile.
inline void settleOperations(TMainForm &form) {
    for (int round = 0; round < 50; ++round) {
        QCoreApplication::processEvents();
        if (!form.operations().isRunning())
            return;
        QEventLoop loop;
        QObject::connect(&form.operations(), &WindowOperations::ended, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ADD_FAILURE() << "the window's operations did not come to an end";
}

// A window on the virtual driver in virtual time, its settings file and credentials key in a
// temporary folder. Nothing is attached unless a test adds a unit before creating the window.
class WindowTest : public ::testing::Test {
public:
    void TearDown() override {
        gate.open(); // a test that failed at the gate leaves no operation waiting there
        form.reset();
    }

    QString exePath() const { return dir.filePath(QStringLiteral("lumivane")); }
    QString iniPath() const { return dir.filePath(QStringLiteral("lumivane.ini")); }

    TMainForm &create() {
        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        TMainForm::Options options;
        options.executablePath = exePath();
        options.userConfigFolder = dir.filePath(QStringLiteral("config"));
        options.prompts = std::move(scripted);
        options.watchHotPlug = false;
        options.doctor = doctor;
        options.beep = beep;
        form = std::make_unique<TMainForm>(driver, gate, std::move(options));
        return *form;
    }
    // Created, shown (settings loaded) and the start-up notice handled, with its read.
    TMainForm &start() {
        create();
        form->show();
        QCoreApplication::processEvents();
        settle();
        return *form;
    }
    void settle() { settleOperations(*form); }

    template <typename T = QWidget> T *w(const char *name) const {
        T *found = form->control<T>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char *name) const { return w<QLineEdit>(name)->text(); }
    bool checked(const char *name) const { return w<QAbstractButton>(name)->isChecked(); }
    bool enabled(const char *name) const { return w(name)->isEnabled(); }
    // A click, and whatever operation it started run to its end.
    void click(const char *name) {
        QTest::mouseClick(w<QAbstractButton>(name), Qt::LeftButton);
        settle();
    }
    // The user picks an item from a drop-down list.
    void choose(const char *name, int index) const {
        auto *combo = w<QComboBox>(name);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    QTemporaryDir dir;
    VirtualClock clock;
    // The clock the driver and the window run on: the virtual time above, with a gate.
    GateClock gate{clock};
    VirtualD2xx driver{gate};
    ScriptedPrompts *prompts = nullptr;
    // The permission doctor the window asks when the bridge cannot be opened; none by default.
    Doctor doctor;
    // The system beep the window sounds; its own (silent offscreen) by default.
    std::function<void()> beep;
    std::unique_ptr<TMainForm> form;
};

// Sends what a keyboard sends for one typed character.
inline void typeChar(QWidget *target, QChar c, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const int key = c.isLetter() && c.unicode() < 128 ? c.toUpper().unicode() : c.unicode();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(c));
    QApplication::sendEvent(target, &release);
}

inline void typeText(QWidget *target, const QString &text) {
    for (const QChar c : text)
        typeChar(target, c);
}

// A key that types no printable character (Backspace, Delete, arrows, Ctrl+V).
inline void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString &text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}
