/*
 * Checks ValidateForWrite, which looks over a record before it is written to the unit. It ends in
 * one of three ways: a refusal with a red status text, a ConversionError for a number field that
 * holds no number, or success with the bytes of the network key and out-of-range numbers corrected
 * in the record itself. Rows start from a record that passes and change what they are about, so
 * the result can be laid to that change. Much of the checking concerns order: what was already
 * corrected when a refusal or an exception came. The last tests cover values held as read from the
 * unit.
 */
#include "config/validation.h"
#include "protocol/parameter_block.h"
#include "record/conversion_error.h"
#include "tests/support/unit_rig.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

namespace {

// A record that passes the checks, so that each case changes only what it is about.
class Validation : public ::testing::Test {
protected:
    // Runs before each test, and is called again by hand where several rows share this record.
    void SetUp() override {
        UnitRig::makeWritable(record);
        record.setText(Field::port, "2224");
    }
    // None means refused. An empty but present array is a success: without encryption there is no
    // key to send, so callers must test the optional and not its size.
    std::optional<QByteArray> validate() { return ValidateForWrite(record, status); }
    void useKey(bool bit64, const QString &key) {
        record.setFlag(Field::WEP, true);
        record.setFlag(bit64 ? Field::bit64 : Field::bit128, true);
        record.setText(Field::WiFiKey, key);
    }

