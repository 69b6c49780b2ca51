#include "ui/whole_values.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Dynamic properties that keep what the edit had before any fitting.
const char *const BaseFont = "lumivane_baseFont";
const char *const BaseToolTip = "lumivane_baseToolTip";
const char *const Fitting = "lumivane_fitting";
const char *const Unfitted = "lumivane_unfitted"; // changed while out of sight

// Qt's line edit keeps this much room on either side of its text, inside the frame.
constexpr int EditTextMargin = 2;

// The width the edit's text has inside its frame, margins and cursor.
int textRoom(const QLineEdit *edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.rect = edit->rect();
    const QRect inside = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return inside.width() - margins.left() - margins.right() - 2 * EditTextMargin - 1;
}

int widthIn(const QString &text, const QFont &font) {
    return QFontMetrics(font).horizontalAdvance(text);
}

bool fitsIn(const QString &text, const QFont &font, int room) {
    return widthIn(text, font) <= room;
}

// The largest of lo, lo + step, ... hi for which fits() holds, where it holds for every value below
// one that fits. The search starts at a guess: each value tried may be a new font to load, a
// good part of a millisecond the first time.
std::optional<int> largestFitting(int lo, int hi, int step, int guess, const std::function<bool(int)> &fits) {
    int value = lo + (std::clamp(guess, lo, hi) - lo) / step * step;
    if (fits(value)) {
        while (value + step <= hi && fits(value + step))
            value += step;
        return value;
    }
    for (value -= step; value >= lo; value -= step) {
        if (fits(value))
            return value;
    }
    return std::nullopt;
}

} // namespace

void WholeValues::attach(QLineEdit *edit) {
    edit->setProperty(BaseFont, QVariant::fromValue(edit->font()));
    edit->setProperty(BaseToolTip, edit->toolTip());
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { fit(edit); });
    fit(edit);
}

int WholeValues::attachAll(QWidget *root) {
    int count = 0;
    const auto edits = root->findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits) {
        // The edits inside drop-downs and time editors hold their items and times, short texts.
        QWidget *owner = edit->parentWidget();
        if (qobject_cast<QComboBox *>(owner) || qobject_cast<QAbstractSpinBox *>(owner))
            continue;
        attach(edit);
        ++count;
    }
    return count;
}

bool WholeValues::fitsWhole(const QLineEdit *edit) {
    return fitsIn(edit->text(), edit->font(), textRoom(edit));
}

bool WholeValues::eventFilter(QObject *watched, QEvent *event) {
    if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::FocusOut:
            fit(edit, event->type());
            break;
        case QEvent::Show:
            if (edit->property(Unfitted).toBool())
                fit(edit, event->type());
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WholeValues::fit(QLineEdit *edit, QEvent::Type event) {
    if (edit->property(Fitting).toBool())
        return;
    // An edit out of sight (on a page not shown, in the other view) is fitted when it is shown:
    // the window's hidden pages cost its start no fonts.
    if (!edit->isVisible()) {
        edit->setProperty(Unfitted, true);
        return;
    }
    edit->setProperty(Unfitted, false);
    edit->setProperty(Fitting, true);
    const QFont base = edit->property(BaseFont).value<QFont>();
    const QString text = edit->text();
    const int room = textRoom(edit);
    const int basePixels = base.pixelSize() > 0 ? base.pixelSize() : QFontInfo(base).pixelSize();

    QFont font = base;
    const int width = widthIn(text, font);
    bool whole = width <= room;
    // Narrower letters first, at the form's own height (down to 75 %, in steps of 5); then smaller
    // ones. A text's width shrinks in proportion to either, which gives the first guess.
    if (!whole) {
        const auto narrowed = [&](int stretch) {
            font.setStretch(stretch);
            return fitsIn(text, font, room);
        };
        const std::optional<int> stretch =
            largestFitting(75, 95, 5, room * 100 / std::max(width, 1), narrowed);
        font.setStretch(stretch.value_or(75));
        whole = stretch.has_value();
    }
    if (!whole && basePixels - 1 >= ReadablePixels) {
        const int narrowest = widthIn(text, font);
        const auto smaller = [&](int pixels) {
            font.setPixelSize(pixels);
            return fitsIn(text, font, room);
        };
        const std::optional<int> pixels = largestFitting(ReadablePixels, basePixels - 1, 1,
                                                         basePixels * room / std::max(narrowest, 1), smaller);
        if (pixels)
            font.setPixelSize(*pixels);
        whole = pixels.has_value();
    }
    if (!whole)
        font = base;
    if (edit->font() != font)
        edit->setFont(font);

    const QString hint = edit->property(BaseToolTip).toString();
    edit->setToolTip(PlainTextTip(whole ? hint : hint.isEmpty() ? text : hint + QLatin1Char('\n') + text));
    // A text the program sets leaves the cursor at its end, and a text too long for the edit would
    // show only its end; the edit the engineer is in keeps its cursor where it is.
    const bool setByProgram = !edit->isModified() && edit->window()->focusWidget() != edit;
    if (setByProgram || event == QEvent::FocusOut)
        edit->setCursorPosition(0);
    edit->setProperty(Fitting, false);
}

QString PlainTextTip(const QString &text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

void ShowElided(QLabel *label, const QString &text) {
    label->setTextFormat(Qt::PlainText);
    const int room = label->contentsRect().width() - 2 * label->margin() - std::max(label->indent(), 0);
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(room, 0));
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : PlainTextTip(text));
}
