// lumivane-cli.exe as a user has it installed, with the stand-in ftd2xx.dll beside it (or none):
// the program's own backend loads the library from the program's folder, and the units the test
// describes answer behind it.
#include "sim/unit_description.h"
#include "tests/support/cli_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Runs a copy of the command-line program from a temporary folder, so that the ftd2xx.dll it meets
// is the one a test put beside it. A test first calls install, which sets the program's path, then
// describe, which writes the units as JSON, and only then cli, which starts the copy. The child
// finds that JSON through an environment variable, and the log named in it comes back through
// calls. The parameterised tests below use the same steps with the library absent or lacking a
// function.
class CliOnStandIn : public CliTest {
protected:
    // The executable copied into a folder of the test's own, `library` beside it as ftd2xx.dll
    // (nothing when empty). Qt's libraries stay where the build has them, on PATH.
    void install(const QString &library) {
        ASSERT_TRUE(QDir(home_.path()).mkpath("program"));
        program_ = home_.filePath("program/lumivane-cli.exe");
        // QFile::copy does not overwrite an existing file, so a second install in the same home
        // would fail here.
        ASSERT_TRUE(QFile::copy(QStringLiteral(LUMIVANE_CLI), program_));
        if (!library.isEmpty())
            ASSERT_TRUE(QFile::copy(library, home_.filePath("program/ftd2xx.dll")));
    }
    // The argument is pasted in as JSON text, so it must be a whole array. The log's path is
    // written with forward slashes because a backslash would start an escape inside a JSON string.
    void describe(const QByteArray &devices) {
        QFile file(home_.filePath("units.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"devices\": " + devices + ", \"log\": \"" +
                   QDir::fromNativeSeparators(home_.filePath("calls.txt")).toUtf8() + "\"}");
    }
    QProcessEnvironment environment() const override {
        QProcessEnvironment env = CliProcess::environment();
        const QString bin = QDir::toNativeSeparators(QFileInfo(QStringLiteral(LUMIVANE_CLI)).absolutePath());
        // Put in front of the inherited PATH, so the build's libraries are found before others of
        // the same name further along.
        env.insert("PATH", bin + u';' + env.value("PATH"));
        env.insert(UnitDescriptionVariable, QDir::toNativeSeparators(home_.filePath("units.json")));
        return env;
    }
    CliResult cli(const QStringList &args) const {
        QProcess process;
        prepareProgram(process, program_, args);
        process.start();
        EXPECT_TRUE(process.waitForStarted());
        // Closes the child's standard input, so a command that reads it gets end of file instead
        // of waiting.
        process.closeWriteChannel();
        return finish(process);
    }
    // A log that was never created reads as empty too, so an empty result means no call was
    // recorded.
    QByteArray calls() const {
        QFile file(home_.filePath("calls.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString program_;
};

TEST_F(CliOnStandIn, ListsAndReadsTheUnitBehindTheLibrary) {
    install(QStringLiteral(LUMIVANE_STANDIN));
    describe(R"([{"description": "FT232R USB UART", "serial": "A50285BI"},
                 {"description": "Quorvatex", "serial": "12345", "firmware": "1.02", "sample": true}])");

    const CliResult list = cli({"list", "--json"});
    ASSERT_EQ(list.exit, 0) << list.err.toStdString();
    const QJsonArray devices = QJsonDocument::fromJson(list.out).object()["devices"].toArray();
    ASSERT_EQ(devices.size(), 2) << list.out.toStdString();
    // The plain USB adapter is still listed, only not marked as a unit.
    EXPECT_FALSE(devices[0].toObject()["unit"].toBool());
    EXPECT_EQ(devices[1].toObject()["number"].toInt(), 12345);

    // No unit is named here, though two devices are connected: the command has to pick the
    // recognised one itself.
    const CliResult read = cli({"read"});
    ASSERT_EQ(read.exit, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.contains("203.0.113.25")) << read.out.toStdString();
    // The unit recognised, opened by its serial number, and the link closed at the end.
    EXPECT_TRUE(calls().contains("FT_OpenEx 12345\n")) << calls().toStdString();
    EXPECT_TRUE(calls().endsWith("FT_Close\n")) << calls().toStdString();
}

struct Missing {
    const char *name;
    const char *library; // beside the program as ftd2xx.dll; empty: none
    const char *sentence;
};

class CliWithoutTheDriver : public CliOnStandIn, public ::testing::WithParamInterface<Missing> {};

TEST_P(CliWithoutTheDriver, SaysWhichDriverToInstall) {
    install(QString::fromUtf8(GetParam().library));
    // A unit is described even here, so the failure cannot come from an empty device list.
    describe(R"([{"description": "Quorvatex", "serial": "12345"}])");

    const CliResult list = cli({"list"});
    EXPECT_EQ(list.exit, 3);
    EXPECT_TRUE(list.err.contains(QStringLiteral("Не удалось получить список USB-устройств")))
        << list.err.toStdString();

    const CliResult doctor = cli({"doctor", "--json"});
    EXPECT_EQ(doctor.exit, 3) << doctor.err.toStdString();
    const QJsonObject found = QJsonDocument::fromJson(doctor.out).object();
    EXPECT_EQ(found["finding"].toString(), QStringLiteral("no-driver")) << doctor.out.toStdString();
    const QString sentence = found["sentence"].toString();
    EXPECT_TRUE(sentence.contains(QString::fromUtf8(GetParam().sentence))) << sentence.toStdString();
    EXPECT_TRUE(sentence.contains(QStringLiteral("драйвер FTDI D2XX (CDM)"))) << sentence.toStdString();
    // Holds for the incomplete library as well: it must be turned down before any call reaches the
    // log.
    EXPECT_TRUE(calls().isEmpty()) << calls().toStdString();
}

const Missing missing[] = {
    {"NoLibrary", "", "Не найдена библиотека ftd2xx.dll"},
    {"LibraryWithoutACall", LUMIVANE_STANDIN_INCOMPLETE, "нет функции FT_GetQueueStatus"},
};
// The name becomes the end of the test's name, as in SaysWhichDriverToInstall/NoLibrary, so it
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Libraries, CliWithoutTheDriver, ::testing::ValuesIn(missing),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
