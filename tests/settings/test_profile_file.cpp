// A profile's file as the engineer names it: read whole up to the most a profile may hold, and
// what cannot be read named with its path and reason.
#include "settings/profile.h"
#include "tests/support/file_bytes.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ProfileFile, IsReadWholeUpToItsLimit) {
    QTemporaryDir dir;
    for (const qint64 size :
         {qint64(0), qint64(1), qint64(64 * 1024 - 1), qint64(64 * 1024), qint64(64 * 1024 + 1),
          kMaxProfileBytes, kMaxProfileBytes + 1, kMaxProfileBytes + 100000}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, 'a');
        for (qint64 i = 0; i < size; i += 997)
            bytes[i] = static_cast<char>('0' + i % 10);
        const QString path = dir.filePath("p.ini");
        writeBytes(path, bytes);
        QString failure;
        const auto read = ReadProfileBytes(path, failure);
        ASSERT_TRUE(read) << failure.toStdString();
        // One byte past the limit tells the file is too large; no more is read.
        EXPECT_EQ(*read, bytes.left(kMaxProfileBytes + 1));
    }
}

TEST(ProfileFile, WhatCannotBeReadIsNamed) {
    QTemporaryDir dir;
    const struct {
        const char *what;
        QString path;
        const char *reason; // empty: any, the system's words
    } cases[] = {
        {"no such file", dir.filePath("none.ini"), ""},
        {"a folder", dir.path(), "это папка"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString failure;
        EXPECT_EQ(ReadProfileBytes(c.path, failure), std::nullopt);
        EXPECT_TRUE(failure.startsWith(c.path + ": ")) << failure.toStdString();
        EXPECT_GT(failure.size(), c.path.size() + 2);
        EXPECT_TRUE(failure.endsWith(QString::fromUtf8(c.reason))) << failure.toStdString();
    }
}

} // namespace
