// The texts of the operations, the field table, the station and the file layer with the English
// catalogue part loaded: what the engineer reads in English, and that nothing machines read (keys,
// sections, the number conversion's own message, the report's values) changes with the language.
#include "config/read_settings.h"
#include "config/secret_mask.h"
#include "config/service_commands.h"
#include "config/validation.h"
#include "config/verified_write.h"
#include "config/write_settings.h"
#include "io/system_reason.h"
#include "io/whole_file.h"
#include "protocol/frame_exchange.h"
#include "protocol/parameter_block.h"
#include "record/conversion_error.h"
#include "record/field_captions.h"
#include "record/operation_steps.h"
#include "station/batch.h"
#include "tests/support/unit_rig.h"
#include "ui/field_focus.h"
#include "ui/profile_compare.h"
#if !defined(_WIN32)
#include "device/doctor.h"
#if !defined(_WIN32)
#include "device/doctor_linux.h"
#endif
#endif

#include <QApplication>
#include <QSet>
#include <QTableWidget>
#include <QTranslator>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace {

// A window application (the compare table is a widget) with the English part installed.
class EnglishTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    void SetUp() override {
        ASSERT_TRUE(english.load(QStringLiteral(LUMIVANE_ENGLISH_QM))) << LUMIVANE_ENGLISH_QM;
        ASSERT_TRUE(QCoreApplication::installTranslator(&english));
    }
    void TearDown() override { QCoreApplication::removeTranslator(&english); }

    int argc = 1;
    char name[12] = "tests_texts";
    char *argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    QTranslator english;
};

struct Row {
    const char *maker;
    QString made;
    const char *expected;
};

void expectRows(std::initializer_list<Row> rows) {
    for (const Row &row : rows)
        EXPECT_EQ(row.made.toStdString(), row.expected) << row.maker;
}

#define ROW(call, text)                                                                                      \
    Row {                                                                                                    \
#call, call, text                                                                                    \
    }

TEST_F(EnglishTexts, OneOfEachKind) {
    ConfigRecord record; // first-start values: adaptive recording, a 64-bit key, verify after writing
    expectRows({
        ROW(ReadTexts::notConfigured(),
            "The unit is not configured. Fill in the empty fields and press \"Write\""),
        ROW(WriteTexts::partialRead("A\nB"),
            "The unit's settings were not read in full: A; B. Write anyway?"),
        ROW(VerifyTexts::differs({fieldPageCaption(Field::port), fieldPageCaption(Field::CounterTime)}),
            "The unit does not hold what was written: Server settings: Server port; Digital inputs: "
            "Counters 1,2 record period (s)"),
        ROW(VerifyTexts::notVerified(ReadTexts::versionFailed()),
            "Data written but not verified: Error reading the unit version"),
        ROW(ValidationTexts::commandEnd(fieldCaption(Field::edPassword)),
            "Server password: character \"$\" not allowed"),
        ROW(ParameterTexts::badLongitude(3), "Invalid longitude of control point 3"),
        ROW(FrameTexts::errorText(4), "CRC error"),
        ROW(FrameTexts::errorText(0), ""),
        ROW(ServiceTexts::writeFailed("/tmp/debug.log", SystemReason(ENOSPC)),
            "Could not write the file /tmp/debug.log: no space left on the disk"),
        // The program's name is the same in every language.
        ROW(ServiceTexts::caption(), "Lumivane"),
        ROW(StationTexts::writeAgain(42), "Unit 00042 is already written in this batch. Write it again?"),
        ROW(StationTexts::summary(7, 2), "Written: 7, failed: 2, total: 9"),
        ROW(OperationTexts::cancelled(), "Operation cancelled"),
        ROW(WholeFileTexts::anotherUsersFile("nobody", "0666"),
            "another user's file (owner nobody, mode 0666); the program does not write into another user's "
            "file"),
        // The conversion's own message keeps its form; the settings file's key and section are names.
        ROW(ConversionErrorKeyText(ConversionError("abc", Field::Edit1)),
            "'abc' is not a valid integer value (key PeriodDef of section DEVICE, \"Unit settings: Point "
            "record period (interval)\")"),
        ROW(ConversionErrorKeyText(ConversionError("v1", Field::Panel16)),
            "'v1' is not a valid integer value (field \"More: Firmware version\")"),
        ROW(record.WiFiLabel(), "Network key (5 ASCII or\r\n10 HEX characters)"),
        ROW(record.Label17(), "Point record interval (m):"),
        ROW(fieldShownValue(record, Field::WriteMethod), "Adaptive"),
        ROW(fieldShownValue(record, Field::VerifyBox), "yes"),
        ROW(fieldShownValue(record, Field::SendTime1), "00:00"),
    });
    // A reason without a text of its own: its number, then the system's words.
    EXPECT_TRUE(SystemReason(EXDEV).startsWith("error 18 (")) << SystemReason(EXDEV).toStdString();
#if !defined(_WIN32)
    EXPECT_EQ(Diagnose(DoctorFacts{}).sentence,
              "No FTDI USB bridge found: connect the unit with a USB cable.");
#endif
}

