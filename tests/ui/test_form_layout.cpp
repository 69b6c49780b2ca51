// The window's composition as the form description builds it: places, fonts, hidden controls, a
// control for every record field, the wrapping tab rows, and room for every caption.
#include "record/fields.h"
#include "settings/language.h"
#include "tests/ui/caption_room.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_form.h"
#include "ui/main_form_layout.h"
#include "ui/tab_rows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Expected position of one control. The rectangle is relative to the direct parent widget, while
// the parent named here is the nearest ancestor that has a name; the two differ where an unnamed
// helper widget lies between.
struct Place {
    const char *name;
    const char *parent;
    // Left, top, width and height: DevIP's {6, 62, 93, 21} starts 6 pixels in and 62 down inside
    // Panel2.
    QRect rect;
};

// Places copied from the window's layout table; a handful per page and the bottom area.
const Place places[] = {
    {"PageControl2", "MainForm", {0, 0, 369, 437}},
    {"SerNum", "MainForm", {276, 0, 85, 24}},
    {"Button5", "MainForm", {10, 438, 345, 24}},
    {"CommandInfo", "MainForm", {8, 512, 345, 49}},
    {"Button2", "MainForm", {824, 248, 75, 25}},
    {"PageControl3", "TabSheet10", {2, 0, 355, 367}},
    {"PageControl1", "TabSheet11", {0, 0, 359, 402}},
    {"Panel2", "TabSheet1", {8, -1, 333, 95}},
    {"DevIP", "Panel2", {6, 62, 93, 21}},
    {"GroupBox3", "TabSheet1", {8, 98, 333, 225}},
    {"rgWiFiType", "GroupBox3", {9, 14, 316, 58}},
    {"Panel4", "TabSheet3", {8, 8, 333, 53}},
    {"edPassword", "Panel4", {250, 22, 73, 21}},
    {"Panel3", "TabSheet4", {8, 8, 333, 178}},
    {"SendTime2", "Panel3", {208, 116, 54, 21}},
    {"OnTime2", "Panel3", {208, 143, 54, 21}},
    {"Panel1", "TabSheet2", {8, 8, 333, 225}},
    {"Panel14", "Panel1", {178, 90, 65, 19}},
    {"TempBox3", "Panel14", {40, 0, 17, 17}},
    {"CounterTime34", "Panel1", {284, 187, 41, 21}},
    {"DigitDefault", "TabSheet2", {6, 236, 339, 31}},
    {"Panel11", "TabSheet7", {8, 8, 333, 145}},
    {"AnalogTime", "TabSheet7", {264, 211, 41, 21}},
    {"GroupBox1", "TabSheet8", {10, 3, 343, 89}},
    {"GroupBox2", "TabSheet8", {8, 95, 343, 89}},
    {"GroupBox4", "TabSheet8", {8, 190, 343, 89}},
    {"Point2OutGPRS", "GroupBox2", {319, 32, 17, 17}},
    {"Point3OutGPRS", "GroupBox4", {320, 32, 17, 17}},
    {"edPoint3OnTime", "GroupBox4", {296, 55, 37, 21}},
    {"Panel16", "GroupBox5", {246, 18, 85, 25}},
    {"ButtonReset", "TabSheet5", {39, 292, 273, 33}},
};

// Controls that carry values but are never shown.
const char *const hiddenControls[] = {"rgWiFiType",   "Point1InOut", "Point1OutOut", "Point2InOut",
                                      "Point2OutOut", "Point3InOut", "Point3OutOut", "Label53",
                                      "Label65",      "Label77",     "Button2"};

// Check boxes whose caption is hidden by their width on purpose: the column head names them.
const char *const captionHiddenByWidth[] = {"GPRS1", "GPRS2", "GPRS3", "GPRS4"};

// Expected font of one control as resolved by Qt, so a font inherited from a container counts as
// well as one set on the control.
struct FontCase {
    const char *name;
    int pixels;
    bool bold;
    QColor colour; // invalid: the palette's own
};

