// The list of a batch's units: what it takes, and how it names what it refuses.
#include "record/field_captions.h"
#include "settings/credential_vault.h"
#include "settings/manifest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

// One vault serves all the tests here. The folder is declared before the vault, so it exists when
// the vault is built and is removed only after the vault is destroyed.
CredentialVault &vault() {
    static QTemporaryDir folder;
    static CredentialVault keys{folder.path()};
    return keys;
}

// The fixed name is what every expected refusal and row name begins with. Without clamp, a number
// out of range is a refusal; with it, a correction.
ManifestRead read(const QByteArray &bytes, bool clamp = false) {
    return ReadManifest(bytes, QStringLiteral("units.csv"), vault(), clamp);
}

QString valueOf(const ManifestRow &row, Field field) {
    for (const ProfileValue &value : row.values.values())
        if (value.field == field)
            return fieldInfo(field).kind == FieldKind::Text ? value.text : QString::number(value.number);
    return QStringLiteral("<none>");
}

// The same table as a spreadsheet saves it in its different ways.
TEST(Manifest, TakesEitherSeparatorWithOrWithoutByteOrderMark) {
    // All four must read as the same two units. The last form gathers the oddities: quoted headers
    // and cells, a key in lower case, an empty line, spaces around cells and a row of separators
    // alone. The first column's header differs too, since it is not matched against a key.
    const QByteArray forms[] = {
        "Номер;SERVER.Port;NET.WiFiName\r\n101;7001;depot\r\n102;7002;\r\n",
        "\xEF\xBB\xBFНомер;SERVER.Port;NET.WiFiName\r\n101;7001;depot\r\n102;7002;\r\n",
        "unit,SERVER.Port,NET.WiFiName\n101,7001,depot\n102,7002,\n",
        "\xEF\xBB\xBF\"Номер\",\"server.port\",NET.WiFiName\n101,\"7001\",\"depot\"\n\n102 , 7002 ,\n,,\n",
    };
    for (const QByteArray &bytes : forms) {
        const ManifestRead got = read(bytes);
        ASSERT_TRUE(got.ok()) << got.refusals.join('\n').toStdString() << "\n" << bytes.toStdString();
        ASSERT_EQ(got.manifest.unitNumbers(), (QList<int>{101, 102})) << bytes.toStdString();
        const ManifestRow *first = got.manifest.row(101);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(valueOf(*first, Field::port), "7001");
        EXPECT_EQ(valueOf(*first, Field::WiFiName), "depot");
        // An empty cell leaves the key to the profile.
        EXPECT_EQ(valueOf(*got.manifest.row(102), Field::WiFiName), "<none>");
        EXPECT_EQ(got.manifest.row(103), nullptr);
        // Rows are counted as lines of the file with the header as 1, so the first unit stands in
        // row 2.
        EXPECT_EQ(got.manifest.rowName(*first), "units.csv, строка 2");
    }
}

// A quoted cell holds the separator and a doubled quote; a line break in one is the key's own
// control character, told at the row's first line.
TEST(Manifest, QuotedCellsKeepWhatTheyHold) {
    // Unit 7's cell reads as ab,c"d. In unit 8's row the spaces outside the quotes are dropped and
    // the one inside stays.
    const ManifestRead got = read("n,NET.WiFiKey\n7,\"ab,c\"\"d\"\n8, \"x y\" \n");
    ASSERT_TRUE(got.ok()) << got.refusals.join('\n').toStdString();
    EXPECT_EQ(valueOf(*got.manifest.row(7), Field::WiFiKey), "ab,c\"d");
    EXPECT_EQ(valueOf(*got.manifest.row(8), Field::WiFiKey), "x y");

    const ManifestRead broken = read("n,NET.WiFiKey\n7,\"ab\ncd\"\n8,x\n");
    ASSERT_EQ(broken.refusals.size(), 1) << broken.refusals.join('\n').toStdString();
    EXPECT_TRUE(broken.refusals[0].startsWith("units.csv: строка 2, столбец 2 (NET.WiFiKey): WiFiKey"))
        << broken.refusals[0].toStdString();
    // The cell is a key, so the refusal must not repeat what it holds.
    EXPECT_FALSE(broken.refusals[0].contains("cd"));
}

// One bad table and the message it must give. In the message %1, %2 and %3 stand for the page
// captions of Edit1, WiFiName and port, filled in by the test so that the captions are not copied
// here.
struct Refusal {
    const char *name;
    QByteArray bytes;
    QString refusal; // the first refusal, whole
};

