#include "record/operation_steps.h"
#include "registry/device_database.h"
#include "station/provisioning_station.h"
#include "tests/support/file_bytes.h"
#include "tests/ui/station_window_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

namespace {

TEST_F(StationWindowTest, WritesEachUnitPluggedInAndListsTheBatch) {
    switchOn();
    EXPECT_TRUE(checked("UnReadBox"));
    EXPECT_FALSE(enabled("UnReadBox")) << "the window's settings are not read over while it is on";
    EXPECT_TRUE(batchWindow().isVisible());
    EXPECT_FALSE(batchWindow().reportButton()->isEnabled()) << "nothing to report yet";

    plug("12345");
    notice();
    EXPECT_EQ(rows(), QStringList({"12345 Записано и проверено"}));
    EXPECT_TRUE(form->commandInfo().isGreen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return beeps == 1; }, 5000)) << beeps;

    // Two more come in at once: one fails at a setting it does not answer; they are done in turn.
    const int faulty = plug("12346");
    driver.unit(faulty).setFault("FL_SET_RATE", Fault::NoReply);
    const int third = plug("12347");
    notice();

    const QString failure = batchWindow().batch().rows().value(1).result;
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(rows(), QStringList({"12345 Записано и проверено", "12346 " + failure + " (red)",
                                   "12347 Записано и проверено"}));
    EXPECT_EQ(batchWindow().countLine()->text(), "Записано: 2, ошибок: 1, всего: 3");
    EXPECT_TRUE(QTest::qWaitFor([&] { return beeps == 5; }, 5000)) << "one, three and one: " << beeps;

    // Each unit holds its own number; only those written whole are in the database.
    EXPECT_EQ(driver.unit(third).settings.serialNumber, "12347");
    EXPECT_EQ(driver.unit(third).settings.password, "Fleet123");
    const QByteArray db = readBytes(dir.filePath("fleet.qvx"));
    EXPECT_TRUE(db.contains("\r\n2 records\r\n")) << db.left(60).toStdString();
    EXPECT_TRUE(db.contains("12345:\tPASSWORD=Fleet123;"));
    EXPECT_TRUE(db.contains("12347:\tPASSWORD=Fleet123;"));
    EXPECT_FALSE(db.contains("12346:"));

    // The report, as listed.
    prompts->saveAnswers = {dir.filePath("batch.csv")};
    QTest::mouseClick(batchWindow().reportButton(), Qt::LeftButton);
    ASSERT_EQ(prompts->saveDialogs.size(), 1u);
    EXPECT_TRUE(prompts->saveDialogs[0].fileName.endsWith(".csv"));
    EXPECT_EQ(readBytes(dir.filePath("batch.csv")), BatchReportCsv(form->station().batch()));
    EXPECT_EQ(readBytes(dir.filePath("batch.csv")).count("\r\n"), 4);
}

TEST_F(StationWindowTest, AUnitPluggedAgainIsWrittenAgainOnlyOnYes) {
    switchOn();
    const int unit = plug("12345");
    notice();
    ASSERT_EQ(form->station().batch().doneCount(), 1);

    driver.setPlugged(unit, false);
    notice();
    driver.unit(unit).clearLog();
    prompts->messages.clear();
    prompts->confirm = Prompts::Answer::No;
    driver.setPlugged(unit, true);
    notice();

    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(prompts->messages[0].text, "Устройство 12345 уже записано в этой партии. Записать его снова?");
    EXPECT_EQ(prompts->messages[0].buttons, Prompts::Buttons::YesNo);
    EXPECT_TRUE(driver.unit(unit).requests().isEmpty()) << "not a word to the unit";
    EXPECT_EQ(rows(), QStringList({"12345 Записано и проверено"}));
}

TEST_F(StationWindowTest, DoesNotSwitchOnWithoutADatabase) {
    driver.addDevice("Quorvatex", "12345");
    click("StationBox");

    EXPECT_FALSE(checked("StationBox"));
    EXPECT_FALSE(form->record().flag(Field::StationBox));
    EXPECT_TRUE(enabled("UnReadBox"));
    EXPECT_TRUE(form->commandInfo().isRed());
    EXPECT_EQ(form->commandInfo().text(),
              "Сначала выберите базу устройств: каждое записанное устройство заносится в неё");
    EXPECT_EQ(form->stationWindow(), nullptr);
    notice();
    EXPECT_EQ(driver.unit(0).settings.password, "ABCD1234") << "detection read it; nothing was written";
}

// On in the settings file: the next start is a station again, over the same database, and the unit
// attached at start is left alone until it is plugged again.
TEST_F(StationWindowTest, StaysOnInTheSettingsFile) {
    switchOn();
    form.reset();
    const int unit = plug("12345");
    start();

    EXPECT_TRUE(checked("StationBox"));
    EXPECT_FALSE(enabled("UnReadBox"));
    EXPECT_TRUE(form->station().batch().rows().isEmpty());
    driver.setPlugged(unit, false);
    notice();
    driver.setPlugged(unit, true);
    notice();
    EXPECT_EQ(rows(), QStringList({"12345 Записано и проверено"}));
}

} // namespace