// Every caption is translated, keeps its group's number and stays unique, so that a message still
// names one field; and it fits where the Russian one sits. Exceptions: the two WiFi captions whose
// labels on the WiFi page have room to spare.
TEST_F(EnglishTexts, EveryFieldCaptionHasAnEnglishOneThatFits) {
    constexpr int slack = 3;
    const QSet<Field> longer = {Field::rgWiFiType, Field::WiFiName};
    QSet<QString> captions;
    for (const FieldInfo &info : allFields()) {
        SCOPED_TRACE(info.name.toStdString());
        const QString english = fieldCaption(info.field);
        EXPECT_NE(english, info.caption) << "no translation";
        EXPECT_FALSE(english.contains(u'%')) << english.toStdString();
        if (info.captionNumber > 0) {
            EXPECT_TRUE(english.contains(QString::number(info.captionNumber))) << english.toStdString();
        }
        if (!longer.contains(info.field)) {
            EXPECT_LE(english.size(), info.caption.size() + slack) << english.toStdString();
        }
        EXPECT_FALSE(captions.contains(english)) << "twice: " << english.toStdString();
        captions.insert(english);
        if (!info.page.isEmpty()) {
            EXPECT_NE(fieldPage(info.field), info.page) << "page not translated";
        }
    }
}

TEST_F(EnglishTexts, EveryChoiceIsShownInEnglish) {
    for (const FieldInfo &info : allFields()) {
        if (info.kind != FieldKind::Choice)
            continue;
        ConfigRecord record;
        for (int i = 0; i < info.items.size(); ++i) {
            record.setChoice(info.field, i);
            const QString shown = fieldShownValue(record, info.field);
            EXPECT_NE(shown, info.items[i]) << info.name.toStdString() << " item " << i;
            EXPECT_FALSE(shown.isEmpty()) << info.name.toStdString() << " item " << i;
        }
    }
}

