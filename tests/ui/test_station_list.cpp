// The station's list of units in the window: the button on "Дополнительно", each listed unit its own
// values, and the units still to come in grey in the batch window.
#include "registry/device_database.h"
#include "registry/history.h"
#include "station/provisioning_station.h"
#include "tests/support/file_bytes.h"
#include "tests/ui/station_window_fixture.h"
#include "ui/tab_rows.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// The station window's fixture; its rows also mark the units still to come in grey.
class StationListTest : public StationWindowTest {
protected:
    void loadList(const QByteArray &bytes) {
        writeBytes(dir.filePath("units.csv"), bytes);
        prompts->openAnswers = {dir.filePath("units.csv")};
        click("StationList");
    }
    QString colourMark(const QColor &colour) const override {
        return colour == QColor(128, 128, 128) ? QStringLiteral(" (grey)")
                                               : StationWindowTest::colourMark(colour);
    }
};

// The button fits the page beside the check boxes: inside it, over nothing any other control shows
// (a check box shows its box and text, not the rest of its width), its text whole.
TEST_F(StationListTest, TheButtonFitsThePageWithoutMovingAnything) {
    auto *pages = form->findChild<TabRows *>("PageControl1");
    QWidget *page = w("TabSheet5");
    pages->setCurrentIndex(pages->indexOf(page));
    QApplication::processEvents();
    auto *button = w<QPushButton>("StationList");
    EXPECT_EQ(button->parentWidget(), page);
    EXPECT_TRUE(button->isVisible());
    const QRect g = button->geometry();
    EXPECT_TRUE(QRect(QPoint(0, 0), page->size()).contains(g)) << page->width() << "x" << page->height();
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, g.width());
    for (QWidget *other : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == button || !other->isVisible())
            continue;
        QRect shown = other->geometry();
        if (auto *box = qobject_cast<QCheckBox *>(other))
            shown.setWidth(box->sizeHint().width());
        EXPECT_FALSE(shown.intersects(g)) << other->objectName().toStdString();
    }
    EXPECT_EQ(w("VerifyBox")->pos(), QPoint(31, 186));
    EXPECT_EQ(w("StationBox")->geometry(), QRect(22, 232, 327, 17));
    form->grab().save(dir.filePath("page-more.png"));
}

// Wherever the button shows, a click reaches it and nothing else: no neighbour's width lies over
// any of its pixels, and the check box beside it still takes a click on its own text.
TEST_F(StationListTest, EveryPixelOfTheButtonTakesTheClick) {
    auto *pages = form->findChild<TabRows *>("PageControl1");
    QWidget *page = w("TabSheet5");
    pages->setCurrentIndex(pages->indexOf(page));
    QApplication::processEvents();
    auto *button = w<QPushButton>("StationList");
    const QRect g = button->geometry();
    QStringList missed;
    for (int y = g.top(); y <= g.bottom(); ++y)
        for (int x = g.left(); x <= g.right(); ++x)
            if (QWidget *hit = page->childAt(x, y); hit != button && !button->isAncestorOf(hit))
                missed << QStringLiteral("(%1,%2) %3").arg(x).arg(y).arg(hit ? hit->objectName() : "none");
    EXPECT_TRUE(missed.isEmpty()) << missed.size() << " of " << g.width() * g.height() << ", first "
                                  << missed.value(0).toStdString();

    int clicks = 0;
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    const int points[] = {1, g.width() / 4, g.width() / 2, g.width() * 3 / 4, g.width() - 2};
    // Through the window system, as the mouse does: the window finds the widget under the point.
    const auto clickAt = [&](QWidget *widget, QPoint at) {
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, widget->mapTo(form.get(), at));
        QApplication::processEvents();
    };
    for (int x : points)
        clickAt(button, QPoint(x, g.height() / 2));
    EXPECT_EQ(clicks, int(std::size(points)));

    auto *verify = w<QCheckBox>("VerifyBox");
    const bool before = verify->isChecked();
    clickAt(verify, QPoint(verify->sizeHint().width() - 4, verify->height() / 2));
    EXPECT_NE(verify->isChecked(), before) << "the check box's text still takes its click";
    EXPECT_LE(verify->sizeHint().width(), verify->width());
}

