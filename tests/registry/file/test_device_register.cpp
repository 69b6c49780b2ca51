#include "io/path_names.h"
#include "record/command_info.h"
#include "registry/device_register.h"
#include "registry/file_store.h"
#include "tests/support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

DeviceEntry entry(int32_t number, const QByteArray &password) {
    DeviceEntry e;
    e.Number = number;
    e.PASSWORD = password;
    return e;
}

// --- one entry line --------------------------------------------------------------------------------

struct LineCase {
    const char *name;
    QByteArray line;
    bool parsed;
    DeviceEntry expected;
};

DeviceEntry full() {
    DeviceEntry e = entry(42, "Ab3;x;z9");
    e.TELNUM = "+79001234567";
    e.PIN = "1234";
    e.PERIODWR = 5;
    e.PERIODSEND = 120;
    e.APNAPN = "internet";
    e.APNUSR = "user";
    e.APNPWD = "pw";
    e.IP = "10.1.2.3";
    e.PORT = "2224";
    e.USSD = "*100#";
    return e;
}

DeviceEntry with(DeviceEntry e, void (*change)(DeviceEntry &)) {
    change(e);
    return e;
}

TEST(DeviceEntryLine, FieldsAreTakenWhereTheyStart) {
    const LineCase cases[] = {
        {"written line reads back", FormatEntryLine(full()), true, full()},
        {"semicolons inside the password, missing fields empty", "00042:\tPASSWORD=ab;cd;fg;\tPIN=12;\r\n",
         true, with(entry(42, "ab;cd;fg"), [](DeviceEntry &e) { e.PIN = "12"; })},
        {"semicolon first in the password", "00007:\tPASSWORD=;abcdefg;\tIP=1.2.3.4;\r\n", true,
         with(entry(7, ";abcdefg"), [](DeviceEntry &e) { e.IP = "1.2.3.4"; })},
        {"semicolon right after the key: empty password", "00007:\tPASSWORD=;\tIP=1.2.3.4;\r\n", true,
         with(entry(7, ""), [](DeviceEntry &e) { e.IP = "1.2.3.4"; })},
        {"key text inside the password is no field", "00009:\tPASSWORD=xIP=9876;\tPORT=80;\r\n", true,
         with(entry(9, "xIP=9876"), [](DeviceEntry &e) { e.PORT = "80"; })},
        {"password holding a tab-free field look-alike before the real one",
         "00009:\tPASSWORD=PORT=123;\tIP=5.5.5.5;\tPORT=81;\r\n", true,
         with(entry(9, "PORT=123"),
              [](DeviceEntry &e) {
                  e.IP = "5.5.5.5";
                  e.PORT = "81";
              })},
        {"any order, no tab after the colon",
         "12:IP=1.1.1.1;\tPERIODSEND=60;\tPASSWORD=abcdefgh;\tPERIODWR=7", true,
         with(entry(12, "abcdefgh"),
              [](DeviceEntry &e) {
                  e.IP = "1.1.1.1";
                  e.PERIODSEND = 60;
                  e.PERIODWR = 7;
              })},
        {"spaces between fields, as a text editor leaves them",
         "00007: PASSWORD=sevenpwd; TELNUM=+79001234567; PIN=1234;  APNAPN=internet;USSD=*100#\r\n", true,
         with(entry(7, "sevenpwd"),
              [](DeviceEntry &e) {
                  e.TELNUM = "+79001234567";
                  e.PIN = "1234";
                  e.APNAPN = "internet";
                  e.USSD = "*100#";
              })},
        {"key text inside a value is no field",
         "00008: PASSWORD=abcdefgh; APNAPN=xIP=1;PORT=2; IP=3.3.3.3\r\n", true,
         with(entry(8, "abcdefgh"),
              [](DeviceEntry &e) {
                  e.APNAPN = "xIP=1";
                  e.PORT = "2";
                  e.IP = "3.3.3.3";
              })},
        {"short password at the line end", "00003:\tPASSWORD=abc\r\n", true, entry(3, "abc")},
        {"hand-edited short password ends at its semicolon", "00003:\tPASSWORD=abc;\tTELNUM=12;\tPIN=1;\r\n",
         true,
         with(entry(3, "abc"),
              [](DeviceEntry &e) {
                  e.TELNUM = "12";
                  e.PIN = "1";
              })},
        {"without a semicolon behind eight characters the first one ends it",
         "00003:\tPASSWORD=ab;cdefgh\tIP=1.1.1.1;", true,
         with(entry(3, "ab"), [](DeviceEntry &e) { e.IP = "1.1.1.1"; })},
        {"values cut at their capacity", "00003:\tPASSWORD=abcdefghij;\tPIN=123456;\tPERIODWR=12345678;\r\n",
         true,
         with(entry(3, "abcdefgh"),
              [](DeviceEntry &e) {
                  e.PIN = "1234";
                  e.PERIODWR = 123456;
              })},
        {"period that is no number is 0", "00003:\tPASSWORD=abcdefgh;\tPERIODWR=x5;\tPERIODSEND=;", true,
         entry(3, "abcdefgh")},
        {"first occurrence of a key wins", "00003:\tPASSWORD=abcdefgh;\tIP=1.1.1.1;\tIP=2.2.2.2;", true,
         with(entry(3, "abcdefgh"), [](DeviceEntry &e) { e.IP = "1.1.1.1"; })},
        {"last field without semicolon", "00003:\tPASSWORD=abcdefgh;\tUSSD=*1#\r\n", true,
         with(entry(3, "abcdefgh"), [](DeviceEntry &e) { e.USSD = "*1#"; })},
        {"number 0 still parses", "00000:\tPASSWORD=abcdefgh;", true, entry(0, "abcdefgh")},
        {"blanks before the number", "  17:\tPASSWORD=abcdefgh;", true, entry(17, "abcdefgh")},
        {"no number", "x00017:\tPASSWORD=abcdefgh;", false, {}},
        {"empty line", "\r\n", false, {}},
        {"number beyond 32 bits", "99999999999:\tPASSWORD=abcdefgh;", false, {}},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ParseEntryLine(c.line);
        ASSERT_EQ(parsed.has_value(), c.parsed);
        if (c.parsed) {
            EXPECT_EQ(*parsed, c.expected) << parsed->PASSWORD.constData();
        }
    }
}

