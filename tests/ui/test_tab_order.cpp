#include "ui/tab_rows.h"
#include "window_fixture.h"

#include <QTabWidget>

namespace {

class TabOrderTest : public WindowTest {
public:
    void startActive() {
        start();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The address edits take part only when the addresses are typed in.
        click("RadioButton6");
    }
    QWidget *tab() {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from, Qt::Key_Tab);
        return QApplication::focusWidget();
    }
    // Where Tab goes from each stop, starting at `first`, until it comes back round or leaves the
    // page (a stop outside `page`).
    std::vector<QWidget *> tour(QWidget *first, QWidget *page) {
        first->setFocus(Qt::TabFocusReason);
        std::vector<QWidget *> stops{first};
        for (int i = 0; i < 200; ++i) {
            QWidget *next = tab();
            if (!next || next == first || !page->isAncestorOf(next))
                break;
            // A time editor takes Tab itself once, from its hours to its minutes.
            if (next != stops.back())
                stops.push_back(next);
        }
        return stops;
    }
    QRect placeOf(const QWidget *widget) const {
        return QRect(widget->mapTo(form.get(), QPoint(0, 0)), widget->size());
    }
    // b is read after a: on a lower line, or on the same line further right.
    bool readsAfter(const QWidget *a, const QWidget *b) const {
        const QRect pa = placeOf(a), pb = placeOf(b);
        const bool lower = pb.center().y() > pa.bottom() - 4;
        const bool sameLineRight = std::abs(pb.top() - pa.top()) < 12 && pb.left() > pa.left();
        return lower || sameLineRight;
    }
    void expectReadingOrder(const std::vector<QWidget *> &stops) {
        for (std::size_t i = 1; i < stops.size(); ++i)
            EXPECT_TRUE(readsAfter(stops[i - 1], stops[i]))
                << stops[i - 1]->objectName().toStdString() << " -> " << stops[i]->objectName().toStdString();
    }
    static QString names(const std::vector<QWidget *> &stops) {
        QStringList list;
        for (const QWidget *stop : stops)
            list << (stop->objectName().isEmpty() ? QString::fromLatin1(stop->metaObject()->className())
                                                  : stop->objectName());
        return list.join(QStringLiteral(" "));
    }
};

// In the simple view the address panel, the recording panel and the server panel stand one under
// the other: Tab goes from "Шлюз" into the recording panel and from its end to the server's IP.
TEST_F(TabOrderTest, SimpleViewFollowsThePanelsDownThePage) {
    startActive();
    w<TabRows>("PageControl2")->setCurrentIndex(0);
    const std::vector<QWidget *> stops = tour(w("RadioButton6"), w("TabSheet12"));
    EXPECT_EQ(names(stops).toStdString(), "RadioButton6 DevIP Netmask DefGW WriteMethod Edit1 "
                                          "cbSendMethod Edit2 ip port edPassword");
    expectReadingOrder(stops);

    // With sending by time the times are stops too, in their row.
    choose("cbSendMethod", 2);
    EXPECT_EQ(names(tour(w("Edit2"), w("TabSheet12"))).toStdString(),
              "Edit2 SendTime1 SendTime2 SendTime3 OnTime1 OnTime2 OnTime3 ip port edPassword");
}

// Every page of the extended view, and the simple view's inputs page, is toured in reading order.
TEST_F(TabOrderTest, EveryPageIsReadTopToBottomLeftToRight) {
    startActive();
    choose("cbSendMethod", 2);
    click("WEP");
    click("Point1InGPRS");
    const struct {
        int view;
        const char *page;
        const char *first;
    } pages[] = {
        {1, "TabSheet1", "AutoIP"},    {1, "TabSheet3", "ip"},           {1, "TabSheet4", "WriteMethod"},
        {1, "TabSheet2", "InputBox1"}, {1, "TabSheet7", "AnalogWrite1"}, {1, "TabSheet8", "Point1Latd"},
        {1, "TabSheet5", "StaticBox"}, {0, "TabSheet13", "InputBox1"},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.page);
        w<TabRows>("PageControl2")->setCurrentIndex(p.view);
        QWidget *page = w(p.page);
        if (p.view == 1)
            w<TabRows>("PageControl1")->setCurrentIndex(w<TabRows>("PageControl1")->indexOf(page));
        else
            w<QTabWidget>("PageControl3")->setCurrentWidget(page);
        const std::vector<QWidget *> stops = tour(w(p.first), page);
        EXPECT_GT(stops.size(), 2u);
        SCOPED_TRACE(names(stops).toStdString());
        expectReadingOrder(stops);
    }
}

} // namespace
