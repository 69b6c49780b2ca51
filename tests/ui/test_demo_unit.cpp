/*
 * Runs the main window against a simulated unit in virtual time, once for each firmware the demo
 * panel lists. Constructing a DemoSetup plugs in the unit, shows the form and lets the start-up
 * read finish, so a test begins with a filled record. The parameterised test compares that record
 * with the sample's constants, presses the write button and compares what the unit then holds with
 * a freshly loaded sample. The last test turns the whole record into text per firmware and
 * requires the same values from each.
 */
#include "app/demo_panel.h"
#include "config/read_settings.h"
#include "config/write_settings.h"
#include "detect_window_fixture.h"
#include "sim/sample_unit.h"
#include "sim/virtual_d2xx.h"

#include <QAbstractButton>
#include <QMap>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// The demo as lumivane-demo builds it, in virtual time: its unit on one firmware, plugged in before
// the window starts, so the start-up detection reads it.
struct DemoSetup {
    // The unit is attached in the initialiser list, before the body creates the form, because the
    // start-up detection reads only what it finds on the driver.
    explicit DemoSetup(const std::string &firmware)
        : unit(DemoPanel::addUnit(driver, "90042", QByteArray::fromStdString(firmware))) {
        auto scripted = std::make_unique<ScriptedPrompts>();
        TMainForm::Options options;
        // Both paths lie in the temporary folder, so configuration looked up through them belongs
        // to this test and not to whoever runs it.
        options.executablePath = dir.filePath(QStringLiteral("lumivane"));
        options.userConfigFolder = dir.filePath(QStringLiteral("config"));
        options.prompts = std::move(scripted);
        options.watchHotPlug = false;
        form = std::make_unique<TMainForm>(driver, clock, std::move(options));
        form->show();
        // The events queued by show() are delivered first and the operations are then run to their
        // end, so the constructor returns with the read finished.
        QCoreApplication::processEvents();
        settleOperations(*form);
    }

    QString text(Field field) const { return form->record().text(field); }
    // Every field's value as text, whatever its kind.
    QMap<QString, QString> values() const {
        // Keyed by field name so that two firmwares can be compared entry by entry. A choice
        // becomes its index, a flag "on" or "off", and a time loses its seconds: 07:05:30 and
        // 07:05:00 both give "07:05".
        QMap<QString, QString> all;
        const ConfigRecord &record = form->record();
        for (const FieldInfo &info : allFields()) {
            switch (info.kind) {
            case FieldKind::Text:
                all[info.name] = record.text(info.field);
                break;
            case FieldKind::Choice:
                all[info.name] = QString::number(record.choice(info.field));
                break;
            case FieldKind::Flag:
                all[info.name] = record.flag(info.field) ? QStringLiteral("on") : QStringLiteral("off");
                break;
            case FieldKind::Time:
                all[info.name] = record.time(info.field).toString(QStringLiteral("HH:mm"));
                break;
            }
        }
        return all;
    }

    // The order of the members matters. The driver is built on the clock and the unit lives in the
    // driver, so both must come first; the form is destroyed before them and before the folder it
    // was given.
    QTemporaryDir dir;
    VirtualClock clock;
    VirtualD2xx driver{clock};
    VirtualUnit &unit;
    std::unique_ptr<TMainForm> form;
};

// Converts the panel's list to std::string, which gtest prints as text and the name generator
// below can edit.
std::vector<std::string> demoFirmwares() {
    std::vector<std::string> versions;
    for (const QByteArray &version : DemoPanel::firmwares())
        versions.push_back(version.toStdString());
    return versions;
}

class DemoUnit : public ::testing::TestWithParam<std::string> {};