const FontCase fonts[] = {
    {"Label11", 13, false, QColor(0, 0, 128)}, // takes its group box's font
    {"DevIP", 11, false, {}},
    {"Button5", 19, true, QColor(255, 0, 0)},
    {"Label26", 15, true, QColor(255, 0, 0)},
    {"Label45", 7, true, {}},
    {"Label47", 13, true, {}},
    {"Label15", 16, false, QColor(0, 0, 128)},
    {"ButtonReset", 13, true, QColor(255, 0, 0)},
    {"Label76", 10, false, QColor(0, 128, 0)},
    {"Label2", 13, false, {}},
};

// Searches the whole tree below the form and returns null when no widget has the name. Callers
// that use the result unchecked rely on the name being in the layout.
QWidget *child(QWidget *form, const char *name) {
    return form->findChild<QWidget *>(QLatin1String(name));
}

// Where a label's text is drawn inside its rectangle.
QRect textArea(QLabel *label) {
    // Begins with the whole label, shrinks it to the space the text needs and shifts it by the
    // alignment. A text 40 wide in a label 100 wide starts at 0 when left-aligned, at 30 when
    // centred and at 60 when right-aligned. The result is in the parent's coordinates, like a
    // sibling's geometry().
    const QRect g = label->geometry();
    const Qt::Alignment align = label->alignment();
    QRect area = g;
    if (label->wordWrap()) {
        // Wrapped text may use the full width, so only the height shrinks. The minimum keeps the
        // area within the label, which clips whatever does not fit.
        area.setHeight(std::min(g.height(), label->heightForWidth(g.width())));
    } else {
        area.setWidth(std::min(g.width(), label->sizeHint().width()));
        area.setHeight(std::min(g.height(), label->sizeHint().height()));
        // Left alignment needs no step, because the area already starts at the label's left edge.
        if (align & Qt::AlignRight)
            area.moveRight(g.right());
        else if (align & Qt::AlignHCenter)
            area.moveLeft(g.left() + (g.width() - area.width()) / 2);
    }
    // Applies to wrapped and single-line labels alike; top-aligned text stays where it is. A text
    // 19 high centred in a label 49 high moves down by 15.
    if (align & Qt::AlignVCenter)
        area.moveTop(g.top() + (g.height() - area.height()) / 2);
    else if (align & Qt::AlignBottom)
        area.moveBottom(g.bottom());
    return area;
}

// Labels on the shown pages whose text runs into a neighbouring control.
QStringList labelsRunningIntoNeighbours(QWidget *form) {
    // Compares the text area of each visible, named label with its visible, named siblings and
    // returns one line per overlap; an empty list means there is none. Pages that are not shown
    // contribute nothing, so the caller has to bring up each page in turn.
    QStringList hits;
    for (QLabel *label : form->findChildren<QLabel *>()) {
        QWidget *parent = label->parentWidget();
        // The unit's number lies over the view switcher's row on purpose, and the link under the
        // status line shares its last pixels.
        if (label->objectName().isEmpty() || label->text().isEmpty() || !label->isVisible() ||
            label->objectName() == QLatin1String("SerNum") || label->objectName() == QLatin1String("Link"))
            continue;
        const QRect area = textArea(label);
        // Direct children only: rectangles can be compared as they are only when they share a
        // parent.
        for (QWidget *sibling : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Null when the sibling is not a label. A pair of labels is examined from the one
            // whose name sorts first, so "Label2" reports "Label3" but not the other way round.
            auto *other = qobject_cast<QLabel *>(sibling);
            // Two labels are compared by their texts, once per pair.
            if (sibling == label || (other && sibling->objectName() < label->objectName()) ||
                sibling->objectName().isEmpty() || !sibling->isVisible())
                continue;
            // A label counts with its text and any other control with its whole rectangle. Areas
            // that merely touch do not intersect: pixels 0 to 9 and 10 to 19 are apart.
            if (area.intersects(other ? textArea(other) : sibling->geometry()))
                hits << QStringLiteral("%1 into %2").arg(label->objectName(), sibling->objectName());
        }
    }
    return hits;
}