// The focus box and the compare table find the fields by the table, not by a text, and name them in
// the program's language.
TEST_F(EnglishTexts, TheFocusBoxAndTheCompareNameFieldsInEnglish) {
    EXPECT_EQ(ConversionErrorText(ConversionError("x", Field::Point2Rad)).toStdString(),
              "'x' is not a valid integer value\nControl point 2: radius");

    ConfigRecord unit;
    ConfigRecord window;
    window.copyValuesFrom(unit);
    window.setText(Field::port, "2225");
    window.setChoice(Field::WriteMethod, 0);
    window.setFlag(Field::StaticBox, true);
    const QList<Field> fields = DifferingFields(unit, window);
    ASSERT_EQ(fields, (QList<Field>{Field::port, Field::WriteMethod, Field::StaticBox}));
    ProfileCompare compare;
    compare.show(unit, window, fields);
    const QTableWidget *table = compare.table();
    const QStringList expected[] = {
        {"Server settings: Server port", "2224", "2225"},
        {"Unit settings: Record mode", "Adaptive", "By time"},
        {"More: Static data processing (no movement)", "no", "yes"},
    };
    ASSERT_EQ(table->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(table->item(row, column)->text(), expected[row][column]) << row << ", " << column;
}

// The operations' step tables on the virtual unit: a read's missed steps, a write's refused echo
// with the unit's reply behind its text, and the key's reply hidden behind the English text too.
TEST_F(EnglishTexts, OperationsOnTheVirtualUnitSpeakEnglish) {
    {
        UnitRig rig;
        rig.useFirmware("1.01");
        rig.unit.setFault("GSM_GET_SMS,3$", Fault::NoReply);
        rig.unit.setFault("GSM_GET_CPOINT2$", Fault::NoReply);
        ASSERT_EQ(ReadSettings(rig.session), ReadOutcome::Read);
        EXPECT_EQ(rig.status.text(), "Data read from the unit");
        EXPECT_EQ(rig.status.note(),
                  "Error reading the recording method 3; Error reading the second control point");
    }
    {
        UnitRig rig;
        rig.useFirmware("0.99");
        UnitRig::makeWritable(rig.record);
        rig.unit.setFault("DHCP", Fault::WrongEcho);
        EXPECT_FALSE(WriteSettings(rig.session, nullptr).written());
        EXPECT_EQ(rig.status.text(), "Error setting DHCP: XHCP=1;");
    }
    {
        UnitRig rig;
        rig.useFirmware("0.99");
        UnitRig::makeWritable(rig.record);
        rig.record.setFlag(Field::WEP, true);
        rig.record.setText(Field::WiFiKey, "Key!Z");
        // A damaged copy of the key, which no search for the key itself finds.
        rig.unit.setReply("WKEY", "XKEY=1:Kez!Z;");
        EXPECT_FALSE(WriteSettings(rig.session, nullptr).written());
        const QString shown = rig.status.wholeText();
        ASSERT_TRUE(shown.startsWith("Error setting encryption")) << shown.toStdString();
        EXPECT_EQ(MaskSecrets(shown, SentSecretTexts(rig.record)), "Error setting encryption: ***");
        // A text kept from a Russian session is still masked.
        EXPECT_EQ(MaskSecrets("Ошибка настройки шифрованияXKEY=1:Kez!Z;", SentSecretTexts(rig.record)),
                  "Ошибка настройки шифрования: ***");
    }
}

bool hasCyrillic(const QString &text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x400 && c.unicode() < 0x500; });
}