TEST_F(StationListTest, ListedUnitsGetTheirOwnValuesAndTheRestWaitInGrey) {
    loadList("\xEF\xBB\xBFНомер;SERVER.Port;NET.AutoIP;NET.DevIP\r\n"
             "12345;7001;0;10.1.1.5\r\n"
             "12347;7003;;\r\n"
             "12349;7009;;\r\n");
    EXPECT_FALSE(form->commandInfo().isRed()) << form->commandInfo().text().toStdString();
    EXPECT_EQ(form->commandInfo().text(), "Список устройств: units.csv, устройств: 3");
    const QString port = form->record().text(Field::port);
    switchOn();
    EXPECT_EQ(rows(), QStringList({"12345 не подключено (grey)", "12347 не подключено (grey)",
                                   "12349 не подключено (grey)"}));

    const int first = plug("12345");
    const int stranger = plug("12346");
    notice();
    EXPECT_EQ(rows(), QStringList({"12345 Записано и проверено", "12346 нет в списке партии (red)",
                                   "12347 не подключено (grey)", "12349 не подключено (grey)"}));
    EXPECT_TRUE(driver.unit(stranger).requests().isEmpty()) << "not a word to a unit the list does not hold";
    const int third = plug("12347");
    notice();
    EXPECT_EQ(rows(), QStringList({"12345 Записано и проверено", "12346 нет в списке партии (red)",
                                   "12347 Записано и проверено", "12349 не подключено (grey)"}));

    EXPECT_EQ(driver.unit(first).settings.network.value("SERPORT"), "7001");
    EXPECT_EQ(driver.unit(first).settings.network.value("DEVIP"), "10.1.1.5");
    EXPECT_EQ(driver.unit(third).settings.network.value("SERPORT"), "7003");
    EXPECT_EQ(driver.unit(third).settings.network.value("DHCP"), "1");
    // The window keeps the batch's own settings, not the last unit's row.
    EXPECT_EQ(form->record().text(Field::port), port);
    EXPECT_TRUE(form->record().flag(Field::AutoIP));

    // The list does not change under a batch.
    loadList("n;SERVER.Port\n1;2\n");
    EXPECT_TRUE(form->commandInfo().isRed());
    EXPECT_EQ(form->station().manifest()->rows().size(), 3);
}

// Each row names the list's row its unit got, as the command line's rows and the report do: the
// units written, the stranger (none), and the units still to come; the history keeps it too. A
// batch without a list has no such column.
TEST_F(StationListTest, EachRowNamesTheListsRowItsUnitGot) {
    switchOn();
    QTreeWidget *list = batchWindow().list();
    const int column = 3;
    EXPECT_TRUE(list->isColumnHidden(column)) << "no list, no column";
    EXPECT_EQ(list->headerItem()->text(column), "Строка списка");
    plug("12340");
    notice();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_TRUE(list->isColumnHidden(column));
    EXPECT_EQ(list->topLevelItem(0)->text(column), QString());
    click("StationBox"); // off: the list changes only between batches
    ASSERT_FALSE(checked("StationBox"));

    loadList("Номер;SERVER.Port\r\n12345;7001\r\n12347;7003\r\n12349;7009\r\n");
    switchOn();
    EXPECT_FALSE(list->isColumnHidden(column));
    plug("12347");
    plug("12346");
    notice();
    const auto shown = [&] {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(0) + " [" + list->topLevelItem(i)->text(column) + "]";
        return texts;
    };
    EXPECT_EQ(
        shown().join(" | ").toStdString(),
        "12347 [units.csv, строка 3] | 12346 [] | 12345 [units.csv, строка 2] | 12349 [units.csv, строка 4]");
    EXPECT_EQ(rows().join(" | ").toStdString(),
              "12347 Записано и проверено | 12346 нет в списке партии (red) | "
              "12345 не подключено (grey) | 12349 не подключено (grey)");
    // The columns before the result fit their texts, so the list's row is read whole.
    const QString longest = QStringLiteral("units.csv, строка 3");
    EXPECT_GE(list->columnWidth(column), list->fontMetrics().horizontalAdvance(longest));
    EXPECT_GT(list->columnWidth(4), 0);

    QString error;
    const auto history = form->database().history(HistoryFilter{12347, std::nullopt}, &error);
    ASSERT_TRUE(history) << error.toStdString();
    ASSERT_FALSE(history->empty());
    EXPECT_TRUE(history->back().status.endsWith("\nСписок партии: units.csv, строка 3"))
        << history->back().status.toStdString();
}

TEST_F(StationListTest, ABadListIsRefusedWhole) {
    loadList("Номер;SERVER.Port\n12345;7001\n12345;7002\n");
    EXPECT_TRUE(form->commandInfo().isRed());
    EXPECT_EQ(form->commandInfo().text(),
              "units.csv: строка 3, столбец 1 (Номер): устройство 12345 уже есть в строке 2");
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages[0].text.contains("строка 3, столбец 1"));
    EXPECT_FALSE(form->station().manifest().has_value());
}

} // namespace