// --- the register ----------------------------------------------------------------------------------

TEST(DeviceRegister, ReplacesInPlaceCutsTextsAndHasNoFixedLimit) {
    DeviceRegister reg;
    for (int n = 1; n <= 1500; ++n)
        reg.PutEntry(entry(n, "pass" + QByteArray::number(n % 10000)));
    ASSERT_EQ(reg.count(), 1500);
    EXPECT_EQ(reg.FindEntry(1500), 1499);
    EXPECT_EQ(reg.FindEntry(1501), -1);

    DeviceEntry changed = entry(7, "newpassword-too-long");
    changed.PIN = "123456";
    reg.PutEntry(changed);
    ASSERT_EQ(reg.count(), 1500);
    EXPECT_EQ(reg.FindEntry(7), 6);
    EXPECT_EQ(reg.at(6).PASSWORD, "newpassw");
    EXPECT_EQ(reg.at(6).PIN, "1234");

    reg.PutEntry(entry(99999, "abcdefgh"));
    EXPECT_EQ(reg.FindEntry(99999), 1500);
    reg.ClearRegister();
    EXPECT_EQ(reg.count(), 0);
    EXPECT_EQ(reg.FindEntry(7), -1);
}

// --- reading a file --------------------------------------------------------------------------------

class DatabaseFileTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    CommandInfo status;
    DeviceRegister reg;
};