namespace {

// A profile saved while the station is on holds the engineer's own "do not read", as the settings
// file does, not the station's.
TEST_F(StationWindowTest, AProfileSavedWithTheStationOnKeepsTheEngineersDoNotRead) {
    form->record().setFlag(Field::UnReadBox, false);
    switchOn();
    ASSERT_TRUE(checked("UnReadBox"));
    prompts->saveAnswers = {dir.filePath("station-on.ini")};
    w<QPushButton>("SaveProfile")->click();
    const QByteArray profile = readBytes(dir.filePath("station-on.ini"));
    EXPECT_TRUE(profile.contains("UnRead=0")) << profile.constData();
    EXPECT_TRUE(checked("UnReadBox")) << "the window keeps the station's";
}

// Switching off gives the engineer's own "do not read" back, in the window and in the settings
// file, whatever it was; units plugged in afterwards are read again.
TEST_F(StationWindowTest, SwitchingOffGivesBackTheEngineersOwnDoNotRead) {
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own);
        form->record().setFlag(Field::UnReadBox, own);
        switchOn();
        EXPECT_TRUE(checked("UnReadBox"));
        click("StationBox");
        EXPECT_FALSE(checked("StationBox"));
        EXPECT_EQ(checked("UnReadBox"), own);
        EXPECT_TRUE(enabled("UnReadBox"));
    }

    // A unit plugged in now is read over the window's values.
    const int unit = plug("12345");
    driver.unit(unit).settings.rate = 77;
    notice();
    EXPECT_EQ(text("Edit1"), "77");

    // Closed with the station on: the file keeps the engineer's choice, not the station's.
    form->record().setFlag(Field::UnReadBox, true);
    click("StationBox");
    ASSERT_TRUE(checked("StationBox"));
    form.reset();
    QFile ini(iniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray saved = ini.readAll();
    EXPECT_TRUE(saved.contains("UnRead=1")) << "the last choice above was on";
    ini.close();

    prompts = nullptr;
    create();
    form->show();
    QCoreApplication::processEvents();
    settle();
    ASSERT_TRUE(checked("StationBox"));
    click("StationBox");
    EXPECT_TRUE(checked("UnReadBox")) << "as saved";
}

// Switched off, the batch's report can still be saved after any other operation; a new batch over
// an unsaved one asks first, and "no" keeps the old batch and the station off.
TEST_F(StationWindowTest, TheBatchCanBeSavedUntilANewOneStartsAndIsNotDroppedUnasked) {
    switchOn();
    plug("12345");
    notice();
    click("StationBox");
    ASSERT_FALSE(checked("StationBox"));
    click("Button1"); // any other operation
    EXPECT_TRUE(batchWindow().isVisible());
    EXPECT_TRUE(batchWindow().reportButton()->isEnabled()) << "still savable after an operation";

    prompts->messages.clear();
    prompts->confirm = Prompts::Answer::No;
    click("StationBox");
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(prompts->messages[0].text,
              "Отчёт о прежней партии (устройств: 1) не сохранён. Начать новую партию без него?");
    EXPECT_FALSE(checked("StationBox"));
    EXPECT_EQ(form->station().batch().rows().size(), 1) << "kept";

    // Saved, the next batch starts without a question.
    prompts->saveAnswers = {dir.filePath("batch.csv")};
    QTest::mouseClick(batchWindow().reportButton(), Qt::LeftButton);
    prompts->messages.clear();
    click("StationBox");
    EXPECT_TRUE(checked("StationBox"));
    EXPECT_TRUE(prompts->messages.empty());
    EXPECT_TRUE(form->station().batch().rows().isEmpty());

    // And "yes" over an unsaved one drops it.
    plug("12346");
    notice();
    click("StationBox");
    prompts->confirm = Prompts::Answer::Yes;
    click("StationBox");
    EXPECT_TRUE(checked("StationBox"));
    EXPECT_TRUE(form->station().batch().rows().isEmpty());
}

// The mode saved on asks at start; "no" starts with it off and the attached unit read as usual.
TEST_F(StationWindowTest, TheSavedModeAsksAtStartAndNoLeavesItOff) {
    switchOn();
    form.reset();
    const int unit = plug("12345");
    driver.unit(unit).settings.rate = 77;
    create();
    prompts->confirm = Prompts::Answer::No;
    form->show();
    QCoreApplication::processEvents();
    settle();

    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(prompts->messages[0].text,
              "Режим записи каждого подключённого устройства был включён. Продолжить?");
    EXPECT_EQ(prompts->messages[0].buttons, Prompts::Buttons::YesNo);
    EXPECT_FALSE(checked("StationBox"));
    EXPECT_FALSE(checked("UnReadBox"));
    EXPECT_EQ(text("Edit1"), "77") << "read, not written";
    for (const QByteArray &request : driver.unit(unit).textRequests())
        EXPECT_FALSE(request.startsWith("FL_SET")) << request.toStdString();
}