// Every control on the shown pages whose rectangle reaches past its parent's client area.
QStringList outsideTheirParent(QWidget *form) {
    // Returns one line for each control that leaves its parent, with the parent's size. As with
    // the labels, only parents that are visible at the moment are examined.
    QStringList outside;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        QWidget *parent = w->parentWidget();
        // Direct children of the form are skipped, as PageControl2 is 369 wide on a form of 365.
        // So are the inner parts of combo boxes and spin boxes, which Qt places itself, and
        // Button2, which stands at x 824.
        if (w->objectName().isEmpty() || w->objectName() == QLatin1String("Button2") || !parent ||
            parent == form || parent->objectName().isEmpty() || qobject_cast<TabRows *>(parent) ||
            qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent) ||
            !w->isVisibleTo(parent) || !parent->isVisible())
            continue;
        // Panel2 sits one pixel above its page in the extended view's description; the view
        // switch puts it at 0.
        const QRect g = w->geometry();
        if (g.right() > parent->width() || g.bottom() > parent->height() || g.left() < 0 || g.top() < -1)
            outside << QStringLiteral("%1 in %2 (%3x%4)")
                           .arg(w->objectName(), parent->objectName())
                           .arg(parent->width())
                           .arg(parent->height());
    }
    return outside;
}

// Tests on the bare layout from createMainFormLayout(), without the driver, clock and operations
// of the whole window. A new form is built for each test, so pages switched by one test do not
// affect the next.
class FormLayout : public ::testing::Test {
protected:
    void SetUp() override {
        form = createMainFormLayout();
        // Visibility and final sizes exist only once the form is shown and its pending events have
        // been handled, hence both steps before a test measures anything.
        form->show();
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> form;
};

TEST_F(FormLayout, FixedClientAreaOfTheWindow) {
    EXPECT_EQ(form->objectName(), "MainForm");
    EXPECT_EQ(form->size(), QSize(365, 574));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), QSize(365, 574));
    EXPECT_EQ(form->maximumSize(), QSize(365, 574));
}

TEST_F(FormLayout, ControlsSitInTheirContainersAtTheirPlaces) {
    for (const Place &place : places) {
        SCOPED_TRACE(place.name);
        QWidget *w = child(form.get(), place.name);
        // Fatal, because the lines below use the pointer; the trace above adds the control's name
        // to the message.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), place.rect);
        QWidget *parent = w->parentWidget();
        // The stacked pages of the tab rows and of a tab widget sit inside helper widgets.
        while (parent && parent->objectName().isEmpty())
            parent = parent->parentWidget();
        // The walk upwards ends in null when no ancestor has a name.
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(parent->objectName(), place.parent);
    }
}

TEST_F(FormLayout, FontsInPixelsWeightsAndColours) {
    for (const FontCase &c : fonts) {
        SCOPED_TRACE(c.name);
        QWidget *w = child(form.get(), c.name);
        ASSERT_NE(w, nullptr);
        // A font set in points reports -1 here, so this also shows that the size was given in
        // pixels and does not vary with the screen's resolution.
        EXPECT_EQ(w->font().pixelSize(), c.pixels);
        EXPECT_EQ(w->font().bold(), c.bold);
        EXPECT_EQ(w->font().family(), "DejaVu Sans");
        if (c.colour.isValid()) {
            // foregroundRole() picks the palette entry the widget draws its text with, so labels
            // and buttons go through one check. The Active group is named so that the result does
            // not depend on which window has the focus.
            EXPECT_EQ(w->palette().color(QPalette::Active, w->foregroundRole()), c.colour);
        }
    }
    // A coloured control still greys out when it is disabled.
    QWidget *reset = child(form.get(), "ButtonReset");
    // The Disabled group is a palette entry of its own; a red set for all groups would show here.
    EXPECT_NE(reset->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(255, 0, 0));
}

