#include "registry/device_database.h"
#include "pixels.h"
#include "ui/tab_rows.h"
#include "ui/whole_values.h"
#include "window_fixture.h"

#include <QLabel>
#include <QTextDocument>

namespace {

class WholeValuesTest : public WindowTest {
public:
    // Every edit the value could be typed into is enabled, so its text is drawn in its own colour.
    void enableEverything() {
        click("RadioButton6");
        click("WEP");
        choose("cbSendMethod", 2);
        for (const char *box : {"Point1InGPRS", "Point2InGPRS", "Point3InGPRS"})
            click(box);
    }

    // Shows the page that holds the control, in whichever view it is (an edit out of sight is
    // fitted when it comes into sight).
    void bringIntoSight(QWidget *control) {
        for (TabRows *rows : form->findChildren<TabRows *>()) {
            if (rows->objectName() == QLatin1String("PageControl2"))
                continue; // the view stays as the test chose it
            for (int i = 0; i < rows->count(); ++i) {
                if (rows->page(i)->isAncestorOf(control))
                    rows->setCurrentIndex(i);
            }
        }
    }

    // The text's ink inside the edit's frame spans as wide as that of the same text in a wide edit:
    // nothing is cut at either end.
    static QRect textSpan(const QImage &image) {
        const auto ink = [](QRgb pixel) { return qGray(pixel) < 170; };
        return pixelBounds(image.convertToFormat(QImage::Format_RGB32), image.rect().adjusted(3, 3, -3, -3),
                           ink);
    }
    static void expectWhole(QLineEdit *edit) {
        SCOPED_TRACE(edit->objectName().toStdString() + " " + edit->text().toStdString());
        QLineEdit wide;
        wide.setFont(edit->font());
        wide.setFrame(edit->hasFrame());
        QPalette colours = wide.palette();
        colours.setColor(QPalette::Text, edit->palette().color(QPalette::Text));
        wide.setPalette(colours);
        wide.setText(edit->text());
        wide.setCursorPosition(0);
        wide.resize(1000, edit->height());
        const QRect whole = textSpan(wide.grab().toImage());
        const QRect shown = textSpan(edit->grab().toImage());
        ASSERT_FALSE(whole.isNull());
        EXPECT_EQ(shown.width(), whole.width());
        EXPECT_EQ(shown.left(), whole.left()) << "the text starts where it starts in a wide edit";
        EXPECT_GE(QFontInfo(edit->font()).pixelSize(), WholeValues::ReadablePixels);
    }
};

// The widest value each field can hold shows whole in its edit, in both views.
TEST_F(WholeValuesTest, WidestValuesShowWholeInTheirEdits) {
    start();
    enableEverything();
    const QString address = QStringLiteral("255.255.255.255");
    std::vector<std::pair<Field, QString>> values = {
        {Field::WiFiName, QString(35, u'W')},
        {Field::WiFiKey, QStringLiteral("DDDDDDDDDDDDDDDDDDDDDDDDDD")},
        {Field::DevIP, address},
        {Field::Netmask, address},
        {Field::DefGW, address},
        {Field::ip, address},
        {Field::port, QStringLiteral("65535")},
        {Field::edPassword, QStringLiteral("WWWWWWWW")},
        {Field::Edit1, QStringLiteral("888")},
        {Field::Edit2, QStringLiteral("88888")},
        {Field::CounterTime, QStringLiteral("65535")},
        {Field::CounterTime34, QStringLiteral("65535")},
        {Field::AnalogTime, QStringLiteral("65535")},
    };
    for (int n = 1; n <= 3; ++n) {
        const PointFields &p = pointFields(n);
        for (const auto &[field, text] : std::vector<std::pair<Field, const char *>>{{p.Latd, "88"},
                                                                                     {p.Latm, "88"},
                                                                                     {p.Latmm, "88888"},
                                                                                     {p.Lond, "888"},
                                                                                     {p.Lonm, "88"},
                                                                                     {p.Lonmm, "98765"},
                                                                                     {p.Rad, "50000"},
                                                                                     {p.OnTime, "888"}})
            values.emplace_back(field, QString::fromLatin1(text));
        values.emplace_back(sendFields(n).OnTime, QStringLiteral("888"));
    }
    for (int n = 1; n <= 2; ++n) {
        values.emplace_back(analogFields(n).Ain, QStringLiteral("1023"));
        values.emplace_back(analogFields(n).Usr, QStringLiteral("60"));
    }
    for (const auto &[field, text] : values)
        form->record().setText(field, text);
    for (int view : {1, 0}) {
        form->control<QWidget>(QStringLiteral("PageControl2"))->setProperty("currentIndex", view);
        for (const auto &[field, text] : values) {
            auto *edit = form->control<QLineEdit>(fieldName(field));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), text);
            bringIntoSight(edit);
            expectWhole(edit);
        }
    }
}

