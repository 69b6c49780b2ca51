#pragma once

#include "device/clock.h"
#include "sim/virtual_d2xx.h"
#include "tests/support/scripted_prompts.h"
#include "ui/main_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// A window on the virtual driver in virtual time, its settings file and credentials key in a
// temporary folder. Nothing is attached unless a test adds a unit before creating the window.
class WindowTest : public ::testing::Test {
public:
    void TearDown() override { form.reset(); }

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
        form = std::make_unique<TMainForm>(driver, clock, std::move(options));
        return *form;
    }
    // Created, shown (settings loaded) and the start-up notice handled.
    TMainForm &start() {
        create();
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }

    template <typename T = QWidget> T *w(const char *name) const {
        T *found = form->control<T>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char *name) const { return w<QLineEdit>(name)->text(); }
    bool checked(const char *name) const { return w<QAbstractButton>(name)->isChecked(); }
    bool enabled(const char *name) const { return w(name)->isEnabled(); }
    void click(const char *name) const { QTest::mouseClick(w<QAbstractButton>(name), Qt::LeftButton); }
    // The user picks an item from a drop-down list.
    void choose(const char *name, int index) const {
        auto *combo = w<QComboBox>(name);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    QTemporaryDir dir;
    VirtualClock clock;
    VirtualD2xx driver{clock};
    ScriptedPrompts *prompts = nullptr;
    // The permission doctor the window asks when the bridge cannot be opened; none by default.
    Doctor doctor;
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
