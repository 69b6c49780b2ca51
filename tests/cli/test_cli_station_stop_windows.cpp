// The station on Windows stopped as its console stops it: Ctrl+C typed there.
#include "tests/support/cli_process.h"
#include "tests/support/file_bytes.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <windows.h>

namespace {

class CliStationStop : public CliTest {};

TEST_F(CliStationStop, CtrlCStopsTheStationWithItsReportWritten) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    QProcess process;
    prepare(process, {"station", file("profile.ini"), "--database", file("fleet.qvx"), "--report",
                      file("r.csv"), "--virtual"});
    process.start();
    ASSERT_TRUE(process.waitForStarted());
    // Ctrl+C typed at the station's own console: the test joins that console for the moment it
    // sends the event, ignoring the event itself.
    const CliResult stopped = stopStationAfterFirstLine(process, [&] {
        FreeConsole();
        ASSERT_TRUE(AttachConsole(static_cast<DWORD>(process.processId()))) << GetLastError();
        SetConsoleCtrlHandler(nullptr, TRUE);
        EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
        FreeConsole();
    });
    ASSERT_TRUE(stopped.out.startsWith("90042\t")) << stopped.out.toStdString();

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(stopped.exit, 0) << stopped.err.toStdString();
    EXPECT_TRUE(stopped.err.endsWith("Станция остановлена\n")) << stopped.err.toStdString();
    const QList<QByteArray> lines = stopped.out.split('\n');
    const qsizetype units = lines.size() - 2; // the summary and the empty rest
    ASSERT_GE(units, 1);
    EXPECT_EQ(lines[units], QString("Записано: %1, ошибок: 0, всего: %1").arg(units).toUtf8());
    EXPECT_EQ(readBytes(file("r.csv")).count('\n'), units + 1);
    EXPECT_TRUE(readBytes(file("fleet.qvx")).contains(QString("%1 records").arg(units).toUtf8()));
}

} // namespace