// The field's name is the link between record and form: a field without a widget of exactly that
// name fails, and so does one whose widget cannot hold its kind of value.
TEST_F(FormLayout, EveryRecordFieldHasAControlOfItsKind) {
    for (const FieldInfo &info : allFields()) {
        SCOPED_TRACE(info.name.toStdString());
        QWidget *w = form->findChild<QWidget *>(info.name);
        ASSERT_NE(w, nullptr);
        switch (info.kind) {
        case FieldKind::Text:
            // Text fields come as three kinds of widget, tried in turn: drop-down, edit, and label
            // for texts that are only shown.
            if (auto *combo = qobject_cast<QComboBox *>(w)) {
                // The hemispheres: an editable drop-down offering its letters.
                EXPECT_TRUE(combo->isEditable());
                QStringList items;
                for (int i = 0; i < combo->count(); ++i)
                    items << combo->itemText(i);
                // The lists must agree in order as well as in content.
                EXPECT_EQ(items, info.items);
            } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                // The key's limit follows bit64 at run time and is kept on typing, not by the edit.
                if (info.maxLength > 0 && info.field != Field::WiFiKey) {
                    // A maxLength of 0 sets no expectation, so only fields that state a limit are
                    // compared.
                    EXPECT_EQ(edit->maxLength(), info.maxLength);
                }
            } else {
                EXPECT_NE(qobject_cast<QLabel *>(w), nullptr) << "identity texts are panel captions";
            }
            break;
        case FieldKind::Choice:
            // A choice is either a drop-down or a group box of radio buttons; both must offer the
            // field's items in the same order, since the record stores the choice as an index.
            if (auto *combo = qobject_cast<QComboBox *>(w)) {
                QStringList items;
                for (int i = 0; i < combo->count(); ++i)
                    items << combo->itemText(i);
                EXPECT_EQ(items, info.items);
            } else {
                auto *group = qobject_cast<QGroupBox *>(w);
                ASSERT_NE(group, nullptr);
                // Only the box's own buttons count, so radio buttons in a container nested inside
                // it would not be mixed in.
                const auto buttons =
                    group->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
                QStringList items;
                for (QRadioButton *b : buttons)
                    items << b->text();
                EXPECT_EQ(items, info.items);
            }
            break;
        case FieldKind::Flag: {
            // The common base class takes in check boxes and radio buttons. isCheckable() then
            // rules out an ordinary push button, which has no state to store.
            auto *button = qobject_cast<QAbstractButton *>(w);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isCheckable());
            break;
        }
        case FieldKind::Time: {
            auto *time = qobject_cast<QTimeEdit *>(w);
            ASSERT_NE(time, nullptr);
            EXPECT_EQ(time->displayFormat(), "HH:mm");
            EXPECT_EQ(time->time(), QTime(0, 0));
            break;
        }
        }
    }
}

TEST_F(FormLayout, ListOnlyAndTypedDropDowns) {
    for (const char *name : {"WriteMethod", "cbSendMethod"})
        EXPECT_FALSE(form->findChild<QComboBox *>(name)->isEditable()) << name;
    // These accept typed text, although some of them stand for a choice in the record.
    for (const char *name : {"Sert", "InputBox1", "InputBox4", "AnalogMethod", "Point2NS", "Point3EW"})
        EXPECT_TRUE(form->findChild<QComboBox *>(name)->isEditable()) << name;
    // Qt selects the first item when an empty drop-down is filled, so index 1 shows that the
    // layout sets this choice itself.
    EXPECT_EQ(form->findChild<QComboBox *>("AnalogMethod")->currentIndex(), 1);
    EXPECT_EQ(form->findChild<QComboBox *>("WriteMethod")->currentIndex(), 0);
}