// Every refusal names the row and the column (and its header), and nothing is taken then.
TEST(Manifest, RefusesNamingRowAndColumn) {
    // Rows count from the header: in "bad value" the cell 22a4 belongs to the second unit, hence
    // row 3, and its letter is the third character, hence position 3. The "binary" case passes its
    // length, 18, because the array would otherwise end before the zero byte and look like a good
    // table.
    const Refusal cases[] = {
        {"unknown key", "n;SERVER.Prt\n1;2\n",
         "units.csv: строка 1, столбец 2 (SERVER.Prt): Prt: нет такого ключа; может быть, Port?"},
        {"unknown section", "n;SERVR.Port\n1;2\n",
         "units.csv: строка 1, столбец 2 (SERVR.Port): [SERVR]: нет такого раздела; может быть, SERVER?"},
        {"no section", "n;Port\n1;2\n",
         "units.csv: строка 1, столбец 2 (Port): нужен ключ вида РАЗДЕЛ.Ключ, например SERVER.Port"},
        {"program's own key", "n;FILE.LastBegeDB\n1;x\n",
         "units.csv: строка 1, столбец 2 (FILE.LastBegeDB): ключ не относится к устройству"},
        {"key twice", "n;SERVER.Port;NET.WiFiName;server.PORT\n1;2;3;4\n",
         "units.csv: строка 1, столбец 4 (server.PORT): ключ уже задан в столбце 2"},
        {"no key at all", "n\n1\n", "units.csv: строка 1: нет ни одного столбца с ключом"},
        {"bad value", "n;SERVER.Port;NET.DevIP\n1;2224;10.0.0.1\n2;22a4;10.0.0.2\n",
         "units.csv: строка 3, столбец 2 (SERVER.Port): Port (%3): недопустимый символ «a» в "
         "позиции 3; допустимы только цифры"},
        {"out of range", "n;DEVICE.PeriodDef\n1;601\n",
         "units.csv: строка 2, столбец 2 (DEVICE.PeriodDef): PeriodDef (%1): 601 вне диапазона 1..600"},
        {"duplicate unit", "n;SERVER.Port\n5;1\n6;2\n5;3\n",
         "units.csv: строка 4, столбец 1 (n): устройство 5 уже есть в строке 2"},
        {"bad unit number", "n;SERVER.Port\n5;1\n0;2\n",
         "units.csv: строка 3, столбец 1 (n): номер устройства должен быть от 1 до 99999: «0»"},
        {"unit number too large", "n;SERVER.Port\n100000;1\n",
         "units.csv: строка 2, столбец 1 (n): номер устройства должен быть от 1 до 99999: «100000»"},
        {"cell beyond the header", "n;SERVER.Port\n5;1;x\n",
         "units.csv: строка 2, столбец 3 (без заголовка): ячейка вне таблицы"},
        {"open quote", "n;SERVER.Port\n5;\"1\n6;2\n", "units.csv: строка 2: кавычка не закрыта"},
        {"not UTF-8", "n;NET.WiFiName\n5;abc\n6;\xC0\xC1\n",
         "units.csv: строка 3: текст не в кодировке UTF-8"},
        {"control character", "n;NET.WiFiName\n5;a\x01z\n",
         "units.csv: строка 2, столбец 2 (NET.WiFiName): WiFiName (%2): управляющий символ (код 1) в позиции "
         "2"},
        {"header only", "n;SERVER.Port\n", "units.csv: в списке нет ни одного устройства"},
        {"empty", "\xEF\xBB\xBF \r\n", "units.csv: список устройств пуст"},
        {"binary", QByteArray("n;SERVER.Port\n1;2\0", 18), "units.csv: не является таблицей CSV"},
    };
    for (const Refusal &c : cases) {
        const ManifestRead got = read(c.bytes);
        ASSERT_FALSE(got.ok()) << c.name;
        QString expected = c.refusal;
        // arg() fills the lowest-numbered marker it finds, whatever that number is. Without these
        // conditions the first call would put the caption of Edit1 into a message that holds only
        // %3.
        if (expected.contains("%1"))
            expected = expected.arg(fieldPageCaption(Field::Edit1));
        if (expected.contains("%2"))
            expected = expected.arg(fieldPageCaption(Field::WiFiName));
        if (expected.contains("%3"))
            expected = expected.arg(fieldPageCaption(Field::port));
        // Only the first refusal is compared, so a case may give more of them.
        EXPECT_EQ(got.refusals.first().toStdString(), expected.toStdString()) << c.name;
    }
}

// One run names every problem, in the file's order.
TEST(Manifest, NamesEveryBadCellInOneRun) {
    // The bad cells are x as a port in row 2, 7 as AutoIP in row 3, and unit 2 again in row 4. Row
    // 3 is itself refused, yet its unit number still counts for finding the duplicate.
    const ManifestRead got = read("n;SERVER.Port;NET.AutoIP\n1;x;0\n2;3;7\n2;4;1\n");
    ASSERT_EQ(got.refusals.size(), 3) << got.refusals.join('\n').toStdString();
    EXPECT_TRUE(got.refusals[0].startsWith("units.csv: строка 2, столбец 2 (SERVER.Port)"));
    EXPECT_TRUE(got.refusals[1].startsWith("units.csv: строка 3, столбец 3 (NET.AutoIP)"));
    EXPECT_TRUE(got.refusals[2].startsWith("units.csv: строка 4, столбец 1 (n)"));
}

// Clamping, as for a profile: the limit and a line that says so.
TEST(Manifest, ClampsAsAProfileDoes) {
    const ManifestRead got = read("n;DEVICE.PeriodDef\n1;601\n", true);
    ASSERT_TRUE(got.ok());
    // 601 is above the range 1..600 and becomes 600. The reading stays ok, and the change is told
    // in corrections instead of refusals.
    EXPECT_EQ(valueOf(*got.manifest.row(1), Field::Edit1), "600");
    ASSERT_EQ(got.corrections.size(), 1);
    EXPECT_TRUE(got.corrections[0].startsWith("units.csv: строка 2, столбец 2: PeriodDef"))
        << got.corrections[0].toStdString();
}

// A row's key replaces the profile's; the profile's other keys stay.
TEST(Manifest, TheRowGoesOverTheProfile) {
    const ManifestRead got = read("n;SERVER.Port\n1;7001\n");
    ASSERT_TRUE(got.ok());
    Profile profile;
    profile.set(*CheckProfileValue(Field::port, "2224", false).value);
    profile.set(*CheckProfileValue(Field::ip, "10.0.0.1", false).value);
    const Profile unit = Manifest::valuesFor(profile, *got.manifest.row(1));
    ASSERT_EQ(unit.values().size(), 2);
    for (const ProfileValue &value : unit.values())
        EXPECT_EQ(value.text, value.field == Field::port ? "7001" : "10.0.0.1");
}

} // namespace