TEST_F(DatabaseFileTest, ReadsEntriesByTheCountLine) {
    struct Case {
        const char *name;
        QByteArray body; // after the header line
        std::vector<std::pair<int, QByteArray>> expected;
    };
    const QByteArray longTail(1100, 'X');
    const Case cases[] = {
        {"count larger than the lines",
         "3 records\r\n00001:\tPASSWORD=aaaaaaaa;\r\n00002:\tPASSWORD=bbbbbbbb;\r\n",
         {{1, "aaaaaaaa"}, {2, "bbbbbbbb"}}},
        {"lines beyond the count are not read",
         "1 records\r\n00001:\tPASSWORD=aaaaaaaa;\r\n00002:\tPASSWORD=b;\r\n",
         {{1, "aaaaaaaa"}}},
        {"a later duplicate replaces in place",
         "3 "
         "records\r\n00007:\tPASSWORD=first...;\r\n00009:\tPASSWORD=ninenine;\r\n00007:\tPASSWORD=second..;"
         "\r\n",
         {{7, "second.."}, {9, "ninenine"}}},
        {"unusable lines still count",
         "5 records\r\n00000:\tPASSWORD=zerozero;\r\n00004:\tPASSWORD=;\r\n00005:\tIP=1.1.1.1;\r\njunk\r\n"
         "00006:\tPASSWORD=sixsixsi;\r\n00008:\tPASSWORD=not-read;\r\n",
         {{6, "sixsixsi"}}},
        {"a long line is read in pieces, each counting as a line",
         "3 records\r\n00001:\tPASSWORD=aaaaaaaa;\t" + longTail + "\r\n00002:\tPASSWORD=bbbbbbbb;\r\n",
         {{1, "aaaaaaaa"}, {2, "bbbbbbbb"}}},
        {"plain LF lines and blanks before the count",
         "  2 records\n00001:\tPASSWORD=aaaaaaaa;\n00002:\tPASSWORD=bb",
         {{1, "aaaaaaaa"}, {2, "bb"}}},
        {"no entries", "0 records\r\n00001:\tPASSWORD=aaaaaaaa;\r\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path("db.qvx"), "Quorvatex database 2.0\r\n" + c.body);
        reg.PutEntry(entry(555, "previous"));
        status.show("before", CommandInfo::Colour::Red);
        ASSERT_EQ(reg.ReadDatabase(path("db.qvx"), status), DatabaseRead);
        EXPECT_EQ(status.text(), "before"); // success says nothing
        ASSERT_EQ(reg.count(), static_cast<int>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(reg.at(int(i)).Number, c.expected[i].first);
            EXPECT_EQ(reg.at(int(i)).PASSWORD, c.expected[i].second);
        }
    }
}

TEST_F(DatabaseFileTest, EveryReadFailureKeepsTheRegisterAndSaysWhy) {
    QDir(dir.path()).mkdir("folder.qvx");
    writeBytes(path("short.qvx"), "Quorvatex datab");
    writeBytes(path("other.qvx"), "Some other database 1.3\r\n1 records\r\n");
    writeBytes(path("nocount.qvx"), "Quorvatex database 1.3\r\nrecords\r\n00001:\tPASSWORD=aaaaaaaa;\r\n");
    const struct {
        QString path;
        int result;
        const char *message;
    } cases[] = {
        {"", DatabasePathEmpty, "Файл не открыт"},
        {path("missing.qvx"), DatabaseCannotOpen, "Ошибка открытия файла"},
        {path("folder.qvx"), DatabaseCannotOpen, "Ошибка открытия файла"},
        {path("short.qvx"), DatabaseHeaderUnreadable, "Ошибка чтения заголовка"},
        {path("other.qvx"), DatabaseHeaderUnreadable, "Ошибка чтения заголовка"},
        {path("nocount.qvx"), DatabaseCountUnreadable, "Ошибка считывания числа записей"},
    };
    reg.PutEntry(entry(555, "previous"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        status.show("before", CommandInfo::Colour::Red);
        EXPECT_EQ(reg.ReadDatabase(c.path, status), c.result);
        EXPECT_EQ(status.text(), QString::fromUtf8(c.message));
        EXPECT_TRUE(status.isRed()); // the colour is the caller's
        ASSERT_EQ(reg.count(), 1);
        EXPECT_EQ(reg.at(0).PASSWORD, "previous");
    }
}

// --- writing ---------------------------------------------------------------------------------------

TEST_F(DatabaseFileTest, HandEditedEntriesKeepTheirValuesThroughSaves) {
    writeBytes(path("hand.qvx"), "Quorvatex database 1.3\r\n3 records\r\n"
                                 "00003:\tPASSWORD=abc;\tTELNUM=+7900;\tIP=1.2.3.4;\r\n"
                                 "00004:\tPASSWORD=a;\r\n"
                                 "00005:\tPASSWORD=ab;cd;ef;\tPORT=80;\r\n");
    QByteArray previous;
    for (int save = 0; save < 3; ++save) {
        SCOPED_TRACE(save);
        ASSERT_EQ(reg.ReadDatabase(path("hand.qvx"), status), DatabaseRead);
        ASSERT_EQ(reg.count(), 3);
        EXPECT_EQ(reg.at(0).PASSWORD, "abc");
        EXPECT_EQ(reg.at(0).TELNUM, "+7900");
        EXPECT_EQ(reg.at(1).PASSWORD, "a");
        EXPECT_EQ(reg.at(2).PASSWORD, "ab;cd;ef"); // written by this program: eight characters
        EXPECT_EQ(reg.at(2).PORT, "80");
        ASSERT_EQ(reg.WriteDatabase(path("hand.qvx"), "hand.qvx", status), std::nullopt);
        if (save > 0) {
            EXPECT_EQ(readBytes(path("hand.qvx")), previous);
        }
        previous = readBytes(path("hand.qvx"));
    }
}

TEST_F(DatabaseFileTest, BothFilesAreWrittenWholeBeforeEitherTakesItsPlace) {
    reg.PutEntry(entry(1, "oldoldol"));
    ASSERT_EQ(reg.WriteDatabase(path("pair.qvx"), "pair.qvx", status), std::nullopt);
    const QByteArray oldDatabase = readBytes(path("pair.qvx"));
    const QByteArray oldCompanion = readBytes(path("pair-srv.qvx"));
    reg.PutEntry(entry(2, "newnewne"));
    const QStringList onlyThePair{"pair-srv.qvx", "pair.qvx"};

    {
        // A save that stops after writing both files but before putting them in place.
        DatabaseFilesSave save(path("pair.qvx"), reg.DatabaseBytes(), reg.CompanionBytes());
        ASSERT_TRUE(save.databaseStaged());
        ASSERT_TRUE(save.companionStaged());
        EXPECT_EQ(readBytes(path("pair.qvx")), oldDatabase);
        EXPECT_EQ(readBytes(path("pair-srv.qvx")), oldCompanion);
    }
    EXPECT_EQ(readBytes(path("pair.qvx")), oldDatabase);
    EXPECT_EQ(readBytes(path("pair-srv.qvx")), oldCompanion);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), onlyThePair);

    {
        DatabaseFilesSave save(path("pair.qvx"), reg.DatabaseBytes(), reg.CompanionBytes());
        ASSERT_TRUE(save.commitDatabase());
        // Between the two renames the database is one save ahead: the only such moment.
        EXPECT_EQ(readBytes(path("pair.qvx")), reg.DatabaseBytes());
        EXPECT_EQ(readBytes(path("pair-srv.qvx")), oldCompanion);
        ASSERT_TRUE(save.commitCompanion());
        EXPECT_FALSE(save.commitCompanion()); // committed once only
    }
    EXPECT_EQ(readBytes(path("pair-srv.qvx")), reg.CompanionBytes());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), onlyThePair);
}

