// The keyboard as every desktop has it: a radio group is one Tab stop at its checked button, page
// tabs move in the order they are read and answer Ctrl+Tab and Ctrl+PgDn/PgUp, Ctrl+A selects all,
// and Tab into an edit selects its text.
#include "ui/key_filters.h"
#include "ui/tab_rows.h"
#include "window_fixture.h"

#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <set>

namespace {

class KeyboardTest : public WindowTest {
public:
    void startActive() {
        start();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(focused(), static_cast<Qt::Key>(key), modifiers);
    }
    // Every stop Tab reaches from `first` until it comes back round.
    std::vector<QWidget *> cycle(QWidget *first) {
        first->setFocus(Qt::TabFocusReason);
        std::vector<QWidget *> stops{first};
        for (int i = 0; i < 300; ++i) {
            key(Qt::Key_Tab);
            if (focused() == first)
                break;
            if (focused() != stops.back())
                stops.push_back(focused());
        }
        return stops;
    }
    TabRows *views() const { return w<TabRows>("PageControl2"); }
    TabRows *pages() const { return w<TabRows>("PageControl1"); }
    void showPage(const char *name) {
        views()->setCurrentIndex(1);
        pages()->setCurrentIndex(pages()->indexOf(w(name)));
    }
    QAbstractButton *currentTab(TabRows *rows) const { return rows->tabButton(rows->currentIndex()); }
};

// Each radio group is reached by Tab once, at its checked button, for every choice in it; the other
// buttons of the group are never a stop.
TEST_F(KeyboardTest, ARadioGroupIsOneStopAtItsCheckedButton) {
    startActive();
    showPage("TabSheet1");
    const struct {
        const char *addressing, *encryption, *length;
    } choices[] = {
        {"AutoIP", "NoEncr", nullptr},     {"RadioButton6", "NoEncr", nullptr}, {"AutoIP", "WEP", "bit64"},
        {"RadioButton6", "WEP", "bit128"}, {"AutoIP", "WEP", "bit128"},
    };
    for (const auto &choice : choices) {
        SCOPED_TRACE(std::string(choice.addressing) + " " + choice.encryption);
        click(choice.addressing);
        click(choice.encryption);
        if (choice.length)
            click(choice.length);
        std::set<QString> radios;
        for (QWidget *stop : cycle(currentTab(pages())))
            if (qobject_cast<QRadioButton *>(stop))
                radios.insert(stop->objectName());
        std::set<QString> expected{choice.addressing, choice.encryption};
        if (choice.length)
            expected.insert(choice.length);
        EXPECT_EQ(radios, expected);
    }

    // The inputs' modes: every input's group, whichever mode is chosen.
    showPage("TabSheet2");
    for (const char *mode : {"RadioButton", "CheckBox", "TempBox"}) {
        SCOPED_TRACE(mode);
        for (int n = 1; n <= 4; ++n)
            click(QStringLiteral("%1%2").arg(QLatin1String(mode)).arg(n).toLatin1().constData());
        std::set<QString> radios;
        for (QWidget *stop : cycle(currentTab(pages())))
            if (qobject_cast<QRadioButton *>(stop))
                radios.insert(stop->objectName());
        std::set<QString> expected;
        for (int n = 1; n <= 4; ++n)
            expected.insert(QStringLiteral("%1%2").arg(QLatin1String(mode)).arg(n));
        EXPECT_EQ(radios, expected);
    }
}

// A click on the checked button of a group leaves it checked, for every button of every group (Qt's
// own groups took the key length's buttons in with the encryption's, and a click cleared "Без
// шифрования" on screen while the settings kept it).
TEST_F(KeyboardTest, AClickOnTheCheckedButtonKeepsItChecked) {
    startActive();
    click("WEP");
    for (int view : {1, 0}) {
        views()->setCurrentIndex(view);
        for (QRadioButton *radio : form->findChildren<QRadioButton *>()) {
            if (!radio->isVisibleTo(form.get()) || !radio->isEnabled() || radio->objectName().isEmpty())
                continue;
            SCOPED_TRACE(radio->objectName().toStdString());
            const auto field = fieldByName(radio->objectName());
            click(radio->objectName().toLatin1().constData());
            ASSERT_TRUE(radio->isChecked());
            click(radio->objectName().toLatin1().constData());
            EXPECT_TRUE(radio->isChecked()) << "clicked again";
            if (field) {
                EXPECT_TRUE(form->record().flag(*field));
            }
        }
    }
}

// Within a group the arrow keys move the choice; the group's stop moves with it, and a choice the
// program makes (a read, a reset) moves it too.
TEST_F(KeyboardTest, ArrowsMoveWithinTheGroupAndTheStopFollows) {
    startActive();
    showPage("TabSheet1");
    click("AutoIP");
    w("AutoIP")->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), w("RadioButton6"));
    EXPECT_TRUE(checked("RadioButton6"));
    EXPECT_EQ(w("RadioButton6")->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(w("AutoIP")->focusPolicy() & Qt::TabFocus, 0);

    form->record().setFlag(Field::AutoIP, true);
    EXPECT_EQ(w("AutoIP")->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(w("RadioButton6")->focusPolicy() & Qt::TabFocus, 0);
}

// The arrow keys go through the tabs in the order they are read, row after row, and stop at the
// ends; the tab row is one stop, at the current page's tab.
TEST_F(KeyboardTest, ArrowsGoThroughTheTabsInReadingOrder) {
    startActive();
    for (TabRows *rows : {pages(), views()}) {
        SCOPED_TRACE(rows->objectName().toStdString());
        views()->setCurrentIndex(1);
        rows->setCurrentIndex(0);
        currentTab(rows)->setFocus(Qt::TabFocusReason);
        for (int i = 1; i < rows->count(); ++i) {
            key(Qt::Key_Right);
            EXPECT_EQ(rows->currentIndex(), i);
            EXPECT_EQ(focused(), rows->tabButton(i));
        }
        key(Qt::Key_Right);
        EXPECT_EQ(rows->currentIndex(), rows->count() - 1) << "stops at the end";
        for (int i = rows->count() - 2; i >= 0; --i) {
            key(Qt::Key_Left);
            EXPECT_EQ(rows->currentIndex(), i);
        }
        for (int i = 0; i < rows->count(); ++i)
            EXPECT_EQ(bool(rows->tabButton(i)->focusPolicy() & Qt::TabFocus), i == rows->currentIndex()) << i;
    }
}

// Around a page tab Tab goes the same way on every page: into the page, back to its tab, and from
// the tab back to the same stop before the tab row.
TEST_F(KeyboardTest, TabAroundAPageTabIsTheSameOnEveryPage) {
    startActive();
    QWidget *before = nullptr;
    for (int i = 0; i < pages()->count(); ++i) {
        SCOPED_TRACE(i);
        showPage(pages()->page(i)->objectName().toLatin1().constData());
        QAbstractButton *tabButton = currentTab(pages());
        tabButton->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab);
        EXPECT_TRUE(pages()->page(i)->isAncestorOf(focused())) << focused()->objectName().toStdString();
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), tabButton);
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        if (!before)
            before = focused();
        EXPECT_EQ(focused(), before) << focused()->objectName().toStdString();
    }
}