TEST_F(FormLayout, StartsWithTheFieldsTheSettingsFillEmptyAndPointOnTimesDisabled) {
    for (const char *name :
         {"Edit1", "Edit2", "edPassword", "WiFiName", "WiFiKey", "Point1Latd", "Point2Lonmm", "Point3Rad"})
        EXPECT_TRUE(form->findChild<QLineEdit *>(name)->text().isEmpty()) << name;
    for (const char *name : {"edPoint1OnTime", "edPoint2OnTime", "edPoint3OnTime"})
        EXPECT_FALSE(child(form.get(), name)->isEnabled()) << name;
    // 32767 is QLineEdit's own default, so the layout has set no limit for the key.
    EXPECT_EQ(form->findChild<QLineEdit *>("WiFiKey")->maxLength(), 32767) << "the key's limit follows bit64";
    // The run of spaces is part of the caption and is compared as it stands.
    EXPECT_EQ(form->findChild<QLabel *>("WiFiLabel")->text(), "Ключ сети (5 ASCII или     10 HEX символов)");
}

TEST_F(FormLayout, HiddenControlsStayHiddenOnEveryPage) {
    auto *pages = form->findChild<TabRows *>("PageControl1");
    // A control on a covered page is invisible anyway, so the check means something only while its
    // own page is in front. The simple view is not opened here.
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        for (const char *name : hiddenControls)
            EXPECT_FALSE(child(form.get(), name)->isVisible()) << name << " on page " << i;
    }
}

TEST_F(FormLayout, TabRowsShowEveryPageCaptionInOrder) {
    // Expected captions from left to right and top to bottom, with the page that is in front at
    // the start.
    struct Rows {
        const char *name;
        QStringList captions;
        int current;
    };
    const Rows rows[] = {
        {"PageControl2", {"Простой вид", "Расширенный вид"}, 1},
        {"PageControl1",
         {"Настройки  WiFi", "Настройки сервера", "Настройки устройства", "Цифровые входы",
          "Аналоговые входы", "Контрольные точки", "Дополнительно"},
         0},
    };
    for (const Rows &r : rows) {
        SCOPED_TRACE(r.name);
        auto *tabs = form->findChild<TabRows *>(r.name);
        ASSERT_NE(tabs, nullptr);
        // Fatal, because the loop below indexes the captions by tab number.
        ASSERT_EQ(tabs->count(), r.captions.size());
        EXPECT_EQ(tabs->currentIndex(), r.current);
        for (int i = 0; i < tabs->count(); ++i) {
            EXPECT_EQ(tabs->tabText(i), r.captions[i]);
            QAbstractButton *button = tabs->tabButton(i);
            EXPECT_TRUE(button->isVisible());
            EXPECT_TRUE(tabs->rect().contains(button->geometry())) << "tab " << i << " is cut off";
            // The width is measured in the button's own font, so a wider font cannot cut a caption
            // unnoticed.
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(r.captions[i])) << i;
        }
    }
    // The seven captions do not fit side by side in the form's width, so this page control must
    // have wrapped.
    EXPECT_GT(form->findChild<TabRows *>("PageControl1")->rowCount(), 1);

    // The simple view uses Qt's ordinary tab widget, which is why it is checked apart from the
    // wrapping rows.
    auto *simple = form->findChild<QTabWidget *>("PageControl3");
    ASSERT_EQ(simple->count(), 2);
    EXPECT_EQ(simple->tabText(0), "Настройки устройства");
    EXPECT_EQ(simple->tabText(1), "Настройки входов");
    EXPECT_EQ(simple->currentWidget()->objectName(), "TabSheet12");
}

