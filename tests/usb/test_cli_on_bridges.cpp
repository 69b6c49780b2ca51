// lumivane-cli on the emulated bus, as a child of the test: it inherits the test bed, so the USB
// strings it lists are whatever the emulated bridge says.
#include "tests/usb/usb_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

class CliOnBridges : public UsbTest {
protected:
    QByteArray list(const QStringList &extra = {}) {
        QProcess cli;
        cli.start(QStringLiteral(LUMIVANE_CLI), QStringList{"list"} + extra);
        EXPECT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        return cli.readAllStandardOutput();
    }
};

// A device may name itself anything: an escape sequence in its product or serial string must not
// reach the terminal as one, nor a tab or a line end shift the columns and rows of the list.
TEST_F(CliOnBridges, ListEscapesControlCharactersInUsbStrings) {
    plug("Quor\x1b]0;pwned\x07vatex\tx", "12\x1b[2J\n34");
    const QByteArray table = list();
    EXPECT_FALSE(table.contains('\x1b')) << table.toStdString();
    EXPECT_FALSE(table.contains('\x07'));
    EXPECT_EQ(table.count('\n'), 1) << table.toStdString();
    EXPECT_EQ(table.count('\t'), 5) << table.toStdString();
    EXPECT_TRUE(table.contains("Quor\\x1B]0;pwned\\x07vatex\\x09x\t12\\x1B[2J\\x0A34\t"))
        << table.toStdString();

    // JSON carries the strings as they are, escaped as JSON escapes them.
    const QJsonArray devices = QJsonDocument::fromJson(list({"--json"})).object()["devices"].toArray();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].toObject()["serial"].toString(), QStringLiteral("12\x1b[2J\n34"));
}

} // namespace