// The batch list lies inside the screen's free area, beside the form where there is room, for every
// place of the form and every screen width.
TEST(StationWindowPlace, LiesInsideTheAreaBesideTheFormWhereItFits) {
    const QSize window(478, 290);
    for (const int areaWidth : {800, 1024, 1280, 1366, 1920}) {
        const QRect area(0, 0, areaWidth, 740);
        for (int x = -100; x <= areaWidth; x += 7) {
            for (const int y : {-30, 0, 100, 400}) {
                const QRect form(x, y, 373, 604);
                const QRect place = PlaceBeside(form, window, area);
                SCOPED_TRACE(
                    QStringLiteral("area %1, form at %2,%3").arg(areaWidth).arg(x).arg(y).toStdString());
                ASSERT_TRUE(area.contains(place)) << place.x() << "," << place.y() << " " << place.width();
                EXPECT_GE(place.width(), 320);
                const bool roomLeft = form.left() - 8 - area.left() >= window.width();
                const bool roomRight = area.right() - form.right() - 8 >= window.width();
                if (roomLeft || roomRight) {
                    EXPECT_FALSE(place.intersects(form)) << "beside, not over the form";
                    EXPECT_EQ(place.size(), window);
                }
                if (roomLeft) {
                    EXPECT_LT(place.right(), form.left())
                        << "the left first: the demo's panel is on the right";
                }
            }
        }
    }
    // The 1280 px screen, the form in the middle: narrowed to the left room, not pushed off screen.
    const QRect form(453, 80, 373, 604);
    const QRect place = PlaceBeside(form, window, QRect(0, 0, 1280, 984));
    EXPECT_EQ(place.left(), 0);
    EXPECT_LT(place.right(), form.left());
}

TEST_F(StationWindowTest, TheBatchWindowIsPlacedOnTheScreen) {
    const QRect area = form->screen()->availableGeometry();
    for (const int x : {area.left(), area.center().x() - 180, area.right() - 365}) {
        if (form->station().batch().rows().isEmpty() && checked("StationBox"))
            click("StationBox");
        form->move(x, area.top() + 10);
        switchOn();
        EXPECT_TRUE(area.contains(batchWindow().frameGeometry())) << x;
        click("StationBox");
    }
}

// The window takes every width the placement may give it, down to the narrowest, so a narrowed
// list beside the form never spills over it: its bottom row (the count, the report button) wraps
// rather than holding the window wide. A batch's count in either case is read whole.
TEST_F(StationWindowTest, TheBatchWindowTakesTheNarrowestPlaceBesideTheForm) {
    switchOn();
    StationWindow &window = batchWindow();
    const int frame = window.frameGeometry().width() - window.width();
    EXPECT_LE(window.minimumSizeHint().width() + frame, 320);
    QLabel *count = window.countLine();
    for (const int width : {320, 360, 400, 478}) {
        window.resize(width - frame, window.height());
        QApplication::processEvents();
        EXPECT_EQ(window.frameGeometry().width(), width);
        EXPECT_LE(count->heightForWidth(count->width()), count->height()) << width;
        EXPECT_TRUE(window.rect().contains(window.reportButton()->geometry())) << width;
    }
}

} // namespace

namespace {

// Escape during one unit's identification stops that unit only; the others of the pass are written.
// Closing the window during a pass stops the pass: the units not reached are left alone.
TEST_F(StationWindowTest, EscapeStopsOneUnitAndClosingStopsThePass) {
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing);
        if (closing) {
            form.reset();
            start();
            form->record().setText(Field::edPassword, "Fleet123");
            ASSERT_TRUE(checked("StationBox")) << "kept from the first round, and confirmed at start";
        } else {
            switchOn();
        }
        for (int i = 0; i < driver.deviceCount(); ++i)
            driver.setPlugged(i, false);
        const QByteArray base = closing ? "2000" : "1000";
        const int first = plug(base + "1");
        plug(base + "2");
        plug(base + "3");
        VirtualUnit &unit = driver.unit(first);
        unit.setFault("FL_READ_VERSION", Fault::NoReply, 1); // a pause in its identification
        gate.closeWhen([&unit] { return !unit.requests().isEmpty(); });
        form->deviceChanged();
        ASSERT_TRUE(gate.waitAtGate());
        if (closing) {
            EXPECT_FALSE(form->close());
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(form.get(), &press);
        }
        gate.open();
        settle();
        QCoreApplication::processEvents();

        const QList<BatchRow> batch = form->station().batch().rows();
        ASSERT_FALSE(batch.isEmpty());
        EXPECT_EQ(batch[0].result, "Операция отменена");
        if (closing) {
            EXPECT_EQ(batch.size(), 1) << "the pass ended there";
            EXPECT_FALSE(form->isVisible());
            for (int i = first + 1; i < driver.deviceCount(); ++i)
                EXPECT_TRUE(driver.unit(i).requests().isEmpty());
        } else {
            ASSERT_EQ(batch.size(), 3);
            EXPECT_TRUE(batch[1].ok) << batch[1].result.toStdString();
            EXPECT_TRUE(batch[2].ok) << batch[2].result.toStdString();
        }
    }
}

} // namespace