// A value longer than any font can fit (the radius has no limit) shows from its start while the
// edit has no focus, and its tooltip carries it whole under the edit's own hint.
TEST_F(WholeValuesTest, OverlongValueShowsItsStartAndSitsInTheTooltip) {
    start();
    auto *edit = w<QLineEdit>("Point1Rad");
    const QString hint = edit->toolTip();
    // Read while its page is out of sight: fitted once the page is shown.
    form->record().setText(Field::Point1Rad, QStringLiteral("123456789012345678"));
    ASSERT_FALSE(edit->isVisible());
    bringIntoSight(edit);
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_EQ(edit->toolTip(), hint + QStringLiteral("\n123456789012345678"));
    // In sight, every change is fitted as it comes.
    form->record().setText(Field::Point1Rad, QStringLiteral("50"));
    EXPECT_EQ(edit->toolTip(), hint);
    form->record().setText(Field::Point1Rad, QStringLiteral("123456789012345678"));
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_EQ(edit->toolTip(), hint + QStringLiteral("\n123456789012345678"));
}

// A long database name is cut in the middle with "…" and whole in the tooltip; a short one is
// shown as it is.
TEST_F(WholeValuesTest, LongDatabaseNameIsElidedWithTheWholeInTheTooltip) {
    start();
    auto *label = w<QLabel>("DbFileName");
    const QString name = QStringLiteral("автопарк-северный-филиал-грузовые-машины-2026.qvx");
    prompts->openAnswers.push_back(dir.filePath(name));
    click("Open");
    EXPECT_TRUE(label->text().contains(QStringLiteral("…")));
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("автопарк")));
    EXPECT_TRUE(label->text().endsWith(QStringLiteral(".qvx")));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_EQ(label->toolTip(), name);
    prompts->openAnswers.push_back(dir.filePath(QStringLiteral("fleet.qvx")));
    click("Open");
    EXPECT_EQ(label->text(), QStringLiteral("fleet.qvx"));
    EXPECT_EQ(label->toolTip(), QString());
}

// A file name or a unit's reply may look like HTML; the window shows it as the text it is, in the
// label and in its tooltip, and no markup of it is rendered.
TEST_F(WholeValuesTest, FileNamesAndRepliesAreShownAsPlainText) {
    start();
    auto *label = w<QLabel>("DbFileName");
    const QString name = QStringLiteral("<img src=x><b>парк<br><a href=x>открыть<h1>-очень-длинное-имя.qvx");
    prompts->openAnswers.push_back(dir.filePath(name));
    click("Open");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("<img src=x>")));
    // The tooltip is HTML that shows the name literally (a name holds no "/").
    QTextDocument tip;
    tip.setHtml(label->toolTip());
    EXPECT_EQ(tip.toPlainText(), name);

    form->commandInfo().show(QStringLiteral("Ошибка <b>версии</b>"), CommandInfo::Colour::Red);
    auto *status = w<QLabel>("CommandInfo");
    tip.setHtml(status->toolTip());
    EXPECT_EQ(tip.toPlainText(), QStringLiteral("Ошибка <b>версии</b>"));

    // A unit's version reply shown in its label.
    form->record().setText(Field::Panel16, QStringLiteral("<h1>9.99</h1>"));
    EXPECT_EQ(w<QLabel>("Panel16")->textFormat(), Qt::PlainText);
    EXPECT_EQ(w<QLabel>("Panel16")->text(), QStringLiteral("<h1>9.99</h1>"));

    // A text that does not look like HTML stays as it is.
    form->commandInfo().show(QStringLiteral("Готово"), CommandInfo::Colour::Black);
    EXPECT_EQ(status->toolTip(), QStringLiteral("Готово"));
}

// The font an edit gets is the first of the fitting order that holds its text: the form's own, then
// narrower letters (95 % down to 75 %), then smaller ones at 75 % down to the readable size; the
// form's own when none does. Swept over every width a value can find between whole and cut.
TEST(WholeValuesFit, TakesTheFirstFontOfTheOrderThatHoldsTheText) {
    QWidget parent;
    parent.resize(200, 60);
    parent.show(); // a hidden edit gets no resize events
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPixelSize(11);
    std::vector<QFont> order;
    for (int stretch = 95; stretch >= 75; stretch -= 5) {
        QFont font = base;
        font.setStretch(stretch);
        order.push_back(font);
    }
    for (int pixels = 10; pixels >= WholeValues::ReadablePixels; --pixels) {
        QFont font = order.back();
        font.setPixelSize(pixels);
        order.push_back(font);
    }
    for (const QString &text : {QStringLiteral("65535"), QStringLiteral("255.255.255.255"),
                                QStringLiteral("WWWWWWWW"), QStringLiteral("1")}) {
        auto *edit = new QLineEdit(&parent);
        edit->show();
        edit->setFont(base);
        edit->setText(text);
        WholeValues values;
        values.attach(edit);
        QLineEdit probe(&parent);
        for (int width = 8; width <= 140; ++width) {
            SCOPED_TRACE(text.toStdString() + " in " + std::to_string(width) + " px");
            edit->resize(width, 21);
            probe.resize(width, 21);
            probe.setText(text);
            probe.setFont(base);
            QFont expected = base;
            if (!WholeValues::fitsWhole(&probe)) {
                for (const QFont &font : order) {
                    probe.setFont(font);
                    if (WholeValues::fitsWhole(&probe)) {
                        expected = font;
                        break;
                    }
                }
            }
            EXPECT_EQ(edit->font().stretch(), expected.stretch());
            EXPECT_EQ(edit->font().pixelSize(), expected.pixelSize());
        }
        delete edit;
    }
}

} // namespace
