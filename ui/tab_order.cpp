#include "ui/tab_order.h"

#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

namespace {

// Whether the widget is a stop of the chain. A radio button of a group takes the focus by Tab only
// while it is the checked one (Qt moves the policy along as the check moves), so every control
// that can take the focus at all keeps its place in the chain.
bool takesTabFocus(const QWidget *widget) {
    return widget->focusPolicy() != Qt::NoFocus;
}

// Whether a widget is a stop or holds one, for every widget under a root: found in one walk, as
// the chain is ordered level by level.
class Stops {
public:
    explicit Stops(QWidget *root) { walk(root); }
    bool held(const QWidget *widget) const { return holding_.contains(widget); }

private:
    bool walk(const QWidget *widget) {
        bool holds = takesTabFocus(widget);
        for (const QObject *object : widget->children()) {
            const auto *child = qobject_cast<const QWidget *>(object);
            if (child && !child->isWindow() && walk(child))
                holds = true;
        }
        if (holds)
            holding_.insert(widget);
        return holds;
    }
    QSet<const QWidget *> holding_;
};

// A control that takes the focus is one stop, whatever it is made of (an editable drop-down or a
// time editor holds an edit of its own).
void collect(QWidget *container, const Stops &stops, QList<QWidget *> &order) {
    QList<QWidget *> children;
    for (QObject *object : container->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && stops.held(child))
            children.append(child);
    }
    // A stack's pages lie on top of each other: they are read in their own order.
    if (auto *stack = qobject_cast<QStackedWidget *>(container)) {
        for (int i = 0; i < stack->count(); ++i)
            collect(stack->widget(i), stops, order);
        return;
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    // Rows: a control belongs to the row whose first control it starts beside (in that control's
    // upper half); a row is read left to right.
    for (qsizetype start = 0; start < children.size();) {
        const QWidget *first = children[start];
        qsizetype end = start + 1;
        while (end < children.size() && children[end]->y() < first->y() + std::max(first->height() / 2, 1))
            ++end;
        std::stable_sort(children.begin() + start, children.begin() + end,
                         [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
        start = end;
    }
    for (QWidget *child : children) {
        // A tab widget's own stop is its tab bar, which comes first among its children anyway.
        if (takesTabFocus(child) && !qobject_cast<QTabWidget *>(child))
            order.append(child);
        else
            collect(child, stops, order);
    }
}

} // namespace

QList<QWidget *> VisualTabOrder(QWidget *root) {
    QList<QWidget *> order;
    collect(root, Stops(root), order);
    return order;
}

void ApplyVisualTabOrder(QWidget *root) {
    const QList<QWidget *> order = VisualTabOrder(root);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