TEST_F(FormLayout, EveryCaptionHasRoom) {
    // Problems are gathered and reported together, so one run names each cut caption instead of
    // only the first.
    QStringList cut;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (std::find_if(std::begin(captionHiddenByWidth), std::end(captionHiddenByWidth),
                         [&](const char *n) { return w->objectName() == QLatin1String(n); }) !=
            std::end(captionHiddenByWidth))
            continue;
        // An empty string means that the caption fits. Widgets on covered pages are passed in too.
        const QString problem = captionProblem(w);
        if (!problem.isEmpty())
            cut << problem;
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
}

// Pages get their size only when shown, so each is looked at in turn.
void forEveryPage(QWidget *form, const std::function<void(const QString &)> &check) {
    // Brings each page of both views to the front and calls the check with a description of the
    // place. The form is left on the last page of the extended view, so a caller that needs
    // another page must select it afterwards.
    auto *views = form->findChild<TabRows *>("PageControl2");
    auto *extended = form->findChild<TabRows *>("PageControl1");
    auto *simple = form->findChild<QTabWidget *>("PageControl3");
    for (int view = 0; view < views->count(); ++view) {
        views->setCurrentIndex(view);
        // View 0 is the simple one, with its pages in PageControl3; view 1 is the extended one,
        // with its pages in PageControl1. With 2 and 7 pages the check runs 9 times.
        const int pages = view == 0 ? simple->count() : extended->count();
        for (int page = 0; page < pages; ++page) {
            if (view == 0)
                simple->setCurrentIndex(page);
            else
                extended->setCurrentIndex(page);
            // The newly shown page gets its size while these events are handled; measuring earlier
            // would see the old one.
            QApplication::processEvents();
            check(QStringLiteral("view %1 page %2").arg(view).arg(page));
        }
    }
}

TEST_F(FormLayout, EveryControlFitsInsideItsPageOrContainer) {
    // The helper sees visible parents only, so it is run anew for each page.
    forEveryPage(form.get(), [&](const QString &where) {
        const QStringList outside = outsideTheirParent(form.get());
        EXPECT_TRUE(outside.isEmpty()) << where.toStdString() << ":\n" << outside.join('\n').toStdString();
    });
}

TEST_F(FormLayout, NoLabelTextRunsIntoItsNeighbours) {
    // Both views are needed, because labels can have different neighbours in each.
    forEveryPage(form.get(), [&](const QString &where) {
        const QStringList hits = labelsRunningIntoNeighbours(form.get());
        EXPECT_TRUE(hits.isEmpty()) << where.toStdString() << ":\n" << hits.join('\n').toStdString();
    });
}

// Every caption has its room in either language: the English catalogue's texts sit where the
// Russian ones sit, on every page of both views.
class FormInLanguage : public ::testing::TestWithParam<Language> {
protected:
    // The language is installed before the form is built, so the captions are created in it.
    void SetUp() override {
        // Compares the language really installed with the one asked for. Without this a catalogue
        // that was not found could leave the English run testing Russian captions. A fatal failure
        // here skips the test body, but TearDown still runs.
        ASSERT_EQ(InstallLanguage(*qApp, GetParam(), {QStringLiteral(LUMIVANE_TRANSLATIONS_DIR)}).language,
                  GetParam());
        form = createMainFormLayout();
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The form goes first, so the switch back does not reach a living window. Russian is
        // restored because the other tests in this process expect Russian captions.
        form.reset();
        InstallLanguage(*qApp, Language::Russian);
    }
    std::unique_ptr<QWidget> form;
};

