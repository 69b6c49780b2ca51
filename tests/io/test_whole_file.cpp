// Whole-file saves, reads, appended lines and path names as every platform has them: what a caller
// sees must not depend on the system underneath.
#include "io/append_lines.h"
#include "io/path_names.h"
#include "io/whole_file.h"
#include "tests/support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The names in a folder, for a look at what a save left behind beside the file.
QStringList namesIn(const QString &folder) {
    // Hidden names are asked for because a temporary file may start with a dot. Folders are not
    // listed, and the sorting gives the comparisons a fixed order.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(WholeFile, ASaveLeavesTheNewContentAndNothingBeside) {
    struct Case {
        const char *name;
        std::optional<QByteArray> before; // nothing: no file there yet
        QByteArray after;
        NewFileAccess access;
    };
    // 3145735 bytes: the 7 over leaves the last piece partly filled for any power-of-two piece
    // size from 8 bytes to 1 MiB.
    const QByteArray big(3 * 1024 * 1024 + 7, 'q'); // more than one piece of any write
    const Case cases[] = {
        {"a new file", std::nullopt, "[MISC]\r\nA=1\r\n", NewFileAccess::Default},
        {"a new file for the owner alone", std::nullopt, "secret\n", NewFileAccess::OwnerOnly},
        {"a longer file over a shorter one", QByteArray("old\n"), "new and longer\n", NewFileAccess::Default},
        {"a shorter file over a longer one", QByteArray("old and longer\n"), "new\n", NewFileAccess::Default},
        {"an empty file over one", QByteArray("old\n"), "", NewFileAccess::Default},
        {"a large file", QByteArray("old\n"), big, NewFileAccess::Default},
        {"the owner's file replaced", QByteArray("old\n"), "new\n", NewFileAccess::OwnerOnly},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString at = dir.filePath("fleet.qvx");
        if (c.before)
            writeBytes(at, *c.before);
        EXPECT_EQ(SaveWholeFile(at, c.after, c.access), std::nullopt);
        // Comparing the whole content also catches a leftover tail: "new\n" is 4 bytes over an old
        // file of 15, and none of the other 11 may remain.
        EXPECT_EQ(readBytes(at), c.after);
        EXPECT_EQ(namesIn(dir.path()), QStringList{"fleet.qvx"});
        const RegularFileRead read = ReadRegularFile(at);
        ASSERT_TRUE(read.bytes) << read.failure.toStdString();
        EXPECT_EQ(*read.bytes, c.after);
    }
}

TEST(WholeFile, AStageNotCommittedChangesNothing) {
    QTemporaryDir dir;
    const QString at = dir.filePath("fleet.qvx");
    writeBytes(at, "old\n");
    {
        // The inner block ends this object's life without a commit, so the checks after the block
        // see what its destructor leaves behind.
        StagedFile file(at);
        ASSERT_TRUE(file.stage("new\n")) << file.failure().toStdString();
        EXPECT_TRUE(file.staged());
        // Staging puts the new content somewhere other than under the file's name, which still
        // gives the old bytes while the stage is alive.
        EXPECT_EQ(readBytes(at), "old\n");
    }
    EXPECT_EQ(readBytes(at), "old\n");
    EXPECT_EQ(namesIn(dir.path()), QStringList{"fleet.qvx"});
}

TEST(WholeFile, WhatIsNoFileIsRefusedAndLeftAsItWas) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("fleet.qvx");
    ASSERT_TRUE(QDir().mkdir(folder));
    // The save, the check of the target, the probe and the read must all give this one text: the
    // path, a colon and the reason.
    const QString expected = folder + ": это папка";
    EXPECT_EQ(SaveWholeFile(folder, "x"), expected);
    EXPECT_EQ(RefusedTarget(folder), expected);
    EXPECT_EQ(ProbeWritable(folder), expected);
    EXPECT_EQ(ReadRegularFile(folder).failure, expected);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The folder itself is not in this list, which holds files alone, so an empty list means that
    // no temporary file was left.
    EXPECT_TRUE(namesIn(dir.path()).isEmpty());

    // Here the parent folder is absent, so the save fails as well as the read; it does not create
    // the folder.
    const QString nowhere = dir.filePath("missing/fleet.qvx");
    const RegularFileRead read = ReadRegularFile(nowhere);
    EXPECT_FALSE(read.bytes);
    EXPECT_TRUE(read.missing);
    EXPECT_EQ(read.failure, nowhere + ": нет такого файла или папки");
    EXPECT_EQ(SaveWholeFile(nowhere, "x"), nowhere + ": нет такого файла или папки");
    // Nothing standing at the name is no ground for refusal: this check passes although the save
    // above failed for want of the folder.
    EXPECT_EQ(RefusedTarget(nowhere), std::nullopt);
}

TEST(WholeFile, AProbeChangesNothing) {
    QTemporaryDir dir;
    const QString at = dir.filePath("fleet.qvx");
    // With no file there the probe must succeed without leaving one; below, with a file there, it
    // must not empty it.
    EXPECT_EQ(ProbeWritable(at), std::nullopt);
    EXPECT_TRUE(namesIn(dir.path()).isEmpty());
    writeBytes(at, "old\n");
    EXPECT_EQ(ProbeWritable(at), std::nullopt);
    EXPECT_EQ(readBytes(at), "old\n");
    EXPECT_EQ(namesIn(dir.path()), QStringList{"fleet.qvx"});
}

