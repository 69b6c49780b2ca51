#pragma once

#include "config/service_commands.h"
#include "tests/support/unit_rig.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The debug-log commands on a virtual unit, with a folder for the copies.
inline QByteArray logBytes(int size) {
    QByteArray log;
    for (int i = 0; i < size; ++i)
        log.append(static_cast<char>('A' + i % 26));
    return log;
}

struct ServiceFixture : ::testing::Test, UnitRig {
    ServiceFixture() : UnitRig("00123") {}
    ServiceCommands commands{session};
    QTemporaryDir dir;
    QString dump = dir.filePath(QStringLiteral("log.bin"));

    // The one message box an operation ended with.
    void expectLastMessage(const QString &text, Prompts::Icon icon) {
        ASSERT_FALSE(prompts.messages.empty());
        EXPECT_EQ(prompts.messages.back().caption, QStringLiteral("Lumivane"));
        EXPECT_EQ(prompts.messages.back().text, text);
        EXPECT_EQ(prompts.messages.back().icon, icon);
        EXPECT_FALSE(driver.isOpen(0)) << "the link is closed on every way out";
        EXPECT_TRUE(unit.unexpected().isEmpty());
    }
};