TEST_P(FormInLanguage, EveryCaptionHasRoomAndNothingRunsIntoItsNeighbours) {
    forEveryPage(form.get(), [&](const QString &where) {
        QStringList problems;
        for (QWidget *w : form->findChildren<QWidget *>()) {
            // Only visible widgets are measured, since forEveryPage() brings the others up in
            // their turn. The check boxes whose captions are hidden by width are left out as
            // before.
            if (!w->isVisible() || std::find_if(std::begin(captionHiddenByWidth),
                                                std::end(captionHiddenByWidth), [&](const char *n) {
                                                    return w->objectName() == QLatin1String(n);
                                                }) != std::end(captionHiddenByWidth))
                continue;
            if (const QString problem = captionProblem(w); !problem.isEmpty())
                problems << problem;
        }
        // Texts of another length can also reach a neighbour or the container's edge, so these
        // results join the same list.
        problems << labelsRunningIntoNeighbours(form.get()) << outsideTheirParent(form.get());
        // A tab is a problem when its button leaves the tab control or is narrower than its
        // caption. More wrapped rows are no fault in themselves.
        for (auto *tabs : form->findChildren<TabRows *>())
            for (int i = 0; i < tabs->count(); ++i)
                if (!tabs->rect().contains(tabs->tabButton(i)->geometry()) ||
                    tabs->tabButton(i)->width() <
                        tabs->tabButton(i)->fontMetrics().horizontalAdvance(tabs->tabText(i)))
                    problems << QStringLiteral("tab %1 of %2").arg(tabs->tabText(i), tabs->objectName());
        EXPECT_TRUE(problems.isEmpty()) << where.toStdString() << ":\n" << problems.join('\n').toStdString();
    });
}

TEST_P(FormInLanguage, CaptionsSpeakTheLanguage) {
    // One caption stands for the whole catalogue: it proves that the form really speaks the
    // language under test, which the room checks alone would not notice.
    const QString write = form->findChild<QPushButton *>("Button5")->text();
    EXPECT_EQ(write,
              GetParam() == Language::English ? QStringLiteral("Write") : QStringLiteral("Установить"));
}

INSTANTIATE_TEST_SUITE_P(Languages, FormInLanguage, ::testing::Values(Language::Russian, Language::English),
                         [](const auto &info) {
                             // Used as the suffix of the test's name, in place of gtest's running
                             // number.
                             return info.param == Language::English ? "English" : "Russian";
                         });

// The tab rows on their own.
class TabRowsWidget : public ::testing::Test {
protected:
    // Four pages with captions of different lengths, titled before they are added; titles changed
    // afterwards have their own tests below.
    TabRowsWidget() {
        for (const char *title : {"Первая страница", "Вторая", "Третья страница", "Четвёртая"}) {
            auto *page = new QWidget;
            page->setWindowTitle(QString::fromUtf8(title));
            tabs.addPage(page);
        }
    }
    TabRows tabs;
};

TEST_F(TabRowsWidget, WrapsIntoMoreRowsAsTheWidthShrinks) {
    tabs.show();
    // The four captions fit side by side in 1000 pixels but not in 200, so the second size must
    // produce more rows.
    tabs.resize(1000, 300);
    EXPECT_EQ(tabs.rowCount(), 1);
    tabs.resize(200, 300);
    EXPECT_GT(tabs.rowCount(), 1);
    for (int i = 0; i < tabs.count(); ++i)
        EXPECT_TRUE(tabs.rect().contains(tabs.tabButton(i)->geometry())) << i;
    // The pages start below the last row.
    EXPECT_EQ(tabs.page(0)->parentWidget()->y(), tabs.tabRowsHeight());
    // Tab rows and pages share the height without a gap: rows 60 high would leave 240 of the 300
    // for the pages, starting at y 60.
    EXPECT_EQ(tabs.page(0)->parentWidget()->height(), 300 - tabs.tabRowsHeight());
}

TEST_F(TabRowsWidget, ClickAndProgramSelectPagesAndReportEachChangeOnce) {
    // Attached after the pages were added, so signals from filling the widget are not counted.
    QSignalSpy changed(&tabs, &TabRows::currentChanged);
    EXPECT_EQ(tabs.currentIndex(), 0);
    tabs.tabButton(2)->click();
    EXPECT_EQ(tabs.currentIndex(), 2);
    EXPECT_EQ(tabs.currentPage(), tabs.page(2));
    // Choosing the current page again, by click or by call, must stay silent. Of the five
    // selections in this test only the first click and the first call with 1 change the page,
    // hence two signals.
    tabs.tabButton(2)->click();
    tabs.setCurrentIndex(1);
    tabs.setCurrentIndex(1);
    tabs.setCurrentIndex(9); // no such page: nothing happens
    // Fatal, because the next lines read both recorded signals.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toInt(), 2);
    EXPECT_EQ(changed[1][0].toInt(), 1);
    EXPECT_EQ(tabs.currentPage(), tabs.page(1));
}