TEST(WholeFile, AFileOpenedForWritingStartsEmptyAndTakesThePieces) {
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an old file" : "a new file");
        QTemporaryDir dir;
        const QString at = dir.filePath("debug.log");
        if (existed)
            writeBytes(at, "an older and longer log\n");
        QFile file;
        ASSERT_EQ(OpenRegularForWriting(at, file), std::nullopt);
        // The old log must be gone as soon as the file is opened, before the first write, or a
        // short new log would end in old text.
        EXPECT_EQ(readBytes(at), "");
        ASSERT_EQ(file.write("first "), 6);
        ASSERT_EQ(file.write("second\n"), 7);
        // QFile buffers what it is given, so the file has to be closed before its content is read
        // back by name.
        file.close();
        EXPECT_EQ(readBytes(at), "first second\n");
        EXPECT_EQ(namesIn(dir.path()), QStringList{"debug.log"});
    }
}

TEST(AppendLines, EveryAppendStartsOnALineOfItsOwn) {
    struct Case {
        const char *name;
        std::optional<QByteArray> before;
        QByteArray after;
    };
    // A line end is put in first just where the file has content not ending in one: {"z": gets
    // "\n" before the new line, while an empty file gets no blank line.
    const Case cases[] = {
        {"a new file", std::nullopt, "{\"a\":1}\n"},
        {"an empty file", QByteArray(""), "{\"a\":1}\n"},
        {"after whole lines", QByteArray("{\"z\":0}\n"), "{\"z\":0}\n{\"a\":1}\n"},
        {"after a line cut short", QByteArray("{\"z\":"), "{\"z\":\n{\"a\":1}\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString at = dir.filePath("registry-pending.jsonl");
        if (c.before)
            writeBytes(at, *c.before);
        EXPECT_EQ(AppendLines(at, "{\"a\":1}\n"), std::nullopt);
        EXPECT_EQ(readBytes(at), c.after);
    }
    QTemporaryDir dir;
    const QString at = dir.filePath("registry-pending.jsonl");
    // Each call finds the line end written by the one before and adds none of its own, so three
    // appends give three lines without gaps.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(AppendLines(at, QByteArray::number(i) + "\n"), std::nullopt);
    EXPECT_EQ(readBytes(at), "0\n1\n2\n");
    const QString folder = dir.filePath("queue");
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(AppendLines(folder, "x\n"), folder + ": это папка");
}

TEST(PathNames, TheFileNameAloneDecides) {
    struct Case {
        const char *path;
        // Counted from the start of the whole path, -1 where the file name has no dot: in
        // /data/my.units/fleet.db the name starts at 15 and its dot is at 20; the folder's dot at
        // 8 does not count.
        int dot;
        const char *name;
        // The extension is added to a name that is not empty and has no dot. fleet.db keeps its
        // own, and a path ending in a separator has no name to extend.
        const char *withExtension;
    };
    const Case cases[] = {
        {"fleet", -1, "fleet", "fleet.qvx"},
        {"fleet.qvx", 5, "fleet.qvx", "fleet.qvx"},
        {"/data/my.units/fleet", -1, "fleet", "/data/my.units/fleet.qvx"},
        {"/data/my.units/fleet.db", 20, "fleet.db", "/data/my.units/fleet.db"},
        {"fleet.qvx/", -1, "", "fleet.qvx/"},
        {"", -1, "", ""},
#ifdef _WIN32
        // A path typed at the Windows command line.
        {"C:\\data\\my.units\\fleet", -1, "fleet", "C:\\data\\my.units\\fleet.qvx"},
        {"C:\\data\\fleet.db", 13, "fleet.db", "C:\\data\\fleet.db"},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileNameDotIndex(c.path), c.dot);
        EXPECT_EQ(FileNameOf(c.path), c.name);
        EXPECT_EQ(WithDatabaseExtension(c.path), c.withExtension);
    }
}

TEST(PathNames, SameFileKnowsOneFileByAnyPath) {
    QTemporaryDir dir;
    const QString at = dir.filePath("fleet.qvx");
    writeBytes(at, "x");
    // The same content as the first file, so a comparison by content would wrongly take the two
    // for one.
    writeBytes(dir.filePath("other.qvx"), "x");
    // The folder must be there: POSIX systems resolve sub/../ through the real folder, and the
    // path would fail without it.
    ASSERT_TRUE(QDir().mkdir(dir.filePath("sub")));
    EXPECT_TRUE(SameFile(at, at));
    EXPECT_TRUE(SameFile(at, dir.filePath("sub/../fleet.qvx")));
    EXPECT_FALSE(SameFile(at, dir.filePath("other.qvx")));
    // A file that exists and a name that does not are different files. Where neither exists, as in
    // the next two checks, the paths decide once sub/.. is taken out.
    EXPECT_FALSE(SameFile(at, dir.filePath("new.qvx")));
    EXPECT_TRUE(SameFile(dir.filePath("new.qvx"), dir.filePath("sub/../new.qvx")));
    EXPECT_FALSE(SameFile(dir.filePath("new.qvx"), dir.filePath("newer.qvx")));
    EXPECT_FALSE(SameFile(at, QString()));
#ifdef _WIN32
    // Windows file names ignore letter case by default, and this must hold for a file that exists
    // as well as for a name not yet taken.
    EXPECT_TRUE(SameFile(at, dir.filePath("FLEET.QVX")));
    EXPECT_TRUE(SameFile(dir.filePath("new.qvx"), dir.filePath("NEW.qvx")));
#endif
}

} // namespace