    ConfigRecord record;
    CommandInfo status;
};

// One refused record: setup spoils a record that would pass, and text is the complete status text
// expected, not a part of it.
struct Refusal {
    const char *name;
    std::function<void(ConfigRecord &)> setup;
    QString text;
};

TEST_F(Validation, RefusesWithItsTextAndChangesNoField) {
    // Makes a setup that selects WEP, one of the two key sizes and a key. The inner lambda copies
    // its arguments because it is called only after this one has returned.
    const auto key = [](bool bit64, const char *text) {
        return [=](ConfigRecord &r) {
            r.setFlag(Field::WEP, true);
            r.setFlag(bit64 ? Field::bit64 : Field::bit128, true);
            r.setText(Field::WiFiKey, text);
        };
    };
    const auto set = [](Field field, const char *text) {
        return [=](ConfigRecord &r) { r.setText(field, text); };
    };
    // RadioButton6 selects fixed addresses, the mode in which the device address, netmask and
    // gateway are sent.
    const auto fixed = [](Field field, const char *text) {
        return [=](ConfigRecord &r) {
            r.setFlag(Field::RadioButton6, true);
            r.setText(field, text);
        };
    };
    // The length of a key is judged first, by the chosen size: 13 characters suit a 128-bit key
    // but are refused for a 64-bit one. Hex digits are then taken in pairs from the left, so
    // "00G2345678" is told as a pair 00 and not as a bad digit, and "0124030405" is refused for
    // its second pair. In the emoji rows the UTF-16 length would fit, 6 + 2 = 8 for the password
    // and 3 + 2 = 5 for the short key, so counting those units would let them through.
    const Refusal cases[] = {
        {"password of 7", set(Field::edPassword, "ABCD123"), "Пароль должем иметь 8 символов"},
        {"password of 9", set(Field::edPassword, "ABCD12345"), "Пароль должем иметь 8 символов"},
        {"empty password", set(Field::edPassword, ""), "Пароль должем иметь 8 символов"},
        {"64-bit key of 6", key(true, "abcdef"), "Ключ сети должем иметь 5 ASCII или 10 HEX символов"},
        {"64-bit key of 13", key(true, "abcdefghijklm"),
         "Ключ сети должем иметь 5 ASCII или 10 HEX символов"},
        {"128-bit key of 10", key(false, "0123456789"),
         "Ключ сети должем иметь 13 ASCII или 26 HEX символов"},
        {"128-bit key of 5", key(false, "abcde"), "Ключ сети должем иметь 13 ASCII или 26 HEX символов"},
        {"letter beyond F", key(true, "0G23456789"), "Не корректный ключ сети"},
        {"pair 00 first", key(true, "0012345678"), "Не корректный ключ сети (недопустимый символ  \"00\")"},
        {"pair 00 before a bad digit", key(true, "00G2345678"),
         "Не корректный ключ сети (недопустимый символ  \"00\")"},
        {"pair 00 in the middle", key(true, "1200345678"),
         "Не корректный ключ сети (недопустимый символ  \"00\")"},
        {"pair 00 in a 128-bit key", key(false, "0102030405060708090A0B0C00"),
         "Не корректный ключ сети (недопустимый символ  \"00\")"},
        {"blank in a hex key", key(false, "01020304050607 8090A0B0C0D"), "Не корректный ключ сети"},
        // The byte of "$" would end "WKEY=...$" early and the rest would run as a command.
        {"pair 24 in a 64-bit key", key(true, "0124030405"),
         "Не корректный ключ сети (недопустимый символ  \"24\" - знак \"$\")"},
        {"pair 24 last in a 128-bit key", key(false, "01020304050607080910111224"),
         "Не корректный ключ сети (недопустимый символ  \"24\" - знак \"$\")"},
        {"server address 300.1.2.3", set(Field::ip, "300.1.2.3"), "Неверный IP адрес сервера"},
        {"server address of three numbers", set(Field::ip, "10.0.1"), "Неверный IP адрес сервера"},
        {"server address empty", set(Field::ip, ""), "Неверный IP адрес сервера"},
        {"server address 1..2.3", set(Field::ip, "1..2.3"), "Неверный IP адрес сервера"},
        {"device address", fixed(Field::DevIP, "192.168.0.256"), "Неверный IP адрес прибора"},
        {"netmask of three numbers", fixed(Field::Netmask, "255.255.255"), "Неверная IP маска прибора"},
        {"gateway", fixed(Field::DefGW, "192.168.0.1.5"), "Неверный адрес шлюза прибора"},
        {"port 0", set(Field::port, "0"), "Неверный порт сервера"},
        {"port 65536", set(Field::port, "65536"), "Неверный порт сервера"},
        {"port empty", set(Field::port, ""), "Неверный порт сервера"},
        {"port +80", set(Field::port, "+80"), "Неверный порт сервера"},
        // Characters code page 1251 has no code for: lengths count 1251 characters, so an emoji
        // (two UTF-16 units) never makes up a length, and no such character reaches the unit.
        {"password of 6 and an emoji", set(Field::edPassword, "ABCDEF\U0001F600"),
         "Пароль должем иметь 8 символов"},
        {"password with a letter 1251 lacks", set(Field::edPassword, "ABCDEFG\u0100"),
         "Пароль должем иметь 8 символов"},
        {"64-bit key abc and an emoji", key(true, "abc\U0001F600"),
         "Ключ сети должем иметь 5 ASCII или 10 HEX символов"},
        {"64-bit key with a letter 1251 lacks", key(true, "abcd\u0100"),
         "Ключ сети должем иметь 5 ASCII или 10 HEX символов"},
        {"128-bit key of 11 and an emoji", key(false, "abcdefghijk\U0001F600"),
         "Ключ сети должем иметь 13 ASCII или 26 HEX символов"},
        {"network name with an emoji", set(Field::WiFiName, "Depot\U0001F69A"),
         "Имя сети (SSID): недопустимый символ"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRecord fresh;
        UnitRig::makeWritable(fresh);
        fresh.setText(Field::AnalogTime, "5"); // would be corrected
        fresh.setText(Field::Point1Latd, "");  // would be filled
        // Comes after the two probe values, so the record has corrections waiting when the refusal
        // happens.
        c.setup(fresh);
        CommandInfo info;
        EXPECT_FALSE(ValidateForWrite(fresh, info));
        EXPECT_EQ(info.text(), c.text);
        EXPECT_TRUE(info.isRed());
        // Both probes are as they were set: a refusal comes before the first correction, so a
        // refused record is still what the engineer typed.
        EXPECT_EQ(fresh.text(Field::AnalogTime), "5");
        EXPECT_EQ(fresh.text(Field::Point1Latd), "");
    }
}

TEST_F(Validation, KeyBytes) {
    struct Case {
        const char *name;
        bool noEncryption;
        bool bit64;
        QString key;
        QByteArray bytes;
    };
    // Whether a key is hex follows from its length, not its characters: "00000" has five and is
    // sent as text, so the ban on the pair 00 does not touch it. In a hex key only whole pairs
    // count: "1001020304" splits into 10, 01, 02, 03, 04, and the two zeros that meet between the
    // first pairs do no harm. "1241020304" shows the same for 2 and 4, with the pairs 12 and 41.
    const Case cases[] = {
        {"no encryption ignores a malformed key", true, true, "x;0", {}},
        {"no encryption ignores an empty key", true, false, "", {}},
        {"64-bit ASCII key as it is", false, true, "a0B;~", "a0B;~"},
        {"64-bit hex key, capitals", false, true, "0A1B2C3D4E", QByteArray::fromHex("0a1b2c3d4e")},
        {"64-bit hex key, lower case", false, true, "0a1b2c3d4e", QByteArray::fromHex("0a1b2c3d4e")},
        {"zeros across two pairs pass", false, true, "1001020304", QByteArray::fromHex("1001020304")},
        {"2 and 4 across two pairs pass", false, true, "1241020304", QByteArray::fromHex("1241020304")},
        {"128-bit ASCII key", false, false, "ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
        {"128-bit hex key", false, false, "FF0102030405060708090a0b0c",
         QByteArray::fromHex("ff0102030405060708090a0b0c")},
        {"ASCII key of hex digits stays ASCII", false, true, "00000", "00000"},
        {"Cyrillic key in its 1251 bytes", false, true, "ключи", QByteArray::fromHex("eaebfef7e8")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one record and none clears a flag, so they count on a newly set flag
        // switching off the other choice of its group.
        record.setFlag(c.noEncryption ? Field::NoEncr : Field::WEP, true);
        record.setFlag(c.bit64 ? Field::bit64 : Field::bit128, true);
        record.setText(Field::WiFiKey, c.key);
        const auto bytes = validate();
        // Fatal, because the optional is dereferenced next.
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, c.bytes);
    }
}

// Every text the write sends as it stands, with every character that could end its command or
// has no place in it: refused with the caption the window shows the field under, before anything
// is corrected, wherever the character stands.
TEST_F(Validation, SentTextsRefuseCommandEndAndControlCharactersByCaption) {
    // One text field that goes into a command, with the caption its refusal must begin with.
    struct Sent {
        Field field;
        const char *caption;
        QString valid; // a valid value of the field; the character goes in at each position
    };
    // The key, like the password, is one character short, so the inserted character brings it to
    // the right length of five. A check of the length alone would then accept it.
    const Sent fields[] = {
        {Field::ip, "IP сервера", "10.0.0.1"},
        {Field::port, "Порт сервера", "2224"},
        {Field::edPassword, "Пароль сервера", "ABCD123"}, // one character short: the bad one makes it 8
        {Field::WiFiName, "Имя сети (SSID)", "Depot"},
        {Field::WiFiKey, "Ключ сети", "abcd"},
        {Field::DevIP, "IP устройства", "192.168.0.2"},
        {Field::Netmask, "Маска подсети", "255.255.255.0"},
        {Field::DefGW, "Шлюз", "192.168.0.1"},
    };
    // The dollar sign ends a command and has a refusal text of its own; the others share the one
    // for control characters. 0x7F and 0x85 lie above the range below 0x20, so a test for that
    // range alone would miss them. The zero is a character like any other here, as a QString
    // carries its length.
    const QChar hostile[] = {u'$', u'\r', u'\n', u'\t', QChar(0), QChar(0x1B), QChar(0x7F), QChar(0x85)};
    for (const Sent &sent : fields) {
        for (const QChar c : hostile) {
            // The bound is inclusive so that the place behind the last character is tried too:
            // "Depot" gives six positions.
            for (qsizetype at = 0; at <= sent.valid.size(); ++at) {
                QString value = sent.valid;
                value.insert(at, c);
                SCOPED_TRACE(testing::Message() << sent.caption << " with U+" << std::hex << c.unicode()
                                                << " at " << std::dec << at);
                ConfigRecord fresh;
                UnitRig::makeWritable(fresh);
                fresh.setText(Field::port, "2224");
                fresh.setFlag(Field::RadioButton6, true); // fixed addresses: all three are sent
                fresh.setFlag(Field::WEP, true);
                fresh.setFlag(Field::bit64, true);
                // A key of the right length, so that the rows about other fields are not refused
                // over the key.
                fresh.setText(Field::WiFiKey, "abcde");
                fresh.setText(Field::AnalogTime, "5"); // would be corrected
                // Set last, as it has to replace the valid port or key given above when the row is
                // about one of those.
                fresh.setText(sent.field, value);
                CommandInfo info;
                EXPECT_FALSE(ValidateForWrite(fresh, info));
                const QString caption = QString::fromUtf8(sent.caption);
                EXPECT_EQ(info.text(),
                          caption + (c == u'$' ? QStringLiteral(": недопустимый символ \"$\"")
                                               : QStringLiteral(": недопустимый управляющий символ")));
                EXPECT_TRUE(info.isRed());
                EXPECT_EQ(fresh.text(Field::AnalogTime), "5");
                // The refused text stays in the record unaltered, with the bad character still in
                // it.
                EXPECT_EQ(fresh.text(sent.field), value);
            }
        }
    }
}

TEST_F(Validation, AKeyThatIsNotSentMayHoldAnything) {
    // Without encryption the key goes into no command, so neither its "$" nor its control
    // characters nor its length matter.
    record.setFlag(Field::NoEncr, true);
    record.setText(Field::WiFiKey, "a$b\r\n");
    EXPECT_TRUE(validate());
}

TEST_F(Validation, CorrectionsBringNumbersIntoRange) {
    struct Case {
        Field field;
        const char *typed;
        const char *corrected;
    };
    // A number outside its range moves to the nearer limit: AnalogTime lies in 10 to 3600, Ain1
    // and Ain2 in 3 to 1023, the counters in 0 to 65535. Edit2 has a gap: 0 is kept, but anything
    // else below 30, even -5, becomes 30. OnTime1 starts at 1, whereas OnTime2 and OnTime3 may be
    // 0. A number within its range is not rewritten, so "+7" keeps its sign.
    const Case cases[] = {
        {Field::AnalogTime, "5", "10"},
        {Field::AnalogTime, "10", "10"},
        {Field::AnalogTime, "3601", "3600"},
        {Field::Ain1, "2000", "1023"},
        {Field::Ain1, "1", "3"},
        {Field::Ain1, "3", "3"},
        {Field::Ain2, "1024", "1023"},
        {Field::Ain2, "-7", "3"},
        {Field::Edit1, "0", "1"},
        {Field::Edit1, "601", "600"},
        {Field::Edit1, "600", "600"},
        {Field::Edit2, "0", "0"},
        {Field::Edit2, "10", "30"},
        {Field::Edit2, "-5", "30"},
        {Field::Edit2, "30", "30"},
        {Field::Edit2, "700", "600"},
        {Field::OnTime1, "-1", "1"},
        {Field::OnTime1, "181", "180"},
        {Field::OnTime2, "-1", "0"},
        {Field::OnTime2, "181", "180"},
        {Field::OnTime3, "-4", "0"},
        {Field::OnTime3, "180", "180"},
        {Field::Point1Rad, "9", "10"},
        {Field::Point3Rad, "10", "10"},
        {Field::edPoint2OnTime, "90", "60"},
        {Field::edPoint2OnTime, "60", "60"},
        {Field::edPoint3OnTime, "-5", "0"},
        {Field::Usr1, "61", "60"},
        {Field::Usr2, "0", "1"},
        {Field::Usr2, "+7", "+7"},
        {Field::CounterTime, "70000", "65535"},
        {Field::CounterTime, "-1", "0"},
        {Field::CounterTime34, "65536", "65535"},
        {Field::CounterTime34, "65535", "65535"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(fieldName(c.field).toStdString() + " " + c.typed);
        ConfigRecord fresh;
        UnitRig::makeWritable(fresh);
        fresh.setText(c.field, c.typed);
        CommandInfo info;
        ASSERT_TRUE(ValidateForWrite(fresh, info));
        EXPECT_EQ(fresh.text(c.field), c.corrected);
        EXPECT_EQ(info.text(), "") << "corrections are silent";
    }
}

TEST_F(Validation, EmptyCoordinatesBecomeZero) {
    // Two empty parts of different points are filled, while the third field already holds a number
    // and must stay as typed.
    record.setText(Field::Point3Lonmm, "");
    record.setText(Field::Point2Latd, "");
    record.setText(Field::Point1Latmm, "5");
    ASSERT_TRUE(validate());
    EXPECT_EQ(record.text(Field::Point3Lonmm), "0");
    EXPECT_EQ(record.text(Field::Point2Latd), "0");
    EXPECT_EQ(record.text(Field::Point1Latmm), "5") << "the fraction is extended when the point is built";
}

TEST_F(Validation, RefusesAControlPointOffTheGlobe) {
    struct Case {
        Field field;
        const char *typed;
        QString text;
    };
    // Coordinates are refused where other numbers are corrected: 91 degrees of latitude does not
    // become 90. Degrees, minutes and fraction are each checked, with 60 minutes already too many
    // and a fraction of six digits too long. The text names the point and whether it is latitude
    // or longitude, but not which of the three parts was wrong.
    const Case cases[] = {
        {Field::Point1Latd, "91", "Неверная широта контрольной точки 1"},
        {Field::Point2Lond, "181", "Неверная долгота контрольной точки 2"},
        {Field::Point3Lonm, "60", "Неверная долгота контрольной точки 3"},
        {Field::Point1Latm, "-1", "Неверная широта контрольной точки 1"},
        {Field::Point2Latmm, "123456", "Неверная широта контрольной точки 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(fieldName(c.field).toStdString() + " " + c.typed);
        ConfigRecord fresh;
        UnitRig::makeWritable(fresh);
        fresh.setText(c.field, c.typed);
        CommandInfo info;
        EXPECT_FALSE(ValidateForWrite(fresh, info));
        EXPECT_EQ(info.text(), c.text);
        EXPECT_TRUE(info.isRed());
    }
}

TEST_F(Validation, ANumberFieldThatIsNoNumberStopsTheWriteBeforeTheLinkOpens) {
    // Rows 1 to 4 are applied before the empty Edit1 is met.
    record.setText(Field::AnalogTime, "5");
    // Above the limit of 1023, to show that the upper limit of Ain1 is applied before Edit1 is
    // read.
    record.setText(Field::Ain1, "2000");
    record.setText(Field::Edit1, "");
    try {
        validate();
        // Reached only if nothing was thrown. FAIL leaves the test at once, since the checks below
        // would mean nothing then.
        FAIL() << "no conversion error";
    } catch (const ConversionError &error) {
        EXPECT_EQ(error.message(), "'' is not a valid integer value");
        EXPECT_EQ(error.field(), Field::Edit1) << "the window names the field";
    }
    // The exception does not undo anything: corrections made before it stay in the record, so a
    // caller that catches it holds a partly corrected one.
    EXPECT_EQ(record.text(Field::AnalogTime), "10");
    EXPECT_EQ(record.text(Field::Ain1), "1023");

    // Every field the write reads as a number is read here, enabled or not, and named.
    for (const Field field :
         {Field::Edit2, Field::OnTime3, Field::Point2Rad, Field::edPoint1OnTime, Field::Usr2,
          Field::CounterTime, Field::CounterTime34, Field::Point2Lonmm, Field::Point3Latd}) {
        SCOPED_TRACE(fieldName(field).toStdString());
        ConfigRecord fresh;
        UnitRig::makeWritable(fresh);
        // Begins with a digit on purpose: a conversion that stops at the first bad character would
        // read it as 1 and let it pass.
        fresh.setText(field, "1x");
        CommandInfo info;
        try {
            ValidateForWrite(fresh, info);
            // Unlike FAIL this does not return, so the remaining fields are still tried.
            ADD_FAILURE() << "no conversion error";
        } catch (const ConversionError &error) {
            EXPECT_EQ(error.field(), field);
        }
    }
}

// A non-number stops the corrections at its turn: a field's lower and upper limits each have their
// own turn, so one limit of a field may have been applied and the other not yet.
TEST_F(Validation, TheCorrectionsBeforeANonNumberStayAndTheLaterOnesAreNotMade) {
    // The field named broken gets a non-number; the list gives the other fields, with the value
    // set and the value expected once the exception has come.
    struct Case {
        const char *name;
        Field broken;
        std::vector<std::tuple<Field, const char *, const char *>> fields; // set, then expected
    };
    // In the first row Ain2 drops from 5000 to 1023 while Ain1 keeps its 1, as the lower limit of
    // 3 is due only after Edit1. In the second Ain1 does become 3, because that turn comes before
    // Usr1; the on-time 99 becomes 60, but -4 is not yet raised to 0. In the third Usr1 keeps its
    // 0, since Usr2 is read before the lower limit of Usr1 has its turn. Moving any of these steps
    // in the validation changes what a failed write leaves in the window.
    const Case cases[] = {
        {"Ain's upper limit comes before Edit1, its lower one after",
         Field::Edit1,
         {{Field::Ain1, "1", "1"}, {Field::Ain2, "5000", "1023"}, {Field::AnalogTime, "1", "10"}}},
        {"an on-time's upper limit comes before Usr1, its lower one after",
         Field::Usr1,
         {{Field::edPoint1OnTime, "-4", "-4"}, {Field::edPoint2OnTime, "99", "60"}, {Field::Ain1, "1", "3"}}},
        {"Usr2's upper limit comes before Usr1's lower one", Field::Usr2, {{Field::Usr1, "0", "0"}}},
        {"the counters come last",
         Field::CounterTime34,
         {{Field::CounterTime, "70000", "65535"}, {Field::edPoint3OnTime, "-1", "0"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRecord fresh;
        UnitRig::makeWritable(fresh);
        fresh.setText(Field::port, "2224");
        for (const auto &[field, value, expected] : c.fields)
            fresh.setText(field, value);
        fresh.setText(c.broken, "x");
        CommandInfo info;
        // Only the type is checked here; the fields afterwards show how far the corrections got.
        EXPECT_THROW(ValidateForWrite(fresh, info), ConversionError);
        for (const auto &[field, value, expected] : c.fields)
            EXPECT_EQ(fresh.text(field), expected) << fieldName(field).toStdString();
    }
}

} // namespace

namespace {

// A text that would change another command is refused even when the unit holds it and nobody
// touched it: held as read, it would still end its command early or reach the unit raw.
TEST_F(Validation, HeldTextsThatWouldChangeACommandAreStillRefused) {
    // The port literal is written in two pieces because \x takes in every hex digit that follows:
    // joined to the 4 it would give the single character 0x14. The expected refusals are built
    // from the field's own caption, so a renamed caption needs no change here.
    const struct {
        Field field;
        QString text;
        QString refusal;
    } cases[] = {
        {Field::ip, "10.0.0.1$GDHCP", ValidationTexts::commandEnd(fieldInfo(Field::ip).caption)},
        {Field::port,
         QString("22\x01"
                 "4"),
         ValidationTexts::controlCharacter(fieldInfo(Field::port).caption)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        SetUp();
        {
            // While this object lives, texts set in the record count as read from the unit. The
            // inner block ends it before the validation, as at the end of a real read.
            ConfigRecord::FromUnit landing(record);
            record.setText(c.field, c.text);
        }
        // Makes sure of the premise: if the text were not held, the row would only repeat the
        // check of a text typed by hand.
        ASSERT_TRUE(record.heldAsRead(c.field));
        EXPECT_FALSE(validate());
        EXPECT_EQ(status.text(), c.refusal);
        // Back to the default, as the next row uses the same record and would otherwise be refused
        // over this field instead of its own.
        record.setText(c.field, fieldInfo(c.field).defaultText);
    }
}

// A control point held as read is neither corrected nor filled: its radius below 10 and its
// on-time above an hour stay; once a field of it changes it is corrected as any other.
TEST_F(Validation, AHeldPointIsNotCorrectedAChangedOneIs) {
    const QByteArray held = QByteArray::fromHex("ffffffff"
                                                "00000000"
                                                "00000000"
                                                "05000000"
                                                "100e0000");
    {
        // Everything up to the end of this block counts as read from the unit, the radius and
        // on-time outside their limits included.
        ConfigRecord::FromUnit landing(record);
        record.setText(Field::Point1Rad, "5");
        record.setText(Field::edPoint1OnTime, "90");
        // Writes the other fields of the point back with the values they have, so that the whole
        // point counts as read from the unit and not just the two fields set above.
        for (const Field f :
             {Field::Point1Latd, Field::Point1Latm, Field::Point1Latmm, Field::Point1Lond, Field::Point1Lonm,
              Field::Point1Lonmm, Field::Point1NS, Field::Point1EW, Field::Point1InGPRS, Field::Point1OutGPRS,
              Field::Point1InOut, Field::Point1OutOut})
            record.setText(f, record.text(f)), record.setFlag(f, record.flag(f));
        // Stored after the fields are set, since the bytes stand for the point as a whole: once
        // the landing is over, a change to one field drops them.
        record.keepHeldPoint(1, held);
    }
    ASSERT_EQ(record.heldPoint(1), held);
    ASSERT_TRUE(validate());
    // The validation succeeds and still leaves all three alone: a radius of 5, an on-time of 90
    // and an empty latitude, each of which it would correct or fill in a point that is not held.
    EXPECT_EQ(record.text(Field::Point1Rad), "5");
    EXPECT_EQ(record.text(Field::edPoint1OnTime), "90");
    EXPECT_EQ(record.text(Field::Point1Latd), "");

    // One change is enough to release the point, even in a field that has nothing to do with the
    // radius or the on-time.
    record.setText(Field::Point1Lonm, "7");
    EXPECT_TRUE(record.heldPoint(1).isEmpty());
    ASSERT_TRUE(validate());
    // The same record now gets the usual treatment: 5 rises to 10, 90 falls to 60 and the empty
    // degrees become 0.
    EXPECT_EQ(record.text(Field::Point1Rad), "10");
    EXPECT_EQ(record.text(Field::edPoint1OnTime), "60");
    EXPECT_EQ(record.text(Field::Point1Latd), "0");
}

} // namespace