// Ctrl+Tab and Ctrl+PgDn go to the next page of the page control that holds the focus, Ctrl+Shift+Tab
// and Ctrl+PgUp to the previous, round from the last to the first; the focus goes to the tab.
TEST_F(KeyboardTest, CtrlTabAndCtrlPageKeysSwitchPages) {
    startActive();
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int step;
    } keys[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_PageDown, Qt::ControlModifier, 1},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {Qt::Key_PageUp, Qt::ControlModifier, -1},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        showPage("TabSheet3");
        w("ip")->setFocus(Qt::TabFocusReason);
        const int start = pages()->currentIndex();
        for (int i = 1; i <= pages()->count(); ++i) {
            key(k.key, k.modifiers);
            const int expected =
                ((start + k.step * i) % pages()->count() + pages()->count()) % pages()->count();
            ASSERT_EQ(pages()->currentIndex(), expected) << i;
            EXPECT_EQ(focused(), currentTab(pages()));
            EXPECT_EQ(views()->currentIndex(), 1) << "the view stays";
        }
    }

    // In the simple view, a field on its pages switches those pages; the view's own tab, the views.
    views()->setCurrentIndex(0);
    auto *simplePages = w<QTabWidget>("PageControl3");
    simplePages->setCurrentIndex(0);
    w("Edit1")->setFocus(Qt::TabFocusReason);
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(simplePages->currentIndex(), 1);
    EXPECT_EQ(focused(), simplePages->tabBar());
    currentTab(views())->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(views()->currentIndex(), 1);
}

// Ctrl+A selects the whole text in every filtered edit, so what is typed next replaces it.
TEST_F(KeyboardTest, CtrlASelectsAllInTheFilteredEdits) {
    startActive();
    click("RadioButton6");
    click("WEP");
    click("Point1InGPRS");
    const struct {
        const char *name;
        const char *before, *typed;
    } edits[] = {
        {"Edit1", "30", "45"},
        {"port", "2224", "80"},
        {"ip", "10.0.0.1", "1.2.3.4"},
        {"DevIP", "10.0.0.2", "9.9.9.9"},
        {"edPassword", "ABCD1234", "Fleet123"},
        {"WiFiName", "yard", "gate"},
        {"WiFiKey", "12345", "abcde"},
        {"Point1Latd", "55", "37"},
        {"edPoint1OnTime", "10", "5"},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(KeyFilterFor(QString::fromLatin1(e.name)).has_value());
        auto *edit = w<QLineEdit>(e.name);
        edit->setText(QString::fromLatin1(e.before));
        edit->setFocus(Qt::MouseFocusReason);
        edit->deselect();
        edit->end(false);
        key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(edit->selectedText(), QString::fromLatin1(e.before));
        typeText(edit, QString::fromLatin1(e.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(e.typed));
    }
}

// Tab into an edit selects its text, on every page, ready to be typed over.
TEST_F(KeyboardTest, TabIntoAnEditSelectsItsText) {
    startActive();
    click("RadioButton6");
    click("WEP");
    click("Point1InGPRS");
    form->record().setText(Field::WiFiKey, "12345");
    int edits = 0;
    for (int i = 0; i < pages()->count(); ++i) {
        showPage(pages()->page(i)->objectName().toLatin1().constData());
        QWidget *first = currentTab(pages());
        first->setFocus(Qt::TabFocusReason);
        for (int step = 0; step < 100; ++step) {
            key(Qt::Key_Tab);
            if (focused() == first)
                break;
            auto *edit = qobject_cast<QLineEdit *>(focused());
            // The edits inside drop-downs and time editors are not the engineer's fields.
            if (!edit || edit->objectName().isEmpty() || edit->text().isEmpty())
                continue;
            ++edits;
            EXPECT_EQ(edit->selectedText(), edit->text()) << edit->objectName().toStdString();
        }
    }
    EXPECT_GE(edits, 15);
}

} // namespace