TEST(TabRowsOrder, ActivePageNamedBeforeThePagesArriveIsShownOnceItArrives) {
    TabRows tabs;
    // There is no page yet, but the index must be remembered until page 1 exists. This lets code
    // that builds a form name the active page before adding any, whereas 9 in the test above was
    // out of range for a filled widget and had no effect.
    tabs.setCurrentIndex(1);
    tabs.addPage(new QWidget);
    tabs.addPage(new QWidget);
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_EQ(tabs.currentPage(), tabs.page(1));
}

TEST_F(TabRowsWidget, CaptionFollowsThePageTitle) {
    // The page's window title is the only source of the caption, so changing it must reach the
    // button without a further call.
    tabs.page(1)->setWindowTitle("Другая");
    EXPECT_EQ(tabs.tabText(1), "Другая");
}

// Every button holds its whole caption after the caption or the font changes.
TEST_F(TabRowsWidget, ButtonsHoldTheirCaptionsAfterTitlesAndFontsChange) {
    tabs.show();
    tabs.resize(1000, 300);
    // Requires each button to be wider than its text, measured in that button's own font. The
    // argument names the step, since the same check runs after each change.
    const auto expectWhole = [&](const char *when) {
        for (int i = 0; i < tabs.count(); ++i) {
            const QAbstractButton *button = tabs.tabButton(i);
            EXPECT_GT(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                << when << ", tab " << i;
        }
    };
    expectWhole("at start");
    tabs.page(1)->setWindowTitle("Вторая страница с очень длинным названием");
    expectWhole("after a longer title");
    QFont larger = tabs.font();
    larger.setPixelSize(24);
    // The buttons inherit this font, so each caption grows at once and the widths must be worked
    // out again.
    tabs.setFont(larger);
    expectWhole("in a larger font");
    QFont own = tabs.tabButton(2)->font();
    own.setPixelSize(30);
    // Only this button differs from the rest, so a layout that measured captions in the font of
    // the tab control would make it too narrow.
    tabs.tabButton(2)->setFont(own);
    tabs.page(0)->setWindowTitle("Первая"); // the rows are laid out again
    expectWhole("with a button's own font");
    // A title changed while the widget is hidden must still be taken into account by the time it
    // is shown again.
    tabs.hide();
    tabs.page(3)->setWindowTitle("Четвёртая страница, названная, пока её не видно");
    tabs.show();
    expectWhole("after a title set out of sight");
}

// The whole window: the view switch moves panels, and nothing it moves may bring a hidden control
// into sight or run past the simple view's pages.
class WindowViews : public WindowTest {};

TEST_F(WindowViews, BothViewsKeepHiddenControlsHiddenAndEveryControlOnItsPage) {
    // Uses the whole window instead of the bare layout, so the panels move between the views as
    // they do for the user.
    TMainForm &window = start();

    // Twice round, so the panels have been moved there and back.
    for (int round = 0; round < 2; ++round) {
        // Each round ends on the extended view, so the second one begins with another switch to
        // the simple view and meets panels that have already been moved back.
        forEveryPage(&window, [&](const QString &where) {
            for (const char *name : hiddenControls)
                EXPECT_FALSE(child(&window, name)->isVisible()) << name << " in " << where.toStdString();
            const QStringList outside = outsideTheirParent(&window);
            EXPECT_TRUE(outside.isEmpty()) << where.toStdString() << ":\n"
                                           << outside.join('\n').toStdString();
        });
    }
}

} // namespace
