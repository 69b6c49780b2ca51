/*
 * Runs ReadSettings against a virtual unit and checks what lands in the record, the status line
 * and the request log. Each test first shapes the unit, through faults, canned replies or stored
 * settings, then reads, then compares. The failure table builds a new rig per row, while the other
 * tables reuse the fixture's unit, so what a row sets there stays until it is overwritten or
 * cleared. Tests that count requests over several reads clear the log between them. Fields are
 * often filled before the read, so that a value left alone can be told from one written.
 */
#include "config/read_settings.h"
#include "config/unit_bytes.h"
#include "protocol/frame_exchange.h"
#include "tests/support/unit_rig.h"

#include <functional>

namespace {

// Builds an input record: one flag byte, then a 32-bit word with the threshold in its low ten bits
// and the averaging above them. For threshold 700 and averaging 5 the word is 700 + 5 * 1024 =
// 5820, or 0x16BC, so flags 0x7F give the bytes 7F BC 16 00 00.
QByteArray inputBytes(std::uint8_t flags, std::uint32_t analogWord = 0) {
    QByteArray bytes(1, static_cast<char>(flags));
    appendLe32(bytes, analogWord);
    return bytes;
}

// Builds a control point record of five 32-bit words, 20 bytes, in the order of the parameters.
// The radius is cast because a braced list in a range-for needs a single element type; the cast
// keeps the bits of a negative radius.
QByteArray pointBytes(std::uint32_t flags, std::uint32_t latitude, std::uint32_t longitude,
                      std::int32_t radius, std::uint32_t onTimeSeconds) {
    QByteArray bytes;
    for (const std::uint32_t word :
         {flags, latitude, longitude, static_cast<std::uint32_t>(radius), onTimeSeconds})
        appendLe32(bytes, word);
    return bytes;
}

class SettingsRead : public UnitFixture {
protected:
    // Folds the outcome to a bool: a link that did not open and a read that failed later both give
    // false, so tests that must tell them apart look at the status text.
    bool read() { return ReadSettings(session) == ReadOutcome::Read; }
};

// One row of the failure table. The setup gets the driver and the unit, so a row can break either
// the link or a reply; text, red and note are the state of the status line after the read.
struct FailureCase {
    const char *name;
    std::function<void(VirtualD2xx &, VirtualUnit &)> setup;
    bool result;
    QString text;
    bool red;
    QString note;
    QList<QByteArray> notSent; // requests that must not have gone out
};

TEST_F(SettingsRead, FailureTable) {
    // Makes a setup that is run later, in the loop, so it captures by value: references to these
    // parameters would dangle by then. The command is held as a pointer, which is fine for string
    // literals.
    const auto fault = [](const char *command, Fault f, int times = -1) {
        return [=](VirtualD2xx &, VirtualUnit &u) { u.setFault(command, f, times); };
    };
    const auto reply = [](const char *command, QByteArray bytes) {
        return [=](VirtualD2xx &, VirtualUnit &u) { u.setReply(command, bytes); };
    };
    // Also the key to the font check in the loop below, so rows must use this constant and not a
    // retyped text.
    const QString notConfigured =
        "Устройство не настроено. Заполните пустые поля и нажмите кнопку \"Установить\"";
    const QString success = "Данные успешно считаны из устройства";
    // Rows with result false stop the read, and notSent names a request that would otherwise have
    // followed. Rows with result true go on to the end: a skipped query goes to the note, and a
    // period of all ones or an EMPTY password changes the main text. The recording period counts
    // as all ones on its low 16 bits alone, hence ffff0000 in wire order.
    const FailureCase cases[] = {
        {"link does not open",
         [](VirtualD2xx &d, VirtualUnit &) { d.failCall("FT_Open", FT_DEVICE_NOT_OPENED); },
         false,
         "Ошибка при открытии порта USB",
         true,
         "",
         {"FL_READ_VERSION$"}},
        {"silent version",
         fault("FL_READ_VERSION$", Fault::NoReply),
         false,
         "Ошибка чтения версии устройства",
         true,
         "",
         {"FL_GET_RATE$"}},
        {"short version",
         fault("FL_READ_VERSION$", Fault::ShortReply),
         false,
         "Ошибка чтения версии устройства",
         true,
         "",
         {"FL_GET_RATE$"}},
        {"version without numbers",
         reply("FL_READ_VERSION$", "ABCDEFGHI"),
         false,
         "Неизвестная версия",
         true,
         "",
         {"FL_GET_RATE$"}},
        {"fatal binary query",
         fault("FL_GET_COUNT_R$", Fault::NoReply),
         false,
         "Ошибка чтения периода записи счётчиков",
         true,
         "",
         {"GSM_GET_PASSWORD$"}},
        {"fatal password query",
         fault("GSM_GET_PASSWORD$", Fault::ShortReply),
         false,
         "Ошибка чтения пароля",
         true,
         "",
         {"FL_GET_NDIST$"}},
        {"fatal key-value query",
         fault("GSERPORT$", Fault::NoReply),
         false,
         "Ошибка чтения SERPORT",
         true,
         "",
         {"GWKEY$"}},
        {"key reply without its type",
         reply("GWKEY$", "WKEY=:abc;"),
         false,
         "Ошибка чтения WKEY",
         true,
         "",
         {"GWFPOINT$"}},
        {"DHCP that is no number",
         reply("GDHCP$", "DHCP=x;"),
         false,
         "Ошибка чтения DHCP",
         true,
         "",
         {"GAUTH$"}},
        {"non-fatal write method",
         fault("FL_GET_NDIST$", Fault::ShortReply),
         true,
         success,
         false,
         "Ошибка чтения способа записи",
         {}},
        {"non-fatal inputs and a point",
         [](VirtualD2xx &, VirtualUnit &u) {
             // Input 4 answers with extra bytes, yet the expected note names only input 3 and
             // point 2: a reply that is too long is no failure here, a missing one is. The skipped
             // items are joined with "; ", inputs before points.
             u.setFault("GSM_GET_SMS,3$", Fault::NoReply);
             u.setFault("GSM_GET_SMS,4$", Fault::ExtraBytes);
             u.setFault("GSM_GET_CPOINT2$", Fault::NoReply);
         },
         true,
         success,
         false,
         "Ошибка чтения способа записи 3; Ошибка чтения второй контрольной точки",
         {}},
        {"recording period all ones",
         reply("FL_GET_RATE$", QByteArray::fromHex("ffff0000")),
         true,
         notConfigured,
         false,
         "",
         {}},
        {"sending period all ones",
         fault("GSM_GET_PERIODSEND$", Fault::AllOnes),
         true,
         notConfigured,
         false,
         "",
         {}},
        {"analog period all ones",
         fault("FL_GET_ADD_R$", Fault::AllOnes),
         true,
         notConfigured,
         false,
         "",
         {}},
        {"counter periods all ones",
         fault("FL_GET_COUNT_R$", Fault::AllOnes),
         true,
         notConfigured,
         false,
         "",
         {}},
        {"password EMPTY", reply("GSM_GET_PASSWORD$", "EMPTYabc"), true, notConfigured, false, "", {}},
        {"EMPTY records are no failure",
         [](VirtualD2xx &, VirtualUnit &u) {
             // EMPTY input and point records leave both the success text and an empty note, unlike
             // an EMPTY password, which makes the unit not configured.
             u.setFault("GSM_GET_SMS", Fault::Empty);
             u.setFault("GSM_GET_CPOINT", Fault::Empty);
         },
         true,
         success,
         false,
         "",
         {}},
        {"not configured and a failed point",
         [](VirtualD2xx &, VirtualUnit &u) {
             // The two findings go to different places and neither hides the other: the all-ones
             // period sets the main text, the silent point sets the note.
             u.setFault("FL_GET_ADD_R$", Fault::AllOnes);
             u.setFault("GSM_GET_CPOINT3$", Fault::NoReply);
         },
         true,
         notConfigured,
         false,
         "Ошибка чтения третьей контрольной точки",
         {}},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row keeps faults, the request log and the status of one row out of
        // the next.
        UnitRig w;
        c.setup(w.driver, w.unit);
        EXPECT_EQ(ReadSettings(w.session) == ReadOutcome::Read, c.result);
        EXPECT_EQ(w.status.text(), c.text);
        EXPECT_EQ(w.status.isRed(), c.red);
        EXPECT_EQ(w.status.note(), c.note);
        // Compares two conditions, so it works both ways: size 12 is required with the
        // not-configured text and forbidden with the others.
        EXPECT_EQ(w.status.fontSize() == 12, c.text == notConfigured);
        EXPECT_FALSE(w.linkOpen()) << "the link is closed on every return";
        // A count of zero shows that the read stopped at the failure, not merely that it reported
        // one at the end.
        for (const QByteArray &request : c.notSent)
            EXPECT_EQ(w.unit.countOf(request), 0) << request.constData();
        EXPECT_TRUE(w.unit.unexpected().isEmpty());
    }
}

// Silence is retried: five attempts at 500 + 100 each make 3000. A reply that arrives but holds no
// version number is final after one request, since asking again is not expected to help.
TEST_F(SettingsRead, ASilentVersionCostsFiveAttemptsAndAnUnknownOneOnlyOne) {
    unit.setFault("FL_READ_VERSION$", Fault::NoReply);
    EXPECT_EQ(elapsed([&] { EXPECT_FALSE(read()); }), 5 * (500 + 100));
    EXPECT_EQ(unit.countOf("FL_READ_VERSION$"), 5);

    unit.clearFaults();
    // Without this the five requests of the first half would still be counted and the last check
    // would see 6 instead of 1.
    unit.clearLog();
    unit.setReply("FL_READ_VERSION$", "WIFI-x.yz");
    EXPECT_FALSE(read());
    EXPECT_EQ(unit.countOf("FL_READ_VERSION$"), 1);
}

// The firmware number is the major part times 100 plus the minor, so "1.02" gives 102. Versions
// 0.99 and 1.01 are read by text queries, 1.02 by frames. The panel drops the leading zero of the
// minor part: "1.01" is shown as "Ver. 1.1".
TEST_F(SettingsRead, VersionChoosesThePath) {
    struct Case {
        QByteArray version;
        int firmware;
        QString panel;
        bool framed;
    };
    for (const Case &c : {Case{"1.01", 101, "Ver. 1.1", false}, Case{"1.02", 102, "Ver. 1.2", true},
                          Case{"0.99", 99, "Ver. 0.99", false}}) {
        SCOPED_TRACE(c.version.constData());
        unit.firmwareVersion = c.version;
        unit.clearLog();
        EXPECT_TRUE(read());
        EXPECT_EQ(record.FirmwareVersion(), c.firmware);
        EXPECT_EQ(record.text(Field::Panel16), c.panel);
        EXPECT_EQ(unit.countOf("FL_GET_RATE$"), c.framed ? 0 : 1);
        // On the framed path the version query is the sole text request; on the text path the
        // count of text requests must equal that of all requests.
        EXPECT_EQ(unit.textRequests().size(), c.framed ? 1 : unit.requests().size());
        EXPECT_EQ(status.text(), "Данные успешно считаны из устройства");
        EXPECT_EQ(status.note(), "") << "a fresh unit's unset records are no failure";
    }
}

// The error of the framed exchange must reach the status line as it is, not replaced by one of the
// per-query texts of the failure table.
TEST_F(SettingsRead, FramedReadFailureKeepsItsOwnText) {
    unit.firmwareVersion = "1.02";
    unit.setFrameFault(1, Fault::ErrorReply, -1, 4);
    EXPECT_FALSE(read());
    EXPECT_EQ(status.text(), "Ошибка CRC");
    EXPECT_TRUE(status.isRed());
    EXPECT_FALSE(linkOpen());
}

// The version is asked as text even for firmware that is otherwise read by frames, and the 77
// typed beforehand must survive. The read still counts as successful and is not red.
TEST_F(SettingsRead, UnReadBoxReadsOnlyTheVersion) {
    unit.firmwareVersion = "1.02";
    record.setFlag(Field::UnReadBox, true);
    record.setText(Field::Edit1, "77");
    EXPECT_TRUE(read());
    EXPECT_EQ(unit.requests(), QList<QByteArray>{"FL_READ_VERSION$"});
    EXPECT_EQ(record.text(Field::Panel16), "Ver. 1.2");
    EXPECT_EQ(record.text(Field::Edit1), "77");
    EXPECT_EQ(status.text(), "Параметры не были считаны");
    EXPECT_FALSE(status.isRed());
    EXPECT_FALSE(linkOpen());
}

// There is no rollback: the recording period is stored before the password query fails, so the
// record is left partly updated.
TEST_F(SettingsRead, ValuesBeforeAFatalFailureStay) {
    unit.settings.rate = 45;
    unit.setFault("GSM_GET_PASSWORD$", Fault::NoReply);
    EXPECT_FALSE(read());
    EXPECT_EQ(record.text(Field::Edit1), "45");
}

TEST_F(SettingsRead, InputRecordsFireTheRulesInTheirOrder) {
    struct Case {
        const char *name;
        std::uint8_t flags;
        bool analogWriteBefore;
        Field selected;
        bool gprs;
        const char *usr;
    };
    // The flags work inverted, a clear bit meaning "on". 0x5F clears bit 5, 0x3F bit 6, 0x7B bit 2
    // (WiFi) and 0x77 bit 3 (record as digital). 0x5B clears bits 2 and 5, and there counter B
    // wins: WiFi ends up off although its bit asks for it.
    const Case cases[] = {
        {"bit 5 clear, bit 6 set: counter B", 0x5F, false, Field::CheckBox1, false, "5"},
        {"bit 6 clear: counter C whatever bit 5", 0x3F, false, Field::TempBox1, false, "5"},
        {"bits 5 and 6 set: ordinary", 0x7F, false, Field::RadioButton1, false, "5"},
        {"WiFi on and counter B: WiFi off", 0x5B, false, Field::CheckBox1, false, "5"},
        {"WiFi on, ordinary input", 0x7B, false, Field::RadioButton1, true, "5"},
        // The click's rule fires, and the period the unit holds lands behind it.
        {"record as digital checks it and keeps the unit's averaging", 0x77, false, Field::RadioButton1,
         false, "5"},
        {"record as digital already checked keeps averaging", 0x77, true, Field::RadioButton1, false, "5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRecord fresh;
        fresh.setFlag(Field::AnalogWrite1, c.analogWriteBefore);
        // Set beforehand so that an expected false proves that the read cleared it.
        fresh.setFlag(Field::GPRS1, true);
        Session s{fresh, link, status, prompts};
        // Threshold 700, averaging 5.
        unit.settings.inputs[0] = inputBytes(c.flags, 700 | (5u << 10));
        ASSERT_TRUE(ReadSettings(s) == ReadOutcome::Read);
        EXPECT_TRUE(fresh.flag(c.selected));
        EXPECT_EQ(fresh.flag(Field::GPRS1), c.gprs);
        EXPECT_EQ(fresh.text(Field::Ain1), "700");
        EXPECT_EQ(fresh.text(Field::Usr1), c.usr);
    }
}

TEST_F(SettingsRead, ControlPointsAndTheFractionsTheyCarry) {
    // Point 1 south and west; point 2 answers EMPTY; point 3 fails. Only point 1's fractions are
    // decoded, so only they are padded: the typed "5" elsewhere stays half a minute.
    unit.settings.points[0] = pointBytes(~0x12u, 0x80000000u | (55 * 10000000u + 45 * 100000u + 7),
                                         0x80000000u | (37 * 10000000u + 12345), 150, 1830);
    unit.setFault("GSM_GET_CPOINT2$", Fault::Empty);
    unit.setFault("GSM_GET_CPOINT3$", Fault::NoReply);
    for (const Field field : {Field::Point2Latmm, Field::Point3Lonmm})
        record.setText(field, "5");
    ASSERT_TRUE(read());
    // The top bit of a coordinate gives south or west; the rest is degrees * 10000000 + minutes *
    // 100000 + a five-digit fraction. Latitude 554500007 splits into 55, 45 and 00007, longitude
    // 370012345 into 37, 0 and 12345.
    EXPECT_EQ(record.text(Field::Point1NS), "S");
    EXPECT_EQ(record.text(Field::Point1Latd), "55");
    EXPECT_EQ(record.text(Field::Point1Latm), "45");
    EXPECT_EQ(record.text(Field::Point1Latmm), "00007");
    EXPECT_EQ(record.text(Field::Point1EW), "W");
    EXPECT_EQ(record.text(Field::Point1Lond), "37");
    EXPECT_EQ(record.text(Field::Point1Lonm), "0");
    EXPECT_EQ(record.text(Field::Point1Lonmm), "12345");
    EXPECT_EQ(record.text(Field::Point1Rad), "150");
    // The unit holds seconds, the field whole minutes: 1830 / 60 is 30.5, shown as 30.
    EXPECT_EQ(record.text(Field::edPoint1OnTime), "30");
    EXPECT_TRUE(record.flag(Field::Point1InGPRS));
    EXPECT_TRUE(record.flag(Field::Point1OutGPRS));
    EXPECT_FALSE(record.flag(Field::Point1InOut));
    EXPECT_EQ(record.text(Field::Point2Latmm), "5");
    EXPECT_EQ(record.text(Field::Point3Lonmm), "5");
    // Point 2, which answered EMPTY, is not listed; only the point that failed is.
    EXPECT_EQ(status.note(), "Ошибка чтения третьей контрольной точки");
}

TEST_F(SettingsRead, NetworkAnswers) {
    struct Case {
        const char *name;
        QByteArray dhcp;
        QByteArray key;
        bool addressesAsked;
        bool noEncryption;
        bool bit64;
        QString wifiKey;
    };
    // The digit before the colon is the key type: 1 is a 64-bit key, 2 a 128-bit one, 0 and the
    // unknown 7 mean no encryption. A tilde already forces hex, while "}", the character just
    // before it, does not. The key with a zero byte needs its explicit length of 15, or the array
    // would end at that byte. DHCP "2" counts as static, so the addresses are asked.
    const Case cases[] = {
        {"DHCP, no key", "1", "0:", false, true, true, "kept"},
        {"static, printable 64-bit key", "0", "1:ab}!z", true, false, true, "ab}!z"},
        {"a tilde shows the key in hex", "0", QByteArray("1:ab~!z"), true, false, true, "61627E217A"},
        {"a zero byte shows the key in hex", "2", QByteArray("2:ABCDEFGHIJKL\0", 15), true, false, false,
         "4142434445464748494A4B4C00"},
        {"unknown type: no encryption, key kept", "0", "7:", true, true, true, "kept"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRecord fresh;
        fresh.setText(Field::WiFiKey, "kept");
        fresh.setFlag(Field::WEP, true);
        fresh.setFlag(Field::bit128, true);
        fresh.setText(Field::DevIP, "1.1.1.1");
        Session s{fresh, link, status, prompts};
        unit.clearLog();
        unit.settings.network["DHCP"] = c.dhcp;
        unit.settings.network["WKEY"] = c.key;
        ASSERT_TRUE(ReadSettings(s) == ReadOutcome::Read);
        // The three address queries go out together or not at all; with DHCP on, the address typed
        // before must stay.
        EXPECT_EQ(unit.countOf("GDEVIP$") + unit.countOf("GNETMASK$") + unit.countOf("GDEFGW$"),
                  c.addressesAsked ? 3 : 0);
        EXPECT_EQ(fresh.text(Field::DevIP), c.addressesAsked ? "192.168.0.50" : "1.1.1.1");
        EXPECT_EQ(fresh.flag(Field::AutoIP), c.dhcp == "1");
        EXPECT_EQ(fresh.flag(Field::NoEncr), c.noEncryption);
        // Without encryption the key length says nothing, so the bit64 column is not checked for
        // those rows.
        if (!c.noEncryption) {
            EXPECT_EQ(fresh.flag(Field::bit64), c.bit64);
        }
        EXPECT_EQ(fresh.text(Field::WiFiKey), c.wifiKey);
        EXPECT_EQ(fresh.text(Field::ip), "192.168.0.10");
        EXPECT_EQ(fresh.text(Field::port), "2224");
        EXPECT_EQ(fresh.text(Field::WiFiName), "fleet");
    }
}

TEST_F(SettingsRead, FixedTextAnswers) {
    struct Case {
        QByteArray ndist, mode, wide;
        int writeMethod;
        bool staticBox, wideWrite;
    };
    // The answers are inverted against the fields: NDIST=1 selects choice 0, MODE=1 clears the
    // static box, RWIDE=0 turns wide writing on. The malformed replies of the last row are as long
    // as the good ones, so it is their content that fails to parse, not their length.
    for (const Case &c : {Case{"NDIST=1", "MODE=1", "RWIDE=0", 0, false, true},
                          Case{"NDIST=0", "MODE=0", "RWIDE=1", 1, true, false},
                          Case{"NDIST=x", "MODE=x", "WIDE=00", 1, true, false}}) {
        SCOPED_TRACE(c.ndist.constData());
        unit.setReply("FL_GET_NDIST$", c.ndist);
        unit.setReply("FL_GET_MODE$", c.mode);
        unit.setReply("FL_GET_WIDE$", c.wide);
        // A reply that does not parse leaves the static box as it was.
        record.setFlag(Field::StaticBox, true);
        ASSERT_TRUE(read());
        EXPECT_EQ(record.choice(Field::WriteMethod), c.writeMethod);
        EXPECT_EQ(record.flag(Field::StaticBox), c.staticBox);
        EXPECT_EQ(record.flag(Field::WideWrite), c.wideWrite);
        unit.clearFaults();
    }
}

TEST_F(SettingsRead, BinaryNumbers) {
    // Only the low 16 bits are the recording period; the ABCD above them must be ignored.
    unit.settings.rate = 0xABCD0000u | 600;
    // One below all ones, which would mean not configured; this value is taken as an ordinary
    // signed number, -2.
    unit.settings.periodSend = 0xFFFFFFFEu;
    unit.settings.analogPeriod = 3600;
    // Two periods share a word: the low half goes to CounterTime, the high half to CounterTime34.
    // 65000 is above 32767, so a signed 16-bit reading would turn it negative.
    unit.settings.counterPeriods = (7u << 16) | 65000;
    ASSERT_TRUE(read());
    EXPECT_EQ(record.text(Field::Edit1), "600");
    EXPECT_EQ(record.text(Field::Edit2), "-2");
    EXPECT_EQ(record.text(Field::AnalogTime), "3600");
    EXPECT_EQ(record.text(Field::CounterTime), "65000");
    EXPECT_EQ(record.text(Field::CounterTime34), "7");
    EXPECT_EQ(record.text(Field::edPassword), "ABCD1234");
}

} // namespace
