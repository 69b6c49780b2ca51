/*
 * Drives the choice of a PostgreSQL server as the device database, first through the address
 * dialog alone and then through the main window. Each test calls ASSERT_SERVER, makes a database
 * of its own and hands over its address, then reads the outcome from a label the user would see.
 * The tests also follow the password, which must not reach the dialog's message or the remembered
 * address, and the moment the client library enters the process.
 */
#include "registry/device_database.h"
#include "registry/store_uri.h"
#include "tests/support/postgres_server.h"
#include "tests/ui/window_fixture.h"
#include "ui/server_database_dialog.h"
#include "ui/tab_rows.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <dlfcn.h>

namespace {

// The process id and a counter make the name, so neither tests in one process nor test processes
// running side by side collide: process 4321 gets w4321_1, then w4321_2. A failure is reported
// with EXPECT, since ASSERT cannot be used in a function that returns a value; the name is
// returned even then.
QString freshDatabase() {
    static int counter = 0;
    const QString name = QStringLiteral("w%1_%2").arg(::getpid()).arg(++counter);
    const auto failure = PostgresServer::shared().createDatabase(name);
    EXPECT_FALSE(failure) << failure->toStdString();
    return name;
}

TEST(ServerDatabaseDialog, ChecksTheAddressAndSaysWhyNot) {
    ASSERT_SERVER();
    const QString database = freshDatabase();
    ServerDatabaseDialog dialog(QString{});
    dialog.show();
    QPushButton *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled()); // no address yet

    const QString good = PostgresServer::shared().uri(database);
    dialog.uriEdit()->setText(good);
    EXPECT_TRUE(ok->isEnabled());
    // The label is read straight after the click, with no waiting between, so the check has to
    // finish inside the click's handler.
    QTest::mouseClick(dialog.checkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.resultLabel()->text(), QStringLiteral("База localhost/%1 доступна").arg(database));

    // User, database and socket folder are right and only the password is wrong, so the server's
    // refusal can have no other cause. The host parameter names a folder, which libpq takes as a
    // local socket.
    const QString wrong = QStringLiteral("postgresql://%1:Wr0ngSecret@/%2?host=%3")
                              .arg(PostgresServer::kUser, database, PostgresServer::shared().socketFolder());
    dialog.uriEdit()->setText(wrong);
    QTest::mouseClick(dialog.checkButton(), Qt::LeftButton);
    const QString told = dialog.resultLabel()->text();
    EXPECT_TRUE(told.contains(QLatin1String("password authentication failed"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QLatin1String("Wr0ngSecret")));
    // A failed check leaves the typed address as it was, password included.
    EXPECT_EQ(dialog.uri(), wrong);
}

class ServerDatabaseWindow : public WindowTest {};

TEST_F(ServerDatabaseWindow, ButtonOnTheAdditionalPageTakesTheServerAsTheDatabase) {
    ASSERT_SERVER();
    const QString database = freshDatabase();
    start();
    auto *button = w<QPushButton>("ServerDatabase");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("База устройств на сервере..."));
    EXPECT_EQ(button->parentWidget()->objectName(), "TabSheet5");
    auto *pages = w<TabRows>("PageControl1");
    // A widget on a page that is not current reports itself as not visible, so the page is brought
    // forward first.
    pages->setCurrentIndex(pages->indexOf(button->parentWidget()));
    QApplication::processEvents();
    EXPECT_TRUE(button->isVisible());
    // It stands where nothing else does, and its text is not clipped.
    for (QWidget *sibling :
         button->parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (sibling != button) {
            EXPECT_FALSE(sibling->geometry().intersects(button->geometry()))
                << sibling->objectName().toStdString();
        }
    }
    // Twelve pixels are kept for the frame: a text 150 wide needs a button of at least 163.
    EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()) + 12, button->width());
    EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry()));
    EXPECT_EQ(form->size(), QSize(365, 574));

    const QString uri = QStringLiteral("postgresql://%1:%2@/%3?host=%4")
                            .arg(PostgresServer::kUser, PostgresServer::kPassword, database,
                                 PostgresServer::shared().socketFolder());
    form->database().OpenServerDatabase(uri);
    EXPECT_EQ(w<QLabel>("DbFileName")->text(), QStringLiteral("localhost/%1").arg(database));
    // What the settings file will keep: the address, never the password.
    EXPECT_FALSE(form->database().rememberedDatabase().contains(QLatin1String(PostgresServer::kPassword)));
    // Without its password the remembered address must still be recognised as a server's.
    EXPECT_TRUE(IsServerDatabase(form->database().rememberedDatabase()));
}

// The window starts without the PostgreSQL client and the libraries it brings (TLS, Kerberos,
// LDAP); the first database on a server opens it.
TEST_F(ServerDatabaseWindow, ThePostgreSQLClientIsOpenedOnlyForADatabaseOnAServer) {
    ASSERT_SERVER();
    const QString database = freshDatabase();
    const auto opened = [] {
        // RTLD_NOLOAD gives a handle only if the library is already in the process and never loads
        // it. The handle counts as a reference, so it is closed again.
        void *library = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
        if (library)
            dlclose(library);
        return library != nullptr;
    };
    start();
    EXPECT_FALSE(opened()) << "a window on a file database needs no PostgreSQL client";
    form->database().OpenServerDatabase(PostgresServer::shared().uri(database));
    EXPECT_TRUE(opened());
    EXPECT_EQ(w<QLabel>("DbFileName")->text(), QStringLiteral("localhost/%1").arg(database));
}

} // namespace
