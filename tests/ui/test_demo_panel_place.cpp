// The demo's tool window and the station's batch window, both beside the main window: neither may
// hide the other (the tool window's "Следующее устройство" is what the batch is driven with).
#include "app/demo_panel.h"
#include "tests/ui/window_fixture.h"
#include "ui/station_window.h"

#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString rectText(const QRect &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Every place of the form on a 1024 x 768 screen (and on two others): the batch window goes where
// the window puts it, the panel beside the form clear of both, inside the screen.
TEST(DemoPanelPlace, ClearOfTheFormAndTheBatchWindowWhereverTheFormStands) {
    VirtualClock clock;
    VirtualD2xx driver{clock};
    DemoPanel sample(driver, {}, -1);
    // The outer sizes as a window manager's frame makes them.
    const QSize frame(2, 28);
    const QSize form = QSize(365, 574) + frame;
    const QSize batch = QSize(470, 260) + frame;
    const QSize panel = sample.sizeHint() + frame;
    for (const QRect &area : {QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 738), QRect(0, 24, 1280, 1000)}) {
        int checked = 0;
        for (int y = area.top(); y + form.height() <= area.bottom() + 1; y += 5)
            for (int x = area.left(); x + form.width() <= area.right() + 1; x += 5) {
                const QRect formPlace(QPoint(x, y), form);
                const QRect batchPlace = PlaceBeside(formPlace, batch, area);
                for (const QRect &shownBatch : {QRect(), batchPlace}) {
                    const QRect place = DemoPanel::placeApart(formPlace, shownBatch, panel, area);
                    const std::string where = "form " + rectText(formPlace).toStdString() + ", batch " +
                                              rectText(shownBatch).toStdString() + ", panel " +
                                              rectText(place).toStdString();
                    ASSERT_EQ(place.size(), panel) << where;
                    ASSERT_TRUE(area.contains(place)) << where;
                    ASSERT_FALSE(place.intersects(shownBatch)) << where;
                    ASSERT_FALSE(place.intersects(formPlace)) << where;
                    ++checked;
                }
            }
        EXPECT_GT(checked, 100);
    }
    // With no batch window and room on the right the panel stands where it always stood.
    EXPECT_EQ(
        DemoPanel::placeApart(QRect(100, 50, 367, 602), QRect(), panel, QRect(0, 0, 1024, 768)).topLeft(),
        QPoint(100 + 367 + 16, 50));
}

// The panel and the batch window on the screen the test runs on (800 x 600 offscreen: room for
// all three with the form at its left edge): when the station is switched on, the batch window
// takes its place beside the form and the panel makes way for it.
class DemoPanelWindow : public WindowTest {
protected:
    void SetUp() override {
        create();
        panel = new DemoPanel(driver, *form);
        form->show();
        QApplication::processEvents();
        settle();
        QTest::qWait(10);
    }
    DemoPanel *panel = nullptr;
};

TEST_F(DemoPanelWindow, TheBatchWindowAndThePanelLieApart) {
    ASSERT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->frameGeometry().intersects(form->frameGeometry()));
    form->move(form->screen()->availableGeometry().topLeft());
    QApplication::processEvents();
    prompts->openAnswers = {dir.filePath("fleet")};
    click("Open");
    click("StationBox");
    ASSERT_TRUE(checked("StationBox"));
    StationWindow *batch = form->stationWindow();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(batch->isVisible());
    QTest::qWait(10);
    const std::string where = "form " + rectText(form->frameGeometry()).toStdString() + ", batch " +
                              rectText(batch->frameGeometry()).toStdString() + ", panel " +
                              rectText(panel->frameGeometry()).toStdString();
    EXPECT_FALSE(panel->frameGeometry().intersects(batch->frameGeometry())) << where;
    EXPECT_FALSE(panel->frameGeometry().intersects(form->frameGeometry())) << where;
    EXPECT_FALSE(batch->frameGeometry().intersects(form->frameGeometry())) << where;
    // The button the batch is driven with is in sight, and a click on it reaches it.
    QPushButton *next = panel->nextUnitButton();
    EXPECT_FALSE(QRect(next->mapToGlobal(QPoint()), next->size()).intersects(batch->frameGeometry()));

    // The batch window moved by hand: the panel makes way again.
    batch->move(panel->pos());
    QTest::qWait(10);
    EXPECT_FALSE(panel->frameGeometry().intersects(batch->frameGeometry()))
        << rectText(batch->frameGeometry()).toStdString() << " / "
        << rectText(panel->frameGeometry()).toStdString();
}

} // namespace
