#pragma once

#include "tests/ui/window_fixture.h"
#include "ui/station_window.h"

#include <QColor>
#include <QStringList>
#include <QTreeWidget>

// The window with the provisioning station switched on over a chosen database, and units the test
// plugs into the virtual driver.
class StationWindowTest : public WindowTest {
protected:
    void SetUp() override {
        beep = [this] { ++beeps; };
        start();
        // The one set of settings the batch gets.
        form->record().setText(Field::edPassword, "Fleet123");
        form->record().setText(Field::ip, "10.0.0.1");
    }
    void chooseDatabase() {
        prompts->openAnswers = {dir.filePath("fleet")};
        click("Open");
    }
    void switchOn() {
        chooseDatabase();
        click("StationBox");
        ASSERT_TRUE(checked("StationBox"));
    }
    int plug(const QByteArray &number) {
        driver.addDevice("Quorvatex", number);
        return driver.deviceCount() - 1;
    }
    void notice() {
        form->deviceChanged();
        settle();
    }
    StationWindow &batchWindow() const {
        StationWindow *window = form->stationWindow();
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // How a row's result colour shows in rows(): only red unless a test looks at more.
    virtual QString colourMark(const QColor &colour) const {
        return colour == QColor(255, 0, 0) ? QStringLiteral(" (red)") : QString();
    }
    // Each listed row: number, result, and its colour's mark.
    QStringList rows() const {
        constexpr int result = 4;
        QStringList texts;
        QTreeWidget *list = batchWindow().list();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            texts.append(item->text(0) + " " + item->text(result) +
                         colourMark(item->foreground(result).color()));
        }
        return texts;
    }

    int beeps = 0;
};
