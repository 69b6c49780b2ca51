/*
 * Checks how the four records of a parameter block are written from a ConfigRecord and read back
 * into one. Tables of settings go through applySettings(), then encode() or decode() picks the
 * function for a record number, and the tests compare bytes at fixed offsets or field values.
 * Encoding is not read-only: it also puts the values the unit will hold back into the record, and
 * the order of steps in several tests depends on that. The last tests cover the coordinate limits
 * and the whole-number parsing that the text fields go through.
 */
#include "protocol/parameter_block.h"
#include "record/conversion_error.h"
#include "tests/protocol/test_parameter_block_fixture.h"

#include <gtest/gtest.h>

namespace {

using F = Field;

// The record is passed as non-const because encoding writes normalised values back into it. Only
// record 1 reports through status, for addresses it cannot read; record 3 reports through its own
// error text. A refused record 3 comes back with empty bytes, so the callers' size checks stop
// there.
QByteArray encode(ConfigRecord &record, int r, CommandInfo &status) {
    switch (r) {
    case 0:
        return EncodeRecord0(record);
    case 1:
        return EncodeRecord1(record, status);
    case 2:
        return EncodeRecord2(record);
    default: {
        const Record3Bytes points = EncodeRecord3(record);
        EXPECT_EQ(points.error, "");
        return points.bytes;
    }
    }
}

// No length is handed on, so bytes must already be the full RecordSize for r; both callers assert
// that first. Any r other than 0, 1 or 2 is treated as record 3.
void decode(ConfigRecord &record, int r, const QByteArray &bytes) {
    switch (r) {
    case 0:
        return DecodeRecord0(record, data(bytes));
    case 1:
        return DecodeRecord1(record, data(bytes));
    case 2:
        return DecodeRecord2(record, data(bytes));
    default:
        return DecodeRecord3(record, data(bytes));
    }
}

// ---- Round trips: a record encoded and decoded into a fresh one gives back every carried field ----

struct RoundTrip {
    const char *name;
    // Send times are stored in UTC and shown in local time, so encoding and decoding must use the
    // same offset to agree.
    int utcOffsetMinutes;
    std::vector<Setting> settings;
};

// A case shows as its name in test listings, not as a dump of its bytes.
void PrintTo(const RoundTrip &c, std::ostream *os) {
    *os << c.name;
}

// Works on its own copy of the first list, so shared tables such as pointsA stay as they are. The
// additions come last and thus win over an earlier setting of the same field.
std::vector<Setting> with(std::vector<Setting> settings, const std::vector<Setting> &more) {
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

// The keys cover the ways a key can be stored: 5 or 13 characters, and ten hex digits that are
// kept as text. The 35-character name is the longest that is sent uncut.
const RoundTrip roundTrips[] = {
    {"PeriodicSendingWithDefaults", 180, with(zeroPoints(), {{F::edPassword, "12345678"}})},
    {"EverythingOffItsDefault", 330, with(everythingChanged, pointsA)},
    {"FiveCharacterKeyAndTimedSending", -600,
     with(pointsA, {{F::cbSendMethod, "1"},
                    {F::SendTime1, "00:00"},
                    {F::SendTime2, "09:59"},
                    {F::SendTime3, "10:00"},
                    {F::OnTime1, "3"},
                    {F::WEP, "1"},
                    {F::WiFiKey, "k3y!x"},
                    {F::edPassword, "pass"},
                    {F::CheckBox1, "1"},
                    {F::TempBox2, "1"},
                    {F::AnalogWrite2, "1"},
                    {F::Usr2, "1"}})},
    {"ThirteenCharacterKey", 0,
     with(zeroPoints(),
          {{F::WEP, "1"}, {F::bit128, "1"}, {F::WiFiKey, "thirteenchars"}, {F::TempBox1, "1"}})},
    {"TenHexDigitKeyGoesAsTyped", 60, with(zeroPoints(), {{F::WEP, "1"}, {F::WiFiKey, "0a1b2c3d4e"}})},
    {"LongestNetworkName", 0, with(zeroPoints(), {{F::WiFiName, QString(35, 'n')}})},
};

class RecordRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RecordRoundTrip, GivesBackEveryCarriedField) {
    const RoundTrip &c = GetParam();
    ConfigRecord written;
    written.setUtcOffsetMinutes(c.utcOffsetMinutes);
    // The unit number and the hardware address are not settings, but record 1 carries both, so
    // they are set separately.
    written.showUnitNumber(12345);
    written.ShowDeviceMac(12345);
    applySettings(written, c.settings);
    ConfigRecord read;
    // Only the zone is given to the fresh record; whatever else it shows at the end must have come
    // out of the bytes.
    read.setUtcOffsetMinutes(c.utcOffsetMinutes);

