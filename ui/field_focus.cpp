/*
 * Names a field in the window's own wording and brings its control in front of the engineer.
 * FieldCaption goes from the numbered groups to a switch over single fields, and
 * ConversionErrorText puts its result under the conversion message. FocusControl works separately,
 * on the widget tree: it climbs from the control to its window and lets showPage switch the
 * stacked pages on that path until the control is visible.
 */
#include "ui/field_focus.h"

#include "ui/tab_rows.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <vector>

QString FieldCaption(const ConfigRecord &record, Field field) {
    // Cuts a single final colon, so a label's text can stand alone as a caption; a text without
    // one comes back unchanged.
    const auto trimmed = [](QString caption) {
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        return caption;
    };
    for (int n = 1; n <= 3; ++n) {
        const PointFields &point = pointFields(n);
        const QString prefix = QStringLiteral("Контрольная точка %1: ").arg(n);
        const std::pair<Field, const char *> parts[] = {
            {point.Latd, "Lat, градусы"},
            {point.Latm, "Lat, минуты"},
            {point.Latmm, "Lat, доли минуты"},
            {point.Lond, "Lon, градусы"},
            {point.Lonm, "Lon, минуты"},
            {point.Lonmm, "Lon, доли минуты"},
            {point.Rad, "Рад"},
            {point.OnTime, "Время включения (мин)"},
        };
        // The number comes from the loop and the wording from the table: Rad of point 2 gives
        // "Контрольная точка 2: Рад".
        for (const auto &[pointField, caption] : parts)
            if (field == pointField)
                return prefix + QString::fromUtf8(caption);
        // Analog inputs are looked up for 1 and 2 only, while points and send times run to 3.
        if (n <= 2) {
            const AnalogFields &analog = analogFields(n);
            if (field == analog.Ain)
                return QStringLiteral("Аналоговый вход %1: записывать изменение более").arg(n);
            if (field == analog.Usr)
                return QStringLiteral("Аналоговый вход %1: период усреднения аналоговых данных").arg(n);
        }
        if (field == sendFields(n).OnTime)
            return QStringLiteral("Время включения (мин), %1").arg(n);
    }
    switch (field) {
    case Field::port:
        return QStringLiteral("Порт");
    case Field::Edit1:
        // Taken from the record at each call, because this label's text is derived there and can
        // change.
        return trimmed(record.Label17());
    case Field::Edit2:
        return QStringLiteral("Период отсылки данных (сек)");
    case Field::CounterTime:
        return QStringLiteral("Период записи показаний счётчиков, входы 1,2");
    case Field::CounterTime34:
        return QStringLiteral("Период записи показаний счётчиков, входы 3,4");
    case Field::AnalogTime:
        return QStringLiteral("Период опроса аналоговых входов, с");
    case Field::SerNum:
        return QStringLiteral("Номер устройства");
    default:
        return fieldName(field);
    }
}

QString ConversionErrorText(const ConfigRecord &record, const ConversionError &error) {
    if (!error.field())
        return error.message();
    return error.message() + QLatin1Char('\n') + FieldCaption(record, *error.field());
}

namespace {

// Shows the page if it is one of a page control's pages; true when it was.
bool showPage(QWidget *page) {
    // A page's direct parent is the stack, also inside a QTabWidget; the widget around the stack
    // decides who must do the switching, so that its tabs follow the page.
    auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
    if (!stack)
        return false;
    if (auto *rows = qobject_cast<TabRows *>(stack->parentWidget())) {
        if (rows->indexOf(page) >= 0 && rows->currentPage() != page)
            rows->setCurrentIndex(rows->indexOf(page));
    } else if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
        tabs->setCurrentWidget(page);
    } else {
        stack->setCurrentWidget(page);
    }
    // True even if the page was already current, so the caller has to check visibility itself.
    return true;
}

} // namespace

void FocusControl(QWidget *control) {
    if (!control)
        return;
    QWidget *window = control->window();
    // Switching the view moves panels between the views' pages, so the pages are looked up again
    // after each switch; two rounds reach any control, the third is a guard.
    for (int round = 0; round < 3 && !control->isVisibleTo(window); ++round) {
        std::vector<QWidget *> pages;
        for (QWidget *w = control; w && w != window; w = w->parentWidget())
            pages.push_back(w);
        // Outermost first: the list was filled from the control upwards, hence the reverse walk.
        for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
            // Read before showPage, which may change it. With a hidden page inside another hidden
            // page, round one shows the outer and stops, and round two passes it as already shown
            // and switches the inner.
            const bool wasShown = (*it)->isVisibleTo(window);
            if (showPage(*it) && !wasShown)
                break; // the outermost page just switched: look again from the top
        }
    }
    control->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->selectAll();
}