// Everything a read or a proven write shows, the status line and every box, with one fault on one
// step at a time: no Russian word is left anywhere, so no text of the steps' tables was missed.
// (A reply of 0xFF bytes is left out: the unit's own bytes read in code page 1251 are letters "я".)
TEST_F(EnglishTexts, NoStepFailureOfAReadOrAWriteShowsRussian) {
    enum class Op { Read, Write };
    const auto run = [](Op op, const QByteArray &firmware, const std::function<void(VirtualUnit &)> &fault) {
        UnitRig rig;
        rig.useFirmware(firmware);
        UnitRig::makeWritable(rig.record);
        rig.unit.debugPointer = 0x40001000u; // a log to clear first
        fault(rig.unit);
        if (op == Op::Read)
            ReadSettings(rig.session);
        else
            VerifiedWrite(rig.session, nullptr);
        QStringList shown{rig.status.wholeText()};
        for (const auto &message : rig.prompts.messages)
            shown << message.caption << message.text;
        return std::make_pair(shown.join(u'\n'), rig.unit.requests());
    };
    const Fault textFaults[] = {Fault::NoReply, Fault::ShortReply, Fault::WrongEcho, Fault::Empty};
    int runs = 0;
    for (const Op op : {Op::Read, Op::Write}) {
        for (const QByteArray firmware : {"0.99", "1.01", "1.02"}) {
            const QList<QByteArray> requests = run(op, firmware, [](VirtualUnit &) {}).second;
            for (const QByteArray &request : requests) {
                if (request.startsWith("HDRV"))
                    continue;
                for (const Fault fault : textFaults) {
                    const QString shown =
                        run(op, firmware, [&](VirtualUnit &u) { u.setFault(request, fault); }).first;
                    ++runs;
                    EXPECT_FALSE(hasCyrillic(shown)) << firmware.constData() << " " << request.constData()
                                                     << " " << int(fault) << ": " << shown.toStdString();
                }
            }
        }
        // The framed records, read (codes 0..3) and written (128..131), each refused in every way.
        for (const int code : {0, 1, 2, 3, 128, 129, 130, 131}) {
            for (std::uint32_t index = 0; index <= 6; ++index) {
                const QString shown = run(op, "1.02", [&](VirtualUnit &u) {
                                          u.setFrameFault(code, Fault::ErrorReply, -1, index);
                                      }).first;
                ++runs;
                EXPECT_FALSE(hasCyrillic(shown)) << code << " error " << index << ": " << shown.toStdString();
            }
            for (const Fault fault :
                 {Fault::NoReply, Fault::BadChecksum, Fault::WrongCode, Fault::Truncated}) {
                const QString shown =
                    run(op, "1.02", [&](VirtualUnit &u) { u.setFrameFault(code, fault); }).first;
                ++runs;
                EXPECT_FALSE(hasCyrillic(shown)) << code << " " << int(fault) << ": " << shown.toStdString();
            }
        }
    }
    EXPECT_GT(runs, 300) << "the sweep found the steps it sweeps";
}

TEST_F(EnglishTexts, TheReportsCaptionsFollowTheLanguageItsValuesDoNot) {
    ProvisioningBatch batch;
    batch.setListed({{7, "units.csv, 2"}});
    BatchRow row;
    row.unitNumber = 7;
    row.serial = "FT7";
    row.mac = "00 50 25 00 00 07";
    row.firmware = "1.02";
    row.ok = true;
    row.result = StationTexts::written();
    row.time = QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7));
    row.listRow = "units.csv, 2";
    batch.add(row);
    EXPECT_EQ(BatchReportCsv(batch).toStdString(),
              "\xEF\xBB\xBFNumber;Serial number;MAC address;Firmware;Result;Time;List row\r\n"
              "\"7\";\"FT7\";\"00 50 25 00 00 07\";\"1.02\";\"Written and verified\";\"2026-03-01 09:05:07\";"
              "\"units.csv, 2\"\r\n");
}

// A catalogue whose caption holds the separator or a quote gets it quoted, so the columns stay.
class OddCaptions : public QTranslator {
public:
    QString translate(const char *context, const char *source, const char *, int) const override {
        if (qstrcmp(context, "StationTexts") != 0)
            return {};
        const QString text = QString::fromUtf8(source);
        if (text == QStringLiteral("Результат"))
            return QStringLiteral("Result; final");
        if (text == QStringLiteral("Время"))
            return QStringLiteral("\"Time\"");
        if (text == QStringLiteral("Номер"))
            return QStringLiteral("=No.");
        return {};
    }
    bool isEmpty() const override { return false; }
};

TEST_F(EnglishTexts, ACaptionThatWouldSplitItsColumnIsQuoted) {
    OddCaptions odd;
    QCoreApplication::installTranslator(&odd);
    const QByteArray header = BatchReportHeader(ProvisioningBatch());
    QCoreApplication::removeTranslator(&odd);
    EXPECT_EQ(
        header.toStdString(),
        "\xEF\xBB\xBF\"'=No.\";Serial number;MAC address;Firmware;\"Result; final\";\"\"\"Time\"\"\"\r\n");
}

} // namespace
