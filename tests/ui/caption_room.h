/*
 * Measures a control's caption against the room its geometry gives it and describes the shortfall
 * in one line: name, text, size needed and size held. The casts go from type to type and the first
 * that matches and returns decides, so their order matters. Geometry is read as it stands, so the
 * window has to be laid out before the call.
 */
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

// What the caption of a control needs, and whether it has it; empty when it fits.
inline QString captionProblem(QWidget *w) {
    const QRect g = w->geometry();
    auto report = [&](const QString &text, int needW, int needH) {
        return QStringLiteral("%1 \"%2\": %3x%4 in %5x%6")
            .arg(w->objectName(), text)
            .arg(needW)
            .arg(needH)
            .arg(g.width())
            .arg(g.height());
    };
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty())
            return {};
        // A wrapped label is judged by height alone: its needed width is set to 0, and the height
        // is what the text takes when wrapped at the present width.
        const QSize need = label->wordWrap() ? QSize(0, label->heightForWidth(g.width())) : label->sizeHint();
        return need.width() > g.width() || need.height() > g.height()
                   ? report(label->text(), need.width(), need.height())
                   : QString();
    }
    // QPushButton has to come before QAbstractButton, its base class, which would otherwise catch
    // it. Text 100 pixels wide needs 108, so a button 105 wide is reported as 108x0; the 0 means
    // height was not checked.
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        const int need = button->fontMetrics().horizontalAdvance(button->text()) + 8;
        return need > g.width() ? report(button->text(), need, 0) : QString();
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        if (button->text().isEmpty())
            return {};
        const int need = button->sizeHint().width();
        return need > g.width() ? report(button->text(), need, 0) : QString();
    }
    if (auto *group = qobject_cast<QGroupBox *>(w)) {
        const int need = group->fontMetrics().horizontalAdvance(group->title()) + 16;
        return need > g.width() ? report(group->title(), need, 0) : QString();
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.rect = QRect(QPoint(), g.size());
        const int field =
            combo->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
                .width();
        // All items are measured, not just the current one, since each may be chosen later; the
        // first too wide is reported.
        for (int i = 0; i < combo->count(); ++i) {
            const int text = combo->fontMetrics().horizontalAdvance(combo->itemText(i)) + 2;
            if (text > field)
                return report(combo->itemText(i), text, 0);
        }
    }
    return {};
}
