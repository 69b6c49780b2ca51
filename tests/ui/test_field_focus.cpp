#include "ui/field_focus.h"
#include "ui/tab_rows.h"
#include "window_fixture.h"

#include <QTabWidget>

namespace {

class FieldFocusTest : public WindowTest {
public:
    // A write that passes the refusals (password, addresses) and meets the field's text.
    void writeWith(Field field, const QString &text) {
        prompts->messages.clear();
        form->record().setText(Field::edPassword, QStringLiteral("ABCD1234"));
        form->record().setText(Field::ip, QStringLiteral("10.0.0.5"));
        form->record().setText(field, text);
        w("Button5")->setEnabled(true);
        form->record().setFirmwareVersion(1, 1); // as a read of a unit would have told
        click("Button5");
    }
    QWidget *extendedPage() const { return w<TabRows>("PageControl1")->currentPage(); }
    bool simpleView() const { return w<TabRows>("PageControl2")->currentPage() == w("TabSheet10"); }
};

// The conversion box keeps its text, names the field on a second line, and the field is then in
// sight with the focus, its page and view switched to where it is.
TEST_F(FieldFocusTest, ConversionErrorNamesTheFieldAndFocusesIt) {
    start();
    const struct {
        Field field;
        QString text;
        bool simpleBefore;
        QString caption;
        bool simpleAfter;
        const char *page; // the shown page of the view that holds the field
    } cases[] = {
        // The recording period in seconds or metres, as the recording method decides: one caption.
        {Field::Edit1, QStringLiteral("abc"), false, QStringLiteral("Период (интервал) записи точек"), false,
         "TabSheet4"},
        {Field::Point2Lonmm, QStringLiteral("12a"), true,
         QStringLiteral("Контрольная точка 2: долгота, доли минуты"), false, "TabSheet8"},
        {Field::CounterTime34, QString(), true, QStringLiteral("Период записи показаний счётчиков 3,4 (с)"),
         true, "TabSheet13"},
        {Field::Usr2, QStringLiteral("абв;1"), false,
         QStringLiteral("Аналоговый вход 2: период усреднения (сек)"), false, "TabSheet7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(fieldName(c.field).toStdString());
        w<TabRows>("PageControl2")->setCurrentIndex(c.simpleBefore ? 0 : 1);
        w<TabRows>("PageControl1")->setCurrentIndex(0);
        w<QTabWidget>("PageControl3")->setCurrentIndex(0);
        writeWith(c.field, c.text);
        ASSERT_EQ(prompts->messages.size(), 1u);
        EXPECT_EQ(prompts->messages[0].text,
                  QStringLiteral("'%1' is not a valid integer value\n%2").arg(c.text, c.caption));
        EXPECT_EQ(simpleView(), c.simpleAfter);
        QWidget *control = form->control(fieldName(c.field));
        EXPECT_EQ(form->focusWidget(), control);
        EXPECT_TRUE(control->isVisibleTo(form.get()));
        if (c.simpleAfter)
            EXPECT_EQ(w<QTabWidget>("PageControl3")->currentWidget(), w(c.page));
        else
            EXPECT_EQ(extendedPage(), w(c.page));
        // The field's value is good again for the next case.
        form->record().setText(c.field, QStringLiteral("1"));
    }
}

} // namespace