// After the automatic read the window shows a configured unit, and pressing "Установить" at once
// writes it back, leaving the unit as it was.
TEST_P(DemoUnit, ReadShowsAConfiguredUnitThatWritesBack) {
    DemoSetup demo(GetParam());
    EXPECT_EQ(demo.form->commandInfo().text(), "Данные успешно считаны из устройства");
    EXPECT_EQ(demo.form->commandInfo().note(), QString()) << "every query answered";
    // Fatal on purpose: click() on a disabled button does nothing, and the write checks below
    // would then fail with misleading messages.
    ASSERT_TRUE(demo.form->control(QStringLiteral("Button5"))->isEnabled());

    // Expected texts after the read. The periods and analog values are spelled out here, so
    // changing them in the sample means changing them here too.
    const struct {
        Field field;
        QString text;
    } shown[] = {
        {Field::edPassword, QString::fromLatin1(SampleUnit::Password)},
        {Field::WiFiName, QString::fromLatin1(SampleUnit::NetworkName)},
        {Field::WiFiKey, QString::fromLatin1(SampleUnit::NetworkKey)},
        {Field::ip, QString::fromLatin1(SampleUnit::ServerAddress)},
        {Field::port, QString::fromLatin1(SampleUnit::ServerPort)},
        {Field::DevIP, QString::fromLatin1(SampleUnit::DeviceAddress)},
        {Field::Netmask, QString::fromLatin1(SampleUnit::Netmask)},
        {Field::DefGW, QString::fromLatin1(SampleUnit::Gateway)},
        {Field::Edit1, QStringLiteral("30")},
        {Field::Edit2, QStringLiteral("60")},
        {Field::CounterTime, QStringLiteral("3600")},
        {Field::CounterTime34, QStringLiteral("1800")},
        {Field::Ain1, QStringLiteral("512")},
        {Field::Ain2, QStringLiteral("300")},
    };
    for (const auto &expected : shown)
        EXPECT_EQ(demo.text(expected.field), expected.text) << fieldName(expected.field).toStdString();
    // The comparison above would pass with a constant of another length, so the length is pinned
    // separately.
    EXPECT_EQ(demo.text(Field::edPassword).size(), 8);
    EXPECT_TRUE(demo.form->record().flag(Field::bit128));
    EXPECT_TRUE(demo.form->record().flag(Field::RadioButton6));

    // pointFields() counts points from 1, while the sample's array counts from 0.
    for (int n = 1; n <= 3; ++n) {
        const SampleUnit::Point &sample = SampleUnit::Points[n - 1];
        const PointFields &point = pointFields(n);
        const QString where = QStringLiteral("%1°%2.%3' %4 %5°%6.%7' %8")
                                  .arg(demo.text(point.Latd), demo.text(point.Latm), demo.text(point.Latmm),
                                       demo.text(point.NS), demo.text(point.Lond), demo.text(point.Lonm),
                                       demo.text(point.Lonmm), demo.text(point.EW));
        // The fraction is padded to five digits: 123 must appear as "00123", since without the
        // zeros it would be a different coordinate. The fixed N and E require sample points with
        // northern latitude and eastern longitude.
        const QString expected = QStringLiteral("%1°%2.%3' N %4°%5.%6' E")
                                     .arg(sample.latDegrees)
                                     .arg(sample.latMinutes)
                                     .arg(sample.latFraction, 5, 10, QLatin1Char('0'))
                                     .arg(sample.lonDegrees)
                                     .arg(sample.lonMinutes)
                                     .arg(sample.lonFraction, 5, 10, QLatin1Char('0'));
        EXPECT_EQ(where, expected) << "point " << n;
        EXPECT_EQ(demo.text(point.Rad), QString::number(sample.radius));
    }

    auto *write = demo.form->control<QAbstractButton>(QStringLiteral("Button5"));
    write->click();
    settleOperations(*demo.form);
    EXPECT_EQ(demo.form->commandInfo().text(), "Данные успешно записаны в устройство");
    EXPECT_FALSE(demo.form->commandInfo().isRed());
    EXPECT_TRUE(demo.unit.unexpected().isEmpty()) << demo.unit.unexpected().value(0).toStdString();

    // What was read and written again is what the unit held: the sample's bytes are the program's
    // own encoding on both protocols.
    VirtualUnit sample;
    // A second unit that the window never touches serves as the reference for the comparison.
    LoadSampleConfiguration(sample);
    const UnitSettings &now = demo.unit.settings;
    // From 102 up the parameter records are compared, below that the separate text settings.
    if (demo.form->record().FirmwareVersion() >= 102) {
        EXPECT_EQ(demo.unit.record(0).toHex(), sample.record(0).toHex());
        // Record 1 also holds the unit number, the MAC address and the send times in UTC, which
        // the write supplies itself.
        EXPECT_EQ(demo.unit.record(1).left(22).toHex(), sample.record(1).left(22).toHex());
        // Together with the line above this covers bytes 0 to 21 and 34 to 105; bytes 22 to 33 and
        // those after 105 are left out.
        EXPECT_EQ(demo.unit.record(1).mid(34, 72).toHex(), sample.record(1).mid(34, 72).toHex());
        // The framed write encodes the same inputs by its own rules: no bit 1, no bits 3 and 4 for
        // the inputs that have no analog side, and no analog word for inputs 3 and 4.
        QByteArray framedInputs = sample.record(2);
        // An input takes five bytes, its flags and four more, which puts the flags of the four
        // inputs at 0, 5, 10 and 15.
        for (const auto &[at, flags] : {std::pair{0, '\x61'}, {5, '\x4C'}, {10, '\x65'}, {15, '\x61'}})
            framedInputs[at] = flags;
        // Bytes 11 to 14 and 16 to 19 follow the flags of inputs 3 and 4. Four bytes are replaced
        // by four, so the record keeps its length.
        framedInputs.replace(11, 4, QByteArray(4, '\0'));
        framedInputs.replace(16, 4, QByteArray(4, '\0'));
        EXPECT_EQ(demo.unit.record(2).toHex(), framedInputs.toHex());
        EXPECT_EQ(demo.unit.record(3).toHex(), sample.record(3).toHex());
    } else {
        for (std::size_t i = 0; i < now.inputs.size(); ++i)
            EXPECT_EQ(now.inputs[i].toHex(), sample.settings.inputs[i].toHex()) << "input " << i + 1;
        for (std::size_t i = 0; i < now.points.size(); ++i)
            EXPECT_EQ(now.points[i].toHex(), sample.settings.points[i].toHex()) << "point " << i + 1;
        EXPECT_EQ(now.rate, sample.settings.rate);
        EXPECT_EQ(now.periodSend, sample.settings.periodSend);
        EXPECT_EQ(now.analogPeriod, sample.settings.analogPeriod);
        EXPECT_EQ(now.counterPeriods, sample.settings.counterPeriods);
        EXPECT_EQ(now.password, sample.settings.password);
        EXPECT_EQ(std::make_tuple(now.ndist, now.mode, now.wide),
                  std::make_tuple(sample.settings.ndist, sample.settings.mode, sample.settings.wide));
        // Goes by the sample's keys: a key the unit lacks yields an empty value and differs from a
        // filled one, while extra keys in the unit go unnoticed.
        for (auto it = sample.settings.network.cbegin(); it != sample.settings.network.cend(); ++it)
            EXPECT_EQ(now.network.value(it.key()), it.value()) << it.key().constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Firmwares, DemoUnit, ::testing::ValuesIn(demoFirmwares()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             // A gtest name may not contain a dot, so "1.02" becomes
                             // "Firmware1_02".
                             std::string name = "Firmware" + info.param;
                             for (char &c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

// The text settings and the parameter records describe one unit: every firmware shows the same
// values. Only the send times differ by protocol: the records carry them in UTC, the text
// commands not at all.
TEST(DemoUnitAgreement, EveryFirmwareShowsTheSameValues) {
    const std::vector<std::string> versions = demoFirmwares();
    // With a single version the loop would only store its values and compare nothing.
    ASSERT_GE(versions.size(), 2u);
    QMap<QString, QString> first;
    for (const std::string &version : versions) {
        DemoSetup demo(version);
        ASSERT_EQ(demo.form->commandInfo().text(), "Данные успешно считаны из устройства") << version;
        QMap<QString, QString> values = demo.values();
        // Removed before the first set is stored, so these fields are missing from both sides of
        // the comparison.
        for (const char *differs : {"Panel16", "SendTime1", "SendTime2", "SendTime3"})
            values.remove(QString::fromLatin1(differs));
        // The first firmware supplies the reference; each later one is compared with it.
        if (first.isEmpty()) {
            first = values;
            continue;
        }
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            EXPECT_EQ(values.value(it.key()), it.value())
                << it.key().toStdString() << " on " << version << " against " << versions.front();
    }
}

} // namespace