    CommandInfo status;
    // All four records are decoded into the same object, so a decoder that disturbs fields of an
    // earlier record is noticed as well.
    for (int r = 0; r < ParameterBlock::RecordCount; ++r) {
        const QByteArray bytes = encode(written, r, status);
        ASSERT_EQ(bytes.size(), ParameterBlock::RecordSize[r]) << "record " << r;
        decode(read, r, bytes);
    }
    EXPECT_EQ(status.text(), "") << "no address message expected";
    // Compared after encoding, when the written record already holds the normalised values. The
    // password "pass", for example, has by then become eight characters with trailing spaces, and
    // that is what comes back.
    for (Field field : carriedFields(written))
        EXPECT_EQ(valueOf(read, field), valueOf(written, field)) << qPrintable(fieldName(field));
}

INSTANTIATE_TEST_SUITE_P(Table, RecordRoundTrip, ::testing::ValuesIn(roundTrips),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Encoding: the bytes that matter, from small fixtures ----

struct EncodeCase {
    const char *name;
    std::vector<Setting> settings;
    int utcOffsetMinutes;
    int record;
    int at;
    const char *hex; // expected bytes at `at`
};

void PrintTo(const EncodeCase &c, std::ostream *os) {
    *os << c.name;
}

// Times are stored minute first, in UTC, wrapped to one day: 02:59 at +180 minutes is 23:59, so 3b
// 17, and 10:00 at +43 hours is -33 hours, which wraps to 15:00, so 00 0f. Numbers are cut, not
// clamped: 70000 is 0x11170 and leaves 0x1170. An on-time of 180 minutes becomes 10800 seconds,
// 0x2a30. A coordinate packs degrees, minutes and a five-digit fraction in decimal: 55, 45, 00123
// is 554500123. South and west set the top bit.
const EncodeCase encodeCases[] = {
    {"NonNumberTakesItsDefault",
     {{F::Edit1, "abc"}, {F::AnalogTime, ""}, {F::CounterTime, "1 "}},
     0,
     0,
     0,
     "0100 0000 0a00 100e"},
    {"NumberKeepsItsLowBits", {{F::CounterTime, "70000"}}, 0, 0, 6, "7011"},
    {"Record0Flags", {{F::WriteMethod, "0"}}, 0, 0, 10, "1c"},
    {"Record0FlagsAllOn", {{F::WriteMethod, "1"}, {F::StaticBox, "1"}, {F::WideWrite, "1"}}, 0, 0, 10, "00"},
    {"SendingPeriodDefault", {{F::Edit2, "x"}}, 0, 1, 0, "3c000000"},
    {"SendTimeWholeHourZone", {{F::cbSendMethod, "1"}, {F::SendTime1, "02:59"}}, 180, 1, 106, "3b17"},
    {"SendTimeBeforeMidnightUtc", {{F::cbSendMethod, "1"}, {F::SendTime1, "01:30"}}, 180, 1, 106, "1e16"},
    {"SendTimeHalfHourZone", {{F::cbSendMethod, "2"}, {F::SendTime2, "05:00"}}, 330, 1, 108, "1e17"},
    {"SendTimeWestOfUtc", {{F::cbSendMethod, "1"}, {F::SendTime3, "20:00"}}, -600, 1, 110, "0006"},
    {"SendTimeOffsetOverADay", {{F::cbSendMethod, "1"}, {F::SendTime1, "10:00"}}, 43 * 60, 1, 106, "000f"},
    {"PeriodicSendingZeroesTimesInUtc",
     {{F::SendTime1, "12:00"}, {F::OnTime1, "9"}},
     180,
     1,
     105,
     "00 0015 0015 0015 3c000000 3c000000 3c000000"},
    {"OnTimeInSeconds",
     {{F::cbSendMethod, "1"}, {F::OnTime2, "180"}, {F::OnTime3, "z"}},
     0,
     1,
     116,
     "302a0000 3c000000"},
    {"ServerAddressAndPort", {{F::ip, "192.168.1.300"}, {F::port, "8080"}}, 0, 1, 13, "c0a8012c 00 901f0000"},
    {"ServerAddressScannedLikeScanf", {{F::ip, " +10.-1. 2.3xyz"}}, 0, 1, 13, "0aff0203"},
    {"StaticAddresses",
     {{F::RadioButton6, "1"}, {F::DevIP, "300.1.2.3"}, {F::Netmask, "255.255.255.0"}, {F::DefGW, "1.2.3.4"}},
     0,
     1,
     35,
     "00 2c010203 00 ffffff00 00 01020304"},
    {"AutoIpLeavesAddressesZero", {{F::DevIP, "1.2.3.4"}}, 0, 1, 35, "01 00000000 00 00000000 00 00000000"},
    {"UnitNumberWithTerminator", {}, 0, 1, 22, "313233343500 005025fed0aa"},
    {"NoKeyWithoutEncryption", {{F::WiFiKey, "abcde"}}, 0, 1, 51, "00 000000000000000000000000000000"},
    {"FiveCharacterKey",
     {{F::WEP, "1"}, {F::WiFiKey, "abcde"}},
     0,
     1,
     51,
     "01 6162636465 00000000000000000000"},
    {"TwentySixHexDigitsAsThirteenBytes",
     {{F::WEP, "1"}, {F::bit128, "1"}, {F::WiFiKey, "0102030405060708090a0B0c0D"}, {F::WiFiName, "AP"}},
     0,
     1,
     51,
     "02 0102030405060708090a0b0c0d 0000 415000"},
    {"NetworkNameCutTo35", {{F::WiFiName, QString(40, 'x')}}, 0, 1, 100, "7878 00 00"},
    {"AuthenticationAndNetworkType",
     {{F::Sert, "1"}, {F::rgWiFiType, "1"}, {F::cbSendMethod, "2"}},
     0,
     1,
     103,
     "01 01 02"},
    {"InputModesAndFlags",
     {{F::InputBox1, "1"}, {F::TempBox1, "1"}, {F::CheckBox2, "1"}, {F::TempBox3, "1"}, {F::GPRS4, "1"}},
     0,
     2,
     0,
     "3c ff430000 4d ff430000 05 00000000 61 00000000"},
    {"InputOneAnalogMethodAndRecording",
     {{F::AnalogWrite1, "1"}, {F::Ain1, "1023"}, {F::AnalogMethod, "0"}},
     0,
     2,
     0,
     "65 ff070000"},
    {"AnalogWordMasked", {{F::Ain2, "1024"}, {F::Usr2, "64"}}, 0, 2, 5, "6d 00000000"},
    {"PointFlagsAndOnTimes",
     {{F::Point1InGPRS, "1"},
      {F::edPoint1OnTime, "2"},
      {F::Point2InOut, "1"},
      {F::Point2OutOut, "1"},
      {F::edPoint2OnTime, "30"},
      {F::Point3OutGPRS, "1"},
      {F::edPoint3OnTime, "x"}},
     0,
     3,
     0,
     ""},
    {"LatitudeNorthAndFractionFilledUp",
     {{F::Point1Latd, "55"},
      {F::Point1Latm, "45"},
      {F::Point1Latmm, "00123"},
      {F::Point1Lond, "3"},
      {F::Point1Lonm, "0"},
      {F::Point1Lonmm, "05"},
      {F::Point1EW, "w"}},
     0,
     3,
     4,
     "1b000d21 08d7c981"},
    {"HemisphereLowerCaseAndEmpty",
     {{F::Point2NS, "s"}, {F::Point2EW, ""}, {F::Point3NS, ""}, {F::Point3EW, "W"}},
     0,
     3,
     24,
     "00000080 00000000"},
};

class RecordEncoding : public ::testing::TestWithParam<EncodeCase> {};

// An input's analog word holds Ain in its low ten bits and Usr in the six above. That is why Ain2
// of 1024 and Usr2 of 64 both vanish and leave zero.
TEST_P(RecordEncoding, WritesTheUnitsBytes) {
    const EncodeCase &c = GetParam();
    ConfigRecord record;
    record.setUtcOffsetMinutes(c.utcOffsetMinutes);
    record.showUnitNumber(12345);
    record.ShowDeviceMac(12345);
    // Applied first because coordinates that are no numbers cannot be encoded; zeroPoints() alone
    // passes the coordinate check. The row's own settings come after and override it.
    applySettings(record, zeroPoints());
    applySettings(record, c.settings);
    CommandInfo status;
    const QByteArray bytes = encode(record, c.record, status);
    ASSERT_EQ(bytes.size(), ParameterBlock::RecordSize[c.record]);
    // This row has an empty hex text, because its bytes are scattered over three points of 20
    // bytes each, flags at the start and on-time at offset 16. Another row for record 3 at offset
    // 0 would land here too and be measured against these fixed values.
    if (c.record == 3 && c.at == 0) {
        // Flags and on-times of the three points: bits 0, 1, 3, 4 cleared for what is checked.
        EXPECT_EQ(bytes.mid(0, 4).toHex(), "fdffffff");
        // The on-time of 2 minutes is sent as 120 seconds, 0x78.
        EXPECT_EQ(bytes.mid(16, 4).toHex(), "78000000");
        // A checked box clears its bit: f6 has bit 0 cleared for Point2InOut and bit 3 for
        // Point2OutOut.
        EXPECT_EQ(bytes.mid(20, 4).toHex(), "f6ffffff");
        EXPECT_EQ(bytes.mid(36, 4).toHex(), "3c000000"); // no sending box: 60 s whatever it says
        EXPECT_EQ(bytes.mid(40, 4).toHex(), "efffffff");
        EXPECT_EQ(bytes.mid(56, 4).toHex(), "3c000000"); // "x": the default minute
        return;
    }
    // The spaces in the table only group the digits by field.
    const QByteArray expected = QByteArray::fromHex(QByteArray(c.hex).replace(' ', ""));
    EXPECT_EQ(bytes.mid(c.at, expected.size()).toHex(' '), expected.toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(Table, RecordEncoding, ::testing::ValuesIn(encodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The unit stores normalised values, so after encoding the record must show those and not what was
// typed. Each field here is changed by encoding in its own way: padded, reset or filled up.
TEST(RecordEncoding, WritesBackWhatTheUnitWillHold) {
    ConfigRecord record;
    applySettings(record, zeroPoints());
    applySettings(record, {{F::edPassword, "abc"},
                           {F::SendTime2, "07:45"},
                           {F::OnTime3, "50"},
                           {F::Point1Latmm, "5"},
                           {F::Point3Lonmm, ""}});
    CommandInfo status;
    const QByteArray record1 = EncodeRecord1(record, status);
    // The explicit length is needed to include the terminating zero: three letters, five spaces
    // and the zero make nine bytes.
    EXPECT_EQ(record1.mid(4, 9), QByteArray("abc     \0", 9));
    EXPECT_EQ(record.text(F::edPassword), "abc     ");
    // No send method was chosen, so sending is periodic; the three send times and on-times are
    // then reset to midnight and one minute.
    EXPECT_EQ(record.time(F::SendTime2), QTime(0, 0));
    EXPECT_EQ(record.text(F::OnTime3), "1");

    const Record3Bytes points = EncodeRecord3(record);
    ASSERT_EQ(points.error, "");
    EXPECT_EQ(record.text(F::Point1Latmm), "50000"); // half a minute, shown and sent
    // The fraction "5" is filled up on the right to 50000, which is 0xC350. Filling on the left
    // would have turned half a minute into 0.00005.
    EXPECT_EQ(points.bytes.mid(4, 4).toHex(), "50c30000");
    // An empty fraction is accepted and becomes zeros, whereas empty degrees are an error.
    EXPECT_EQ(record.text(F::Point3Lonmm), "00000");
}

// The field is six bytes including its terminator, so five characters are the most it can carry; a
// longer number is left out, not cut.
TEST(RecordEncoding, UnitNumberOfSixCharactersStaysZero) {
    ConfigRecord record;
    record.showUnitNumber(123456);
    CommandInfo status;
    EXPECT_EQ(EncodeRecord1(record, status).mid(22, 6), QByteArray(6, '\0'));
}

// Spaces before a number are accepted, as the encoding row with " +10.-1. 2.3xyz" shows, but a
// space before a dot is not, so "1 .2.3.4" fails. A part that is out of range is no error; only
// its low byte is used, as with 300, which is sent as 0x2c.
TEST(RecordEncoding, BadAddressesAreShownInRedAndSentAsZero) {
    struct Case {
        Field field;
        QString text;
        int at;
        QString message;
    } cases[] = {
        {F::DevIP, "1.2.3", 36, "Неверный IP адрес прибора"},
        {F::Netmask, "255.255.255", 41, "Неверная IP маска прибора"},
        {F::DefGW, "", 46, "Неверный адрес шлюза прибора"},
        {F::ip, "a.b.c.d", 13, "Неверный IP адрес сервера"},
        {F::ip, "1..2.3", 13, "Неверный IP адрес сервера"},
        {F::ip, "1 .2.3.4", 13, "Неверный IP адрес сервера"},
    };
    for (const Case &c : cases) {
        ConfigRecord record;
        // The static address mode is needed, since automatic addressing leaves the device address,
        // mask and gateway out. The other addresses are valid, so the message can only come from
        // the field under test.
        applySettings(record, {{F::RadioButton6, "1"},
                               {F::DevIP, "9.9.9.9"},
                               {F::Netmask, "9.9.9.9"},
                               {F::DefGW, "9.9.9.9"},
                               {F::ip, "9.9.9.9"}});
        record.setText(c.field, c.text);
        // A new status for each row, so a message from the row before cannot pass for this one.
        CommandInfo status;
        const QByteArray bytes = EncodeRecord1(record, status);
        EXPECT_EQ(bytes.mid(c.at, 4), QByteArray(4, '\0')) << qPrintable(c.text);
        EXPECT_EQ(status.text(), c.message);
        EXPECT_TRUE(status.isRed());
    }
}

// ---- Decoding edge cases ----

struct DecodeCase {
    const char *name;
    int record;
    std::vector<std::pair<int, QByteArray>> patches; // hex bytes at offsets of an all-zero record
    int utcOffsetMinutes;
    // Gives fields a value beforehand, to tell a decoder that resets a field from one that leaves
    // it alone. With automatic addressing, for instance, the old address text must survive.
    std::vector<Setting> before; // the window before the read
    std::vector<Setting> expected;
};

void PrintTo(const DecodeCase &c, std::ostream *os) {
    *os << c.name;
}

// Stored flags are inverted in record 0: 1c sets bits 2 to 4 and turns the three options off. An
// on-time is divided by 60, so 59 seconds show as 0, and 10801 seconds, just over 180 minutes,
// fall back to 1. A stored hour of 24 or minute of 60 shows as midnight with no zone shift. Erased
// flash gives 0x7fffffff without the sign bit, which is 2147483647 and so 214 degrees, 74 minutes
// and 83647.
const DecodeCase decodeCases[] = {
    {"Record0Flags",
     0,
     {{0, "0a00"}, {10, "1c"}},
     0,
     {},
     {{F::Edit1, "10"}, {F::WriteMethod, "0"}, {F::StaticBox, "0"}, {F::WideWrite, "0"}}},
    {"Record0FlagsClear",
     0,
     {{10, "e3"}},
     0,
     {},
     {{F::WriteMethod, "1"}, {F::StaticBox, "1"}, {F::WideWrite, "1"}}},
    {"SendMethodAboveTwo", 1, {{105, "05"}}, 0, {{F::cbSendMethod, "2"}}, {{F::cbSendMethod, "0"}}},
    {"StoredHour24ShowsMidnight",
     1,
     {{105, "01"}, {106, "0018 3c05 3b17"}},
     180,
     {},
     {{F::SendTime1, "00:00"}, {F::SendTime2, "00:00"}, {F::SendTime3, "02:59"}}},
    {"HalfHourZoneAndWestOfUtc",
     1,
     {{106, "1e17 0006"}},
     330,
     {},
     {{F::SendTime1, "05:00"}, {F::SendTime2, "11:30"}}},
    {"NegativeOffset", 1, {{106, "0001"}}, -600, {}, {{F::SendTime1, "15:00"}}},
    {"OnTimes",
     1,
     {{112, "302a0000 312a0000 3b000000"}},
     0,
     {},
     {{F::OnTime1, "180"}, {F::OnTime2, "1"}, {F::OnTime3, "0"}}},
    {"PasswordUpToItsTerminator", 1, {{4, "61622063"}}, 0, {}, {{F::edPassword, "ab c"}}},
    {"PasswordNeverPastEightBytes",
     1,
     {{4, "3132333435363738"}, {12, "39"}},
     0,
     {},
     {{F::edPassword, "12345678"}}},
    {"AutoIpKeepsAddressTexts",
     1,
     {{35, "01"}, {36, "01020304"}},
     0,
     {{F::RadioButton6, "1"}, {F::DevIP, "5.6.7.8"}},
     {{F::AutoIP, "1"}, {F::DevIP, "5.6.7.8"}}},
    {"StaticAddresses",
     1,
     {{13, "c0a80001"}, {18, "b0080000"}, {36, "0a000002 00 ffff0000 00 0a0000fe"}},
     0,
     {},
     {{F::AutoIP, "0"},
      {F::RadioButton6, "1"},
      {F::ip, "192.168.0.1"},
      {F::port, "2224"},
      {F::DevIP, "10.0.0.2"},
      {F::Netmask, "255.255.0.0"},
      {F::DefGW, "10.0.0.254"}}},
    {"UnknownEncryptionEmptiesTheKey",
     1,
     {{51, "07"}, {52, "6162636465"}},
     0,
     {{F::WEP, "1"}, {F::WiFiKey, "old"}},
     {{F::NoEncr, "1"}, {F::WiFiKey, ""}}},
    {"KeyReadUpToItsFirstZeroByte",
     1,
     {{51, "02"}, {52, "414243444546474849505152535455"}, {67, "6e6574"}},
     0,
     {},
     {{F::bit128, "1"}, {F::WEP, "1"}, {F::WiFiKey, "ABCDEFGHIPQRSTU"}, {F::WiFiName, "net"}}},
    // A typed 64-bit key with a space in it is shown as typed, not as hexadecimal digits.
    {"KeyWithASpaceAsTyped",
     1,
     {{51, "01"}, {52, "6162206465"}},
     0,
     {},
     {{F::bit64, "1"}, {F::WiFiKey, "ab de"}}},
    // A hex key's bytes may hold zeros: the key is its 13 (or 5) bytes, not the text up to a zero.
    {"HexKeyWithZeroBytesComesBackWhole",
     1,
     {{51, "02"}, {52, "0011aabbccddeeff0011223344"}},
     0,
     {},
     {{F::bit128, "1"}, {F::WiFiKey, "0011AABBCCDDEEFF0011223344"}}},
    {"SixtyFourBitKeyIsItsFiveBytes",
     1,
     {{51, "01"}, {52, "41420043447a7a"}},
     0,
     {},
     {{F::bit64, "1"}, {F::WiFiKey, "4142004344"}}},
    {"SixtyFourBitKeyOfFiveLetters", 1, {{51, "01"}, {52, "6b33792178"}}, 0, {}, {{F::WiFiKey, "k3y!x"}}},
    {"SixtyFourBitKeyTypedAsTenHexDigits",
     1,
     {{51, "01"}, {52, QByteArray("0a1B2c3D4e").toHex()}},
     0,
     {},
     {{F::WiFiKey, "0a1B2c3D4e"}}},
    {"ThirteenUnprintableKeyBytesShownAsHex",
     1,
     {{51, "02"}, {52, "0102030405060708090a0b0c7e"}},
     0,
     {},
     {{F::WiFiKey, "0102030405060708090A0B0C7E"}}},
    {"NetworkNameAtMostItsWidth",
     1,
     {{67, QByteArray(35, 'A').toHex() + "42"}, {103, "01"}},
     0,
     {},
     {{F::WiFiName, QString(35, 'A') + "B"}, {F::Sert, "1"}}},
    {"InputModeBitsPerInput",
     2,
     {{0, "20"}, {5, "40"}, {10, "60"}, {15, "00"}},
     0,
     {},
     {{F::TempBox1, "1"}, {F::CheckBox2, "1"}, {F::RadioButton3, "1"}, {F::TempBox4, "1"}}},
    {"InputFlagsAndAnalogWord",
     2,
     {{0, "7d 0f100000"}, {5, "61 ff530000"}},
     0,
     {},
     {{F::InputBox1, "0"},
      {F::GPRS1, "0"},
      {F::AnalogWrite1, "0"},
      {F::AnalogMethod, "1"},
      {F::Ain1, "15"},
      {F::Usr1, "4"},
      {F::InputBox2, "0"},
      {F::GPRS2, "1"},
      {F::AnalogWrite2, "1"},
      {F::Ain2, "1023"},
      // Recorded as digital, and still the averaging period the unit holds.
      {F::Usr2, "20"}}},
    {"CounterInputDropsWiFiSending", 2, {{0, "40"}}, 0, {}, {{F::GPRS1, "0"}, {F::CheckBox1, "1"}}},
    {"Hemispheres",
     3,
     {{4, "1b000d21"}, {8, "08d7c981"}},
     0,
     {},
     {{F::Point1NS, "N"},
      {F::Point1Latd, "55"},
      {F::Point1Latm, "45"},
      {F::Point1Latmm, "00123"},
      {F::Point1EW, "W"},
      {F::Point1Lond, "3"},
      {F::Point1Lonm, "0"},
      {F::Point1Lonmm, "05000"}}},
    // Erased flash, and places off the globe, are shown as the unit holds them: blank fields would
    // be written back as 0 degrees 0 minutes with the point's flags still armed.
    {"ErasedPointAsItDecodes",
     3,
     {{20, QByteArray(20, '\xff').toHex()}},
     0,
     {{F::Point2Latd, "12"}, {F::Point2Lonmm, "5"}, {F::Point2Rad, "70"}, {F::edPoint2OnTime, "7"}},
     {{F::Point2Latd, "214"},
      {F::Point2Latm, "74"},
      {F::Point2Latmm, "83647"},
      {F::Point2NS, "S"},
      {F::Point2Lond, "214"},
      {F::Point2Lonm, "74"},
      {F::Point2Lonmm, "83647"},
      {F::Point2EW, "W"},
      {F::Point2Rad, "4294967295"},
      {F::edPoint2OnTime, "71582788"},
      {F::Point2InGPRS, "0"},
      {F::Point1Latd, "0"}}},
    // 91 degrees north, and 60 minutes east: neither is a place.
    {"LatitudeOffTheGlobeAsItDecodes",
     3,
     {{4, "807f3d36"}, {12, "64000000"}},
     0,
     {},
     {{F::Point1Latd, "91"},
      {F::Point1Latm, "0"},
      {F::Point1Latmm, "00000"},
      {F::Point1Lond, "0"},
      {F::Point1Rad, "100"}}},
    {"MinutesOffTheGlobeAsTheyDecode",
     3,
     {{48, "808d5b00"}},
     0,
     {},
     {{F::Point3Lond, "0"}, {F::Point3Lonm, "60"}, {F::Point3Lonmm, "00000"}, {F::Point3Latd, "0"}}},
    {"NinetyDegreesIsOnTheGlobe",
     3,
     {{4, "00e9a435"}},
     0,
     {},
     {{F::Point1Latd, "90"}, {F::Point1Latm, "0"}, {F::Point1Latmm, "00000"}}},
    {"PointFlagsAndOnTime",
     3,
     {{20, "e4ffffff"}, {36, "b3000000"}},
     0,
     {},
     {{F::Point2InOut, "1"},
      {F::Point2InGPRS, "1"},
      {F::Point2OutOut, "1"},
      {F::Point2OutGPRS, "1"},
      {F::edPoint2OnTime, "2"},
      {F::Point1InGPRS, "0"}}},
};

class RecordDecoding : public ::testing::TestWithParam<DecodeCase> {};

// Starts from zero bytes so that a row names only what matters to it. Only the fields listed as
// expected are checked.
TEST_P(RecordDecoding, ShowsWhatTheUnitHolds) {
    const DecodeCase &c = GetParam();
    QByteArray bytes(ParameterBlock::RecordSize[c.record], '\0');
    // In record 3 a cleared flag bit means a checked box, so plain zeros would turn on every
    // option of the three points.
    if (c.record == 3) // all flags set: nothing checked
        for (int at : {0, 20, 40})
            bytes.replace(at, 4, QByteArray(4, '\xff'));
    for (const auto &[at, hex] : c.patches) {
        const QByteArray patch = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
        // Replaces exactly as many bytes as the patch has, so the record keeps its length.
        bytes.replace(at, patch.size(), patch);
    }
    // A patch running over the end would lengthen the record; this catches a wrong offset in the
    // table before the decoder runs.
    ASSERT_EQ(bytes.size(), ParameterBlock::RecordSize[c.record]);
    ConfigRecord record;
    record.setUtcOffsetMinutes(c.utcOffsetMinutes);
    // Must come before decoding, as these settings stand for what the window showed until the
    // read.
    applySettings(record, c.before);
    decode(record, c.record, bytes);
    // Goes by field value, so a choice shown as several buttons, such as the key type, can be
    // checked from each button's side.
    for (const Setting &s : c.expected)
        EXPECT_EQ(valueOf(record, s.field), s.value) << qPrintable(fieldName(s.field));
}

INSTANTIATE_TEST_SUITE_P(Table, RecordDecoding, ::testing::ValuesIn(decodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Coordinates ----

TEST(Coordinates, OffTheGlobeIsRefusedNeverWrapped) {
    // The limits themselves are allowed: 90 degrees north and 180 degrees east with nothing added.
    // Minutes must stay below 60, so 59.99999 passes. At 90 degrees even a fraction of "1" is too
    // much, since it is filled up to a tenth of a minute. A fraction longer than five digits or
    // with a minus sign is refused as well.
    struct Case {
        std::vector<Setting> settings;
        QString error; // empty: accepted
    } cases[] = {
        {{}, ""},
        {{{F::Point1Latd, "90"}, {F::Point1Lond, "180"}, {F::Point1Latmm, "0"}}, ""},
        {{{F::Point2Latd, "59"}, {F::Point2Latm, "59"}, {F::Point2Latmm, "99999"}}, ""},
        {{{F::Point1Latd, "91"}}, "Неверная широта контрольной точки 1"},
        {{{F::Point2Latd, "90"}, {F::Point2Latm, "1"}}, "Неверная широта контрольной точки 2"},
        {{{F::Point3Latd, "90"}, {F::Point3Latmm, "1"}}, "Неверная широта контрольной точки 3"},
        {{{F::Point3Lond, "181"}}, "Неверная долгота контрольной точки 3"},
        {{{F::Point1Lond, "999"}}, "Неверная долгота контрольной точки 1"},
        {{{F::Point2Lonm, "60"}}, "Неверная долгота контрольной точки 2"},
        {{{F::Point1Latm, "-1"}}, "Неверная широта контрольной точки 1"},
        {{{F::Point1Latmm, "-5"}}, "Неверная широта контрольной точки 1"},
        {{{F::Point1Lonmm, "123456"}}, "Неверная долгота контрольной точки 1"},
    };
    for (const Case &c : cases) {
        ConfigRecord record;
        applySettings(record, zeroPoints());
        applySettings(record, c.settings);
        // Run before encoding, so that it judges the text as typed, while EncodeRecord3 may still
        // fill up the fractions.
        const auto error = validateCoordinates(record);
        // No error comes back as an empty optional, which value_or turns into the empty text the
        // table uses for accepted rows.
        EXPECT_EQ(error.value_or(""), c.error);
        const Record3Bytes points = EncodeRecord3(record);
        EXPECT_EQ(points.error, c.error);
        // A refusal yields no bytes at all, so a caller cannot send a half-filled record.
        EXPECT_EQ(points.bytes.isEmpty(), !c.error.isEmpty());
    }
}

// Text that is no number is told apart from a number out of range: it throws, where a place off
// the globe returns a message.
TEST(Coordinates, TextThatIsNoNumberIsAConversionError) {
    struct Case {
        Field field;
        QString text;
    } cases[] = {{F::Point1Latd, ""}, {F::Point2Lonm, "1a"}, {F::Point3Lonmm, "5x"}, {F::Point3Latmm, " 5"}};
    for (const Case &c : cases) {
        ConfigRecord record;
        applySettings(record, zeroPoints());
        record.setText(c.field, c.text);
        try {
            validateCoordinates(record);
            // Reached only if nothing was thrown, since the exception leaves the try block from
            // the call above.
            ADD_FAILURE() << "accepted " << qPrintable(c.text);
        } catch (const ConversionError &error) {
            // Named as the engineer typed it, before any filling up.
            EXPECT_EQ(error.message(), QString("'%1' is not a valid integer value").arg(c.text));
        }
    }
}

// One table drives three functions that must agree on what a number is: TryStrToInt returns
// nothing for bad text, StrToIntDef returns the given default and StrToInt throws. Overflow counts
// as bad text, so 2147483648 is refused instead of wrapping to a negative value.
TEST(WholeNumbers, SignAndDigitsOnly) {
    struct Case {
        const char *text;
        // Empty marks text that must be refused. The smallest int is written as a subtraction in
        // the table, because 2147483648 on its own does not fit an int.
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"-17", -17},
        {"+42", 42},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x1F", std::nullopt},
        {"$1F", std::nullopt},
        {"1.5", std::nullopt},
        {"+-1", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TryStrToInt(c.text), c.value) << c.text;
        // The default -9 does not occur among the accepted values, so returning it by mistake for
        // a valid number would show.
        EXPECT_EQ(StrToIntDef(c.text, -9), c.value.value_or(-9)) << c.text;
        if (c.value)
            EXPECT_EQ(StrToInt(c.text), *c.value);
        else
            EXPECT_THROW(StrToInt(c.text), ConversionError) << c.text;
    }
    try {
        StrToInt("12a");
    } catch (const ConversionError &error) {
        // The exception offers the complete message through what() and the rejected text alone
        // through text(), so a caller can name the input without cutting it out of the message.
        EXPECT_STREQ(error.what(), "'12a' is not a valid integer value");
        EXPECT_EQ(error.text(), "12a");
    }
}

} // namespace