TEST_F(DatabaseFileTest, WritesBothFilesByteForByte) {
    DeviceEntry first = entry(42, "ab;cd;ef");
    first.PERIODWR = 5;
    first.PERIODSEND = 120;
    first.IP = "10.0.0.1";
    first.PORT = "2224";
    first.PIN = "1111";
    reg.PutEntry(first);
    reg.PutEntry(entry(7, "Zz_-0909"));

    ASSERT_EQ(reg.WriteDatabase(path("units.qvx"), "units.qvx", status), std::nullopt);
    EXPECT_EQ(status.text(), "Файл units.qvx успешно сохранён");
    EXPECT_EQ(
        readBytes(path("units.qvx")),
        QByteArray("Quorvatex database 1.3\r\n2 records\r\n"
                   "00042:\tPASSWORD=ab;cd;ef;\tTELNUM=;\tPIN=1111;\tPERIODWR=5;\tPERIODSEND=120;\tAPNAPN=;"
                   "\tAPNUSR=;\tAPNPWD=;\tIP=10.0.0.1;\tPORT=2224;\tUSSD=\r\n"
                   "00007:\tPASSWORD=Zz_-0909;\tTELNUM=;\tPIN=;\tPERIODWR=0;\tPERIODSEND=0;\tAPNAPN=;"
                   "\tAPNUSR=;\tAPNPWD=;\tIP=;\tPORT=;\tUSSD=\r\n"));
    EXPECT_EQ(readBytes(path("units-srv.qvx")), QByteArray("Quorvatex database 1.3\r\n2 records\r\n"
                                                           "00042:\tPASSWORD=ab;cd;ef;\r\n"
                                                           "00007:\tPASSWORD=Zz_-0909;\r\n"));

    DeviceRegister empty;
    ASSERT_EQ(empty.WriteDatabase(path("empty.qvx"), "empty.qvx", status), std::nullopt);
    EXPECT_EQ(readBytes(path("empty.qvx")), QByteArray("Quorvatex database 1.3\r\n0 records\r\n"));
    EXPECT_EQ(readBytes(path("empty-srv.qvx")), QByteArray("Quorvatex database 1.3\r\n0 records\r\n"));
}

