#include "config/read_settings.h"
#include "config/write_settings.h"
#include "pixels.h"
#include "registry/device_database.h"
#include "sim/sample_unit.h"
#include "ui/status_line.h"
#include "window_fixture.h"

#include <QLabel>

namespace {

class StatusLineTest : public WindowTest {
public:
    QLabel *label() const { return w<QLabel>("CommandInfo"); }

    // Everything the status holds is drawn inside the label: the label's red ink and its ink in all
    // are exactly those of the same text laid out with room enough, and the note's red is there.
    void expectShownWhole(const QString &what) {
        SCOPED_TRACE(what.toStdString());
        // What the label draws of itself, and the window around it (the link's caption reaches
        // into the label's lower right corner).
        const QImage shown = label()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage window = windowImage(form.get());
        const QRect place = placeInWindow(label());
        const QImage uncut = uncutLabelImage(label());
        EXPECT_EQ(countPixels(shown, shown.rect(), isRedInk), countPixels(uncut, uncut.rect(), isRedInk));
        EXPECT_EQ(countPixels(shown, shown.rect(), isInk), countPixels(uncut, uncut.rect(), isInk));
        EXPECT_EQ(countPixels(window, place, isRedInk), countPixels(shown, shown.rect(), isRedInk))
            << "nothing lies over the red";
        if (!form->commandInfo().note().isEmpty() || form->commandInfo().isRed()) {
            const QRect red = pixelBounds(window, place, isRedInk);
            ASSERT_FALSE(red.isNull()) << "no red shown";
            EXPECT_TRUE(place.contains(red));
        }
        EXPECT_GE(label()->font().pixelSize(), StatusLine::ReadablePixels);
        EXPECT_EQ(label()->toolTip(), StatusLine::plainText(form->commandInfo()));
    }

    void show(const QString &text, bool red, const QString &note = QString(), int points = 16) {
        CommandInfo &info = form->commandInfo();
        info.setFontSize(points);
        info.show(text, red ? CommandInfo::Colour::Red : CommandInfo::Colour::Black);
        if (!note.isEmpty())
            info.showNote(note);
    }
};

// A write to a unit that refuses a control point ("NOT_OK") and whose database cannot be saved
// ends with the success text and the red note of both: the engineer sees all of it.
TEST_F(StatusLineTest, WriteWithRefusedPointAndUnsavedDatabaseShowsItsNoteWhole) {
    VirtualUnit &unit = driver.addDevice("Quorvatex", "12345");
    unit.firmwareVersion = "1.01";
    LoadSampleConfiguration(unit);
    start();
    ASSERT_EQ(form->commandInfo().text(), "Данные успешно считаны из устройства");
    // The database lies in a folder that does not exist: its save fails.
    prompts->saveAnswers.push_back(dir.filePath(QStringLiteral("gone/fleet.qvx")));
    click("SaveAs");
    unit.setReply("GSM_SET_CPOINT1", "NOT_OK");
    click("Button5");

    ASSERT_EQ(form->commandInfo().text(), "Данные успешно записаны в устройство");
    ASSERT_FALSE(form->commandInfo().note().isEmpty());
    EXPECT_TRUE(
        form->commandInfo().note().contains(QStringLiteral("Ошибка установки первой контрольной точки")));
    EXPECT_FALSE(label()->text().contains(QStringLiteral("…"))) << "nothing cut";
    expectShownWhole(StatusLine::plainText(form->commandInfo()));
}

// The longest texts the operations show, each with the longest note it comes with in practice.
TEST_F(StatusLineTest, LongestStatusTextsFitTheLabelInAReadableFont) {
    start();
    const QString longName = QStringLiteral("автопарк-северный-филиал-грузовые-машины-2026.qvx");
    const struct {
        QString text;
        bool red;
        QString note;
        int points;
    } statuses[] = {
        {WriteTexts::success(), false, QStringLiteral("Ошибка установки первой контрольной точки"), 16},
        {WriteTexts::success(), false,
         QStringLiteral("Ошибка при очистке debug лога; Ошибка установки первой контрольной точки; "
                        "Ошибка сохранения файла srv"),
         16},
        {ReadTexts::success(), false,
         QStringLiteral("Ошибка чтения способа записи; Ошибка чтения первой контрольной точки"), 16},
        {ReadTexts::notConfigured(), false, QStringLiteral("Ошибка чтения третьей контрольной точки"), 12},
        {QStringLiteral("Файл ") + longName + QStringLiteral(" успешно сохранён"), false, QString(), 16},
        {QStringLiteral("Ошибка установки периода записи аналоговых данных"), true, QString(), 16},
        {WriteTexts::sendFailed(), true, QStringLiteral("Ошибка при очистке debug лога"), 16},
    };
    for (const auto &status : statuses) {
        show(status.text, status.red, status.note, status.points);
        EXPECT_FALSE(label()->text().contains(QStringLiteral("…"))) << status.text.toStdString();
        expectShownWhole(status.text + QLatin1Char('\n') + status.note);
    }
}

// A status too long for the label even in the smallest readable font (every non-fatal query of a
// read failing) shows as much as fits, ending in "…", with the whole in the tooltip.
TEST_F(StatusLineTest, StatusBeyondTheLabelIsCutVisiblyAndWholeInTheTooltip) {
    start();
    const QString note = QStringLiteral(
        "Ошибка чтения способа записи; Ошибка чтения режима работы; Ошибка чтения способа записи 2; "
        "Ошибка чтения способа записи 3; Ошибка чтения способа записи 4; Ошибка чтения первой контрольной "
        "точки; Ошибка чтения второй контрольной точки; Ошибка чтения третьей контрольной точки");
    show(ReadTexts::success(), false, note);
    EXPECT_EQ(label()->font().pixelSize(), StatusLine::ReadablePixels);
    EXPECT_TRUE(label()->text().endsWith(QStringLiteral("…</span>")));
    EXPECT_TRUE(label()->text().contains(QStringLiteral("color:#ff0000")));
    expectShownWhole(note);

    // A short status afterwards is back in the operation's own size.
    show(WriteTexts::openFailed(), true);
    EXPECT_EQ(label()->font().pixelSize(), 21);
    EXPECT_FALSE(label()->text().contains(QStringLiteral("…")));
}

// Whatever narrows the label (a progress bar beside it) fits the status again.
TEST_F(StatusLineTest, NarrowerLabelRefitsTheStatus) {
    start();
    show(WriteTexts::success(), false, QStringLiteral("Ошибка установки первой контрольной точки"));
    const int wide = label()->font().pixelSize();
    label()->resize(label()->width() - 100, label()->height());
    EXPECT_LT(label()->font().pixelSize(), wide);
    expectShownWhole(QStringLiteral("narrowed"));
}

} // namespace
