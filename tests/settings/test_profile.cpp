/*
 * Feeds settings files to ReadProfile and checks the three things that come out: values listed by
 * field, refusals that keep a profile from being taken, and corrections for numbers moved into
 * their range. The table's inputs are literals; longer ones come from reading a simulated unit
 * through UnitRig and turning the record into file bytes. Accepted values are applied to a
 * ConfigRecord and, in one test, written to the unit and read back. Sealing and reading need the
 * same keys, so both helpers go through vault(). The last tests cover the key table, single values
 * and the text of conversion errors.
 */
#include "config/read_settings.h"
#include "config/validation.h"
#include "config/verified_write.h"
#include "record/conversion_error.h"
#include "record/field_captions.h"
#include "settings/credential_vault.h"
#include "settings/profile.h"
#include "settings/program_settings.h"
#include "sim/sample_unit.h"
#include "tests/support/cp1251.h"
#include "tests/support/unit_rig.h"

#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <string>

namespace {

// The member order matters: vault is initialised from folder.path(), so folder has to be built
// first. Destruction runs the other way round, so the vault is gone before its directory is
// deleted.
struct VaultFolder {
    QTemporaryDir folder;
    CredentialVault vault{folder.path()};
};

// One key for the whole test program: a read file's sealed secrets open again.
CredentialVault &vault() {
    // Built on the first call and kept until the program ends, so each call hands out the same
    // vault. A vault made per call would have a new folder each time, and a password sealed by
    // sampleReadFile could not be counted on to open in readProfile.
    static VaultFolder keys;
    return keys.vault;
}

// The fixed name p.ini is what the expected refusals and corrections start with, so changing it
// here means changing the whole table. Clamping is off unless a test asks for it, which makes an
// out-of-range number a refusal.
ProfileRead readProfile(const QByteArray &bytes, bool clamp = false) {
    return ReadProfile(bytes, QStringLiteral("p.ini"), vault(), clamp);
}

// The settings file a read of the sample unit writes.
QByteArray sampleReadFile(const QByteArray &firmware = "1.02") {
    // The unit is filled and given its firmware before the read, because ReadSettings talks to the
    // unit as it stands and fills rig.record, from which the bytes are made. A failed read is
    // reported with EXPECT, since GoogleTest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    UnitRig rig;
    LoadSampleConfiguration(rig.unit);
    rig.useFirmware(firmware);
    EXPECT_TRUE(ReadSettings(rig.session) == ReadOutcome::Read);
    return SettingsFileBytes(rig.record, vault());
}

TEST(ProfileRead, EachProfileIsTakenOrRefusedByName) {
    struct Case {
        const char *name;
        QByteArray bytes;
        // Clamping helps only numbers with a range. The case with a 200-character network name
        // also sets it and is still refused, because a shortened name would be accepted silently
        // and mean something else.
        bool clamp;
        QStringList refusals;    // whole lines, in order; none: taken
        QStringList corrections; // whole lines
        // Compared for refused inputs too. A key given twice is refused at its second line, yet
        // Edit1 is still held from the first, so a list of values alone does not mean the profile
        // was taken; callers have to ask ok().
        QList<Field> held;       // taken: exactly these fields
    };
    // Refusals count lines and characters from 1: in 10.0.0.x the x stands at position 8. The
    // UTF-16 and binary inputs pass their length (20 and 10 bytes) because a plain literal would
    // end at its first zero byte, and the binary one is split after \x7F so that the E of ELF is
    // not read as another hex digit. Cyrillic values go through cp1251, as the source itself is
    // UTF-8. The oversized input is over the limit by its nine-byte section line.
    const Case cases[] = {
        {"one section", "[SERVER]\r\nIP=10.1.2.3\r\nPort=2225\r\n", false, {}, {}, {Field::ip, Field::port}},
        {"comments, blanks, spaces around the sign and any letter case",
         "; fleet 7\n\n[device]\n  periodDEF = 30 \n# end\n",
         false,
         {},
         {},
         {Field::Edit1}},
        {"program-only keys say nothing about the unit",
         "[APN]\nApnDef=\n[FILE]\nLastBegeDB=/x.qvx\n[MISC]\nUnRead=1\nlanguage=en\n[NET]\nWiFiName=yard\n",
         false,
         {},
         {},
         {Field::WiFiName}},
        {"misspelt section",
         "[NETT]\nWiFiName=yard\n",
         false,
         {"p.ini:1: [NETT]: нет такого раздела; может быть, NET?"},
         {},
         {}},
        {"misspelt key",
         "[DEVICE]\nPeriodDeff=5\n",
         false,
         {"p.ini:2: PeriodDeff: нет такого ключа; может быть, PeriodDef?"},
         {},
         {}},
        {"a key in the wrong section",
         "[DEVICE]\nWiFiName=yard\n",
         false,
         {"p.ini:2: WiFiName: нет такого ключа в разделе DEVICE; он в разделе NET"},
         {},
         {}},
        {"a key far from every other",
         "[NET]\nColour=red\n",
         false,
         {"p.ini:2: Colour: нет такого ключа в разделе NET"},
         {},
         {}},
        {"out of range",
         "[DEVICE]\nPeriodDef=99999\nAnalogTime=-5\n[NET]\nNetType=7\n",
         false,
         {"p.ini:2: PeriodDef (Настройки устройства: Период (интервал) записи точек): 99999 вне диапазона "
          "1..600",
          "p.ini:3: AnalogTime (Аналоговые входы: Период опроса аналоговых входов, с): -5 вне диапазона "
          "10..3600",
          "p.ini:5: NetType (Настройки  WiFi: Тип сети): 7 вне диапазона 0..1"},
         {},
         {}},
        {"out of range, clamped",
         "[DEVICE]\nPeriodDef=99999\nAnalogTime=-5\nPeriodSendDef=10\n[NET]\nNetType=7\n",
         true,
         {},
         {"p.ini:2: PeriodDef (Настройки устройства: Период (интервал) записи точек): 99999 заменено на 600 "
          "(диапазон 1..600)",
          "p.ini:3: AnalogTime (Аналоговые входы: Период опроса аналоговых входов, с): -5 заменено на 10 "
          "(диапазон 10..3600)",
          "p.ini:4: PeriodSendDef (Настройки устройства: Период отсылки данных (сек)): 10 заменено на 30 "
          "(диапазон 0 или 30..600)",
          "p.ini:6: NetType (Настройки  WiFi: Тип сети): 7 заменено на 1 (диапазон 0..1)"},
         {Field::Edit1, Field::AnalogTime, Field::Edit2, Field::rgWiFiType}},
        {"sending period 0 switches sending off",
         "[DEVICE]\nPeriodSendDef=0\n",
         false,
         {},
         {},
         {Field::Edit2}},
        {"a name cut to 35 characters would be another network",
         "[NET]\nWiFiName=" + QByteArray(200, 'n') + "\n",
         true,
         {"p.ini:2: WiFiName (Настройки  WiFi: Имя сети (SSID)): 200 символов, допустимо не более 35"},
         {},
         {}},
        {"a tab in the password, never shown",
         "[SERVER]\nServPassDef=a\tIP=9.9\n",
         false,
         {"p.ini:2: ServPassDef (Настройки сервера: Пароль сервера): управляющий символ (код 9) в позиции 2"},
         {},
         {}},
        {"Cyrillic in the password, never shown",
         cp1251("[SERVER]\nServPassDef=пароль12\n"),
         false,
         {"p.ini:2: ServPassDef (Настройки сервера: Пароль сервера): недопустимый символ в позиции 1; "
          "допустимы "
          "символы от «0» до «z», «-» и «_»"},
         {},
         {}},
        {"the byte 1251 has no character for",
         "[POINTS]\np1NS=\x98\n",
         false,
         {"p.ini:2: p1NS (Контрольные точки: Контрольная точка 1: широта, полушарие): управляющий символ "
          "(код 152) в "
          "позиции 1"},
         {},
         {}},
        {"a letter in an address",
         "[NET]\nDevIP=10.0.0.x\n",
         false,
         {"p.ini:2: DevIP (Настройки  WiFi: IP устройства): недопустимый символ «x» в позиции 8; допустимы "
          "только цифры и точка"},
         {},
         {}},
        {"the key takes what the window's key takes",
         cp1251("[NET]\nWiFiKey=ключ сети\n"),
         false,
         {},
         {},
         {Field::WiFiKey}},
        {"a semicolon in the key",
         "[NET]\nWiFiKey=ab;cd\n",
         false,
         {"p.ini:2: WiFiKey (Настройки  WiFi: Ключ сети): недопустимый символ в позиции 3; символ «;» "
          "недопустим"},
         {},
         {}},
        {"a number field left empty",
         "[DEVICE]\nPeriodDef=\n",
         false,
         {"p.ini:2: PeriodDef (Настройки устройства: Период (интервал) записи точек): пусто; нужно число "
          "1..600"},
         {},
         {}},
        {"no number in a choice",
         "[DEVICE]\nSendMethod=abc\n",
         false,
         {"p.ini:2: SendMethod (Настройки устройства: Способ отсылки данных): не целое число; нужно номер "
          "пункта "
          "0..2"},
         {},
         {}},
        {"a send time that is no time of day",
         "[DEVICE]\nOnTime1=6000\n",
         false,
         {"p.ini:2: OnTime1 (Настройки устройства: Время отправки данных 1): 6000 - не время суток: часы × "
          "256 + "
          "минуты (00:00..23:59 - 0..5947)"},
         {},
         {}},
        {"a key given twice",
         "[DEVICE]\nPeriodDef=5\nPeriodDef=6\n",
         false,
         {"p.ini:3: PeriodDef: ключ уже задан в строке 2"},
         {},
         {Field::Edit1}},
        {"a line that is nothing",
         "[DEVICE]\nPeriodDef 5\n",
         false,
         {"p.ini:2: строка не является ни разделом, ни ключом"},
         {},
         {}},
        {"a key before any section",
         "PeriodDef=5\n[DEVICE]\n",
         false,
         {"p.ini:1: PeriodDef: ключ стоит до первого раздела"},
         {},
         {}},
        {"empty", "", false, {"p.ini: Файл профиля пуст"}, {}, {}},
        {"blank lines only", "\r\n\r\n  \n", false, {"p.ini: Файл профиля пуст"}, {}, {}},
        {"sections without keys",
         "[SERVER]\n[NET]\n",
         false,
         {"p.ini: Файл профиля пуст: в нём нет ни одного ключа"},
         {},
         {}},
        {"UTF-16",
         QByteArray("\xFF\xFE[\0S\0E\0R\0V\0E\0R\0]\0\n\0", 20),
         false,
         {"p.ini: не является файлом настроек"},
         {},
         {}},
        {"binary",
         QByteArray("\x7F"
                    "ELF\x02\x01\x01\0\0\0",
                    10),
         false,
         {"p.ini: не является файлом настроек"},
         {},
         {}},
        {"text without a section",
         "hello world\nthis is no profile\n",
         false,
         {"p.ini: не является файлом настроек: в нём нет ни одного раздела"},
         {},
         {}},
        {"far larger than a settings file",
         "[DEVICE]\n" + QByteArray(kMaxProfileBytes, ';'),
         false,
         {"p.ini: не является файлом настроек"},
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProfileRead read = readProfile(c.bytes, c.clamp);
        EXPECT_EQ(read.refusals, c.refusals);
        EXPECT_EQ(read.corrections, c.corrections);
        QList<Field> held;
        // The list comparison below is ordered, so a case fails if the right fields come back in
        // another sequence.
        for (const ProfileValue &value : read.profile.values())
            held.append(value.field);
        EXPECT_EQ(held, c.held);
        // Runs for each case, but bites on the two bad passwords: one contains IP=9.9 after a tab,
        // the other is пароль12. Their refusals may give a position or a character code, never the
        // text, while the address case does quote its wrong letter.
        for (const QString &line : read.refusals + read.corrections) {
            EXPECT_FALSE(line.contains("IP=9.9")) << "a secret's value is never repeated";
            EXPECT_FALSE(line.contains(QStringLiteral("пароль12")));
        }
    }
}

TEST(ProfileRead, ClampedNumbersBecomeTheirLimits) {
    const ProfileRead read = readProfile("[DEVICE]\nPeriodDef=99999\nAnalogTime=-5\nUsr2=0\nOnTime2=9999\n"
                                         "[POINTS]\np1rad=3\np2ontime=90\n[NET]\nNetType=7\n",
                                         true);
    // Corrections do not count against ok(): each number here is outside its range, or no time of
    // day, and the profile is still taken. Without clamping the same kind of input is refused.
    ASSERT_TRUE(read.ok()) << read.refusals.join('\n').toStdString();
    ConfigRecord record;
    read.profile.applyTo(record);
    EXPECT_EQ(record.text(Field::Edit1), "600");
    EXPECT_EQ(record.text(Field::AnalogTime), "10");
    EXPECT_EQ(record.text(Field::Usr2), "1");
    EXPECT_EQ(record.time(Field::SendTime2), QTime(23, 15)); // hour 39 -> 23, minute 15 kept
    EXPECT_EQ(record.text(Field::Point1Rad), "10");
    EXPECT_EQ(record.text(Field::edPoint2OnTime), "60");
    EXPECT_EQ(record.choice(Field::rgWiFiType), 1);
}

// A profile read with clamping and a write bring a number to the same limit, for every field the
// table gives a range: the profile's corrections are the write's own.
TEST(ProfileRead, ClampingTakesTheWritesLimitsForEveryRangedField) {
    // Counts the fields really tested, so that the check after the loop fails if the table ever
    // loses its ranges; otherwise the loop would skip everything and pass.
    int ranged = 0;
    for (const FieldInfo &info : allFields()) {
        if (!info.range)
            continue;
        ++ranged;
        const FieldRange &range = *info.range;
        // Probes both sides of each limit. For 1..600 that gives 0, 1 and 2 at the bottom and 599,
        // 600, 601 and 6007 at the top. The LL suffixes make the sums long long, so a limit near
        // the end of int cannot overflow.
        std::vector<long long> values = {-100000, -1, 0, 1, range.min - 1LL, range.min, range.min + 1LL};
        if (range.hasMax())
            values.insert(values.end(), {range.max - 1LL, range.max, range.max + 1LL, range.max * 10LL + 7});
        for (const long long number : values) {
            const QString text = QString::number(number);
            SCOPED_TRACE(info.name.toStdString() + " = " + text.toStdString());
            const ValueCheck check = CheckProfileValue(info.field, text, true);
            ASSERT_TRUE(check.value) << check.refusal.toStdString();
            // A correction is reported exactly when the number was outside the range. contains()
            // also decides special values: a range of 0 or 30..600 accepts 0 without a correction,
            // while 10 becomes 30.
            EXPECT_EQ(check.correction.isEmpty(), range.contains(number));

            ConfigRecord record;
            // Done before setText so that nothing makeWritable puts into the record can replace
            // the number under test. The rest of the record has to pass validation, or the ASSERT
            // below would fail for reasons unrelated to this field.
            UnitRig::makeWritable(record);
            record.setText(info.field, text);
            CommandInfo status;
            ASSERT_TRUE(ValidateForWrite(record, status)) << status.text().toStdString();
            // ValidateForWrite works on the record in place, so the text read back is the number
            // the write would send. It must equal the profile's own result: for PeriodDef, 99999
            // ends as 600 on both sides.
            EXPECT_EQ(check.value->text, record.text(info.field));
        }
    }
    EXPECT_GT(ranged, 0);
}

// Whatever a read file loses at its end (a copy cut short, half the lines deleted), what is left is
// taken as the keys it holds, each with the value the whole file gives it.
TEST(ProfileRead, EveryLinePrefixOfAReadFileHoldsItsKeysWithTheirValues) {
    const QByteArray file = sampleReadFile();
    const ProfileRead whole = readProfile(file);
    ASSERT_TRUE(whole.ok()) << whole.refusals.join('\n').toStdString();
    const QList<QByteArray> lines = file.split('\n');
    int taken = 0;
    // Cuts at line ends only, so no value is ever half a value. The last round, with n equal to
    // the number of lines, joins the whole file again.
    for (qsizetype n = 1; n <= lines.size(); ++n) {
        SCOPED_TRACE(n);
        const QByteArray prefix = lines.mid(0, n).join('\n');
        const ProfileRead read = readProfile(prefix);
        if (!read.ok()) {
            // Only a prefix without a single key is refused, and then as an empty profile.
            EXPECT_TRUE(read.refusals.value(0).contains("Файл профиля пуст"))
                << read.refusals.value(0).toStdString();
            continue;
        }
        ++taken;
        for (const ProfileValue &value : read.profile.values()) {
            // Begin, end and the later comparison come from separate values() calls, which works
            // only while values() refers to the same container each time.
            const auto same = std::find_if(whole.profile.values().begin(), whole.profile.values().end(),
                                           [&](const ProfileValue &v) { return v.field == value.field; });
            ASSERT_NE(same, whole.profile.values().end());
            EXPECT_EQ(value.text, same->text) << fieldName(value.field).toStdString();
            EXPECT_EQ(value.number, same->number) << fieldName(value.field).toStdString();
        }
    }
    // Refused prefixes skip the comparisons above, so a reader that refused everything as empty
    // would otherwise pass. More than 100 accepted prefixes show that the values were really
    // compared.
    EXPECT_GT(taken, 100);
}

// The profile goes over what the unit holds: after the write the unit differs from before in the
// keys the profile named, and nowhere else, on every protocol.
TEST(ProfileOverUnit, AHalfReadFileChangesOnlyWhatItNames) {
    for (const char *firmware : {"0.99", "1.01", "1.02"}) {
        SCOPED_TRACE(firmware);
        const QByteArray file = sampleReadFile(firmware);
        const QList<QByteArray> lines = file.split('\n');
        // The first half, and one value in it changed.
        QByteArray half = lines.mid(0, lines.size() / 2).join('\n');
        // QByteArray::replace does nothing when the text is not found, so the sample value is
        // confirmed first. Without this the profile would name the unit's own 30 and the write
        // would change nothing.
        ASSERT_TRUE(half.contains("PeriodDef=30"));
        half.replace("PeriodDef=30", "PeriodDef=45");
        ASSERT_FALSE(half.contains("[POINTS]")) << "the half must leave keys out";
        const ProfileRead read = readProfile(half);
        ASSERT_TRUE(read.ok()) << read.refusals.join('\n').toStdString();

        UnitRig rig;
        LoadSampleConfiguration(rig.unit);
        rig.useFirmware(firmware);
        // Holds the unit's settings from before the write, read through a session with its own
        // record and status. It shares rig.link with the other sessions, so all of them talk to
        // the same simulated unit.
        ConfigRecord before;
        {
            CommandInfo status;
            Session s{before, rig.link, status, rig.prompts};
            ASSERT_TRUE(ReadSettings(s) == ReadOutcome::Read);
        }
        rig.record.showUnitNumber(12345);
        rig.record.ShowDeviceMac(12345);
        // The read has to come before applyTo. It fills the record with what the unit holds, and
        // the profile then replaces just the keys it names; in the other order the read would put
        // 30 back over the 45. Fields absent from the half file go out with the unit's own values.
        ASSERT_TRUE(ReadSettings(rig.session) == ReadOutcome::Read);
        read.profile.applyTo(rig.record);
        const WriteCheck check = VerifiedWrite(rig.session, nullptr);
        EXPECT_EQ(check.outcome, WriteCheck::Outcome::Verified) << rig.status.wholeText().toStdString();

        ConfigRecord after;
        CommandInfo status;
        Session s{after, rig.link, status, rig.prompts};
        ASSERT_TRUE(ReadSettings(s) == ReadOutcome::Read);
        // Compares captions instead of field numbers so that a failure names the settings that
        // changed. Exactly one is expected, although the half file names many keys, because the
        // others carry the values the unit already had.
        EXPECT_EQ(FieldCaptions(DifferingFields(before, after)), QStringList{fieldCaption(Field::Edit1)});
        EXPECT_EQ(after.text(Field::Edit1), "45");
    }
}

TEST(ProfileKeys, EveryStoredFieldHasOneKeyAndACaptionOfItsOwn) {
    QSet<QString> captions;
    for (const FieldInfo &info : allFields()) {
        if (!info.stored())
            continue;
        SCOPED_TRACE(info.name.toStdString());
        // Section and key are looked up in a changed letter case on purpose: a profile may spell
        // them either way and must reach the same field. ProfileKeyName gives back the table's own
        // spelling, as in DEVICE.PeriodDef.
        EXPECT_EQ(ProfileField(info.iniSection.toLower(), info.iniKey.toUpper()), info.field);
        EXPECT_EQ(ProfileKeyName(info.field), info.iniSection + "." + info.iniKey);
        EXPECT_FALSE(fieldPage(info.field).isEmpty());
        EXPECT_NE(fieldCaption(info.field), info.name) << "a caption, not the control's name";
        // Refusals and corrections name a setting by its caption, so two fields with one caption
        // would leave the engineer unable to tell them apart.
        EXPECT_FALSE(captions.contains(fieldCaption(info.field))) << fieldCaption(info.field).toStdString();
        captions.insert(fieldCaption(info.field));
    }
}

// One key at a time, as a table of per-unit values would check and apply it.
TEST(ProfileKeys, OneValueIsCheckedAndAppliedOnItsOwn) {
    ConfigRecord record;
    const ValueCheck period = CheckProfileValue(Field::Edit1, "45", false);
    ASSERT_TRUE(period.value);
    ApplyProfileValue(record, *period.value);
    EXPECT_EQ(record.text(Field::Edit1), "45");

    const ValueCheck gprs = CheckProfileValue(Field::GPRS3, "1", false);
    // Set before the value is applied, since the rule that turns RadioButton3 on is expected to
    // run while GPRS3 is being applied and to find TempBox3 already on.
    record.setFlag(Field::TempBox3, true);
    ApplyProfileValue(record, *gprs.value);
    EXPECT_TRUE(record.flag(Field::RadioButton3)) << "the rule fires as a click's would";

    // Three ways to be refused with clamping off: a control character after a good digit, a flag
    // that is neither 0 nor 1, and a space in the network name. A refused check carries no value,
    // so there is nothing to apply.
    EXPECT_FALSE(CheckProfileValue(Field::Edit1, "4\x01", false).value);
    EXPECT_FALSE(CheckProfileValue(Field::GPRS3, "2", false).value);
    EXPECT_FALSE(CheckProfileValue(Field::WiFiName, "a b", false).value);
}

// An error that knows its field gets the key, section and caption added in brackets; one made from
// the text alone comes back unchanged, so the first words are the same in both.
TEST(ConversionErrors, NameTheKeyAndItsSectionBesideTheOriginalText) {
    EXPECT_EQ(
        ConversionErrorKeyText(ConversionError("abc", Field::Edit1)),
        "'abc' is not a valid integer value (ключ PeriodDef раздела DEVICE, «Настройки устройства: Период "
        "(интервал) записи точек»)");
    EXPECT_EQ(ConversionErrorKeyText(ConversionError("abc")), "'abc' is not a valid integer value");
}

} // namespace
