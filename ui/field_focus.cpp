#include "ui/field_focus.h"

#include "record/field_captions.h"
#include "ui/tab_rows.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <vector>

QString ConversionErrorText(const ConversionError &error) {
    if (!error.field())
        return error.message();
    return error.message() + QLatin1Char('\n') + fieldCaption(*error.field());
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