TEST_F(DatabaseFileTest, WriteFailuresSayWhichFileAndLeaveTheOldOnes) {
    reg.PutEntry(entry(1, "aaaaaaaa"));

    EXPECT_EQ(reg.WriteDatabase(path("a.qvx"), "", status), "Файл srv не сохранён");
    EXPECT_EQ(status.text(), "Файл srv не сохранён");
    EXPECT_FALSE(QFile::exists(path("a.qvx")));

    EXPECT_EQ(reg.WriteDatabase(path("no/such/folder/a.qvx"), "a.qvx", status),
              "Ошибка сохранения файла a.qvx: нет такого файла или папки");
    EXPECT_EQ(reg.WriteDatabase("", "...", status), "Ошибка сохранения файла");
    EXPECT_EQ(status.text(), "Ошибка сохранения файла");

    // The companion's place is taken by a folder: the database is written, the companion is not.
    QDir(dir.path()).mkdir("b-srv.qvx");
    EXPECT_EQ(reg.WriteDatabase(path("b.qvx"), "b.qvx", status),
              "Ошибка сохранения файла srv b-srv.qvx: это папка");
    EXPECT_EQ(status.text(), "Ошибка сохранения файла srv b-srv.qvx: это папка");
    EXPECT_TRUE(readBytes(path("b.qvx")).startsWith("Quorvatex database 1.3\r\n1 records\r\n"));

    // The database's place is a folder: nothing is replaced, no companion appears.
    QDir(dir.path()).mkdir("c.qvx");
    EXPECT_EQ(reg.WriteDatabase(path("c.qvx"), "c.qvx", status), "Ошибка сохранения файла c.qvx: это папка");
    EXPECT_FALSE(QFile::exists(path("c-srv.qvx")));
    // No temporary file is left behind by the failed writes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"b.qvx"});
}

TEST_F(DatabaseFileTest, ThousandsOfUnitsSurviveARoundTrip) {
    for (int n = 1; n <= 1500; ++n) {
        DeviceEntry e = entry(n * 61 % 99999 + 1, QByteArray::number(10000000 + n));
        e.PERIODWR = n % 600;
        e.TELNUM = "+7" + QByteArray::number(n);
        reg.PutEntry(e);
    }
    ASSERT_EQ(reg.count(), 1500);
    ASSERT_EQ(reg.WriteDatabase(path("big.qvx"), "big.qvx", status), std::nullopt);
    DeviceRegister back;
    ASSERT_EQ(back.ReadDatabase(path("big.qvx"), status), DatabaseRead);
    EXPECT_EQ(back.entries(), reg.entries());
}

// --- file names ------------------------------------------------------------------------------------

TEST(DatabasePaths, OnlyTheFileNameCarriesAnExtension) {
    const struct {
        QString path, withExtension, companion;
    } cases[] = {
        {"/data/units.qvx", "/data/units.qvx", "/data/units-srv.qvx"},
        {"/data/units", "/data/units.qvx", "/data/units-srv.qvx"},
        {"/data/my.units/fleet", "/data/my.units/fleet.qvx", "/data/my.units/fleet-srv.qvx"},
        {"/data/my.units/fleet.v2.qvx", "/data/my.units/fleet.v2.qvx", "/data/my.units/fleet.v2-srv.qvx"},
        {"units", "units.qvx", "units-srv.qvx"},
        {"units.txt", "units.txt", "units-srv.qvx"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(WithDatabaseExtension(c.path), c.withExtension);
        EXPECT_EQ(CompanionPath(c.path), c.companion);
        EXPECT_EQ(CompanionPath(c.withExtension), c.companion);
    }
    EXPECT_EQ(FileNameOf("/data/my.units/fleet.qvx"), "fleet.qvx");
}

} // namespace
