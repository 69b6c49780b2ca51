// The server's dialog on its own, with the check scripted: how it names the server and how much of
// a long answer it shows.
#include "ui/server_database_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QColor resultColour(const ServerDatabaseDialog &dialog) {
    return dialog.resultLabel()->palette().color(QPalette::WindowText);
}

// What the check tells, and the answer it reports for each address.
TEST(ServerDatabaseDialogTexts, TheServerIsNamedAsTheAddressGivesIt) {
    const struct {
        const char *uri;
        std::optional<QString> failure;
        const char *told;
        bool green;
    } cases[] = {
        {"postgresql://depot@db.example.net:5433/fleet", std::nullopt, "База db.example.net/fleet доступна",
         true},
        {"postgresql://depot@/fleet?host=/run/postgresql", std::nullopt,
         "База fleet (сокет в папке /run/postgresql) доступна", true},
        {"postgres://depot:secret@/fleet?host=/tmp/pg%20sock", std::nullopt,
         "База fleet (сокет в папке /tmp/pg sock) доступна", true},
        {"postgresql://depot@/?host=/run/pg", std::nullopt, "База depot (сокет в папке /run/pg) доступна",
         true},
        {"postgresql://depot@/fleet?host=/run/pg", QString("role \"depot\" does not exist"),
         "База устройств fleet (сокет в папке /run/pg) недоступна: role \"depot\" does not exist", false},
        {"postgresql://depot@db/fleet", QString("timeout expired"),
         "База устройств db/fleet недоступна: timeout expired", false},
        {"http://db/fleet", std::nullopt, "Адрес должен начинаться с postgresql://", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        ServerDatabaseDialog dialog(QString::fromUtf8(c.uri), nullptr,
                                    [&](const QString &) { return c.failure; });
        dialog.CheckClick();
        EXPECT_EQ(dialog.resultLabel()->text().toStdString(), c.told);
        EXPECT_EQ(resultColour(dialog), c.green ? QColor(0, 128, 0) : QColor(255, 0, 0));
    }
}

// libpq's answer as it comes for a role the server does not know on a socket deep in a folder:
// a path with no room to break, the role, and a hint on a line of its own.
QString libpqFailure(int pathLength, int hints) {
    const QString folder = QStringLiteral("/run/user/1000/") + QString(pathLength, u'p');
    QString text = QStringLiteral("connection to server on socket \"%1/.s.PGSQL.5432\" failed: FATAL:  role "
                                  "\"service_engineer_bench_3\" does not exist")
                       .arg(folder);
    for (int i = 0; i < hints; ++i)
        text += QStringLiteral("\nHINT:  Is the server running locally and accepting connections on that "
                               "socket? (%1)")
                    .arg(i + 1);
    return text;
}

// Whether every line of the label's text, wrapped as the label wraps it, lies inside the label.
bool wholeInItsLabel(const QLabel *label) {
    const QRect room = label->contentsRect();
    const QRect need = label->fontMetrics().boundingRect(
        QRect(0, 0, room.width(), 1 << 16), Qt::TextWordWrap | int(label->alignment()), label->text());
    return need.width() <= room.width() && need.height() <= room.height();
}

// However long the answer, the dialog grows until it is whole on the screen, its end (the role
// and the hint) included, and the tooltip holds it all for an answer no screen could hold.
TEST(ServerDatabaseDialogTexts, ALongAnswerWrapsAndTheDialogGrowsToHoldIt) {
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    for (int pathLength : {0, 20, 60, 100, 400})
        for (int hints : {0, 1, 3}) {
            SCOPED_TRACE(QStringLiteral("path %1, hints %2").arg(pathLength).arg(hints).toStdString());
            const QString failure = libpqFailure(pathLength, hints);
            ServerDatabaseDialog dialog(QStringLiteral("postgresql://depot@/fleet?host=/run/pg"), nullptr,
                                        [&](const QString &) { return std::optional<QString>(failure); });
            dialog.show();
            QApplication::processEvents();
            const QSize before = dialog.size();
            QTest::mouseClick(dialog.checkButton(), Qt::LeftButton);
            QApplication::processEvents();
            QLabel *result = dialog.resultLabel();
            EXPECT_TRUE(result->text().endsWith(failure));
            EXPECT_EQ(result->toolTip(), result->text());
            EXPECT_EQ(resultColour(dialog), QColor(255, 0, 0));
            EXPECT_GE(dialog.width(), before.width());
            EXPECT_GE(dialog.height(), before.height());
            EXPECT_LE(dialog.frameGeometry().width(), screen.width());
            EXPECT_LE(dialog.frameGeometry().height(), screen.height());
            EXPECT_TRUE(dialog.rect().contains(result->geometry()));
            // Whole wherever the screen has room for its longest word (the socket's path in its
            // quotes) beside the dialog's margins; the tooltip holds it anyway.
            const int path = result->fontMetrics().horizontalAdvance(
                QStringLiteral("\"%1\"").arg(failure.section(u'"', 1, 1)));
            if (path + dialog.width() - result->contentsRect().width() + 4 <= screen.width()) {
                EXPECT_TRUE(wholeInItsLabel(result))
                    << result->size().width() << "x" << result->size().height() << " for "
                    << result->text().toStdString();
            } else {
                EXPECT_EQ(dialog.frameGeometry().width(), screen.width()) << "as wide as the screen lets it";
            }
            // The buttons stay below it, whole.
            EXPECT_TRUE(dialog.rect().contains(dialog.checkButton()->geometry()));
            // A short answer after a long one keeps the size: nothing jumps under the mouse.
            const QSize grown = dialog.size();
            dialog.uriEdit()->setText(QStringLiteral("http://x"));
            dialog.CheckClick();
            EXPECT_EQ(dialog.size(), grown);
        }
}

} // namespace
