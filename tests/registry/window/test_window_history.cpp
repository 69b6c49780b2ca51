// The window's operations on a unit each leave their row in the history beside the database, as
// the command line's do.
#include "registry/file_store_history_lines.h"
#include "tests/ui/window_fixture.h"
#include "ui/hot_keys.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class WindowHistory : public WindowTest {
protected:
    // (operation, ok) of every row, in the order they were written.
    QList<std::pair<QString, bool>> rows(const QString &database) const {
        QFile file(HistoryPath(database));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << HistoryPath(database).toStdString();
        QList<std::pair<QString, bool>> found;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject row = QJsonDocument::fromJson(line).object();
            found.append({row["operation"].toString(), row["ok"].toBool()});
            EXPECT_EQ(row["unit"].toInt(), 123) << line.toStdString();
            EXPECT_FALSE(line.contains("QvxDepot2024A")) << "a secret in the clear: " << line.toStdString();
        }
        return found;
    }
};

TEST_F(WindowHistory, EveryOperationOnTheUnitLeavesItsRow) {
    VirtualUnit &unit = driver.addDevice("Quorvatex", "00123");
    unit.debugLog = QByteArray(40, 'd');
    const QString database = dir.filePath(QStringLiteral("fleet.qvx"));
    create();
    prompts->openAnswers = {database};
    form->show();
    QCoreApplication::processEvents();
    settle(); // detection reads the unit plugged in

    form->record().setText(Field::WiFiKey, QStringLiteral("QvxDepot2024A"));
    form->record().setFlag(Field::VerifyBox, true);
    click("Button5"); // the write enters the unit, the check proves it
    click("Button1");
    form->FormKeyDown(HotKey::ClearLog);
    settle();
    prompts->confirm = Prompts::Answer::No;
    form->FormKeyDown(HotKey::ClearLog); // declined: nothing was done to the unit
    settle();

    const QList<std::pair<QString, bool>> expected = {
        {"read", true}, {"write", true}, {"verify", true}, {"read", true}, {"clear-log", true}};
    EXPECT_EQ(rows(database), expected);
}

TEST_F(WindowHistory, AWriteThatCannotReachTheUnitLeavesAFailedRow) {
    driver.addDevice("Quorvatex", "00123");
    const QString database = dir.filePath(QStringLiteral("fleet.qvx"));
    create();
    prompts->openAnswers = {database};
    form->show();
    QCoreApplication::processEvents();
    settle();

    driver.failCall("FT_Open", FT_DEVICE_NOT_OPENED);
    driver.failCall("FT_OpenEx", FT_DEVICE_NOT_OPENED);
    click("Button5");
    const QList<std::pair<QString, bool>> expected = {{"read", true}, {"write", false}};
    EXPECT_EQ(rows(database), expected);
}

} // namespace
