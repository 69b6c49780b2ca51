#include "ui/status_line.h"

#include "record/command_info.h"
#include "ui/whole_values.h"

#include <QEvent>
#include <QLabel>

namespace {

const QString Ellipsis = QStringLiteral("…");

// Escaping has to come before the line breaks are put in, or the <br> tags would be escaped too.
QString htmlLines(const QString &text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

// The status as the label shows it, with at most `keep` characters of text and note together
// (-1: all of them); a cut one ends with "…".
QString statusHtml(const CommandInfo &info, const QString &trailer, qsizetype keep = -1) {
    QString text = info.text();
    QString note = info.note();
    if (keep >= 0) {
        if (keep < text.size()) {
            text = text.left(keep) + Ellipsis;
            note.clear();
        } else {
            // The text uses up the allowance before the note does. With a text of 10 characters
            // and a note of 20, keep 14 leaves the whole text and 4 characters of the note; keep 6
            // leaves 6 characters of the text and no note.
            const qsizetype noteKeep = keep - text.size();
            if (noteKeep < note.size())
                note = note.left(noteKeep) + Ellipsis;
        }
    }
    const QString colour = info.isRed()     ? QStringLiteral("#ff0000")
                           : info.isGreen() ? QStringLiteral("#008000")
                                            : QStringLiteral("#000000");
    QString html = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour, htmlLines(text));
    if (!note.isEmpty())
        html += QStringLiteral("<br><span style=\"color:#ff0000\">%1</span>").arg(htmlLines(note));
    return html + trailer;
}

} // namespace

StatusLine::StatusLine(CommandInfo &info, QLabel *label, QObject *parent)
    : QObject(parent), info_(info), label_(label) {
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::RichText);
    label_->installEventFilter(this);
    connect(&info_, &CommandInfo::changed, this, &StatusLine::refresh);
    refresh();
}

QString StatusLine::plainText(const CommandInfo &info) {
    const QString &text = info.details().isEmpty() ? info.text() : info.details();
    return info.note().isEmpty() ? text : text + QLatin1Char('\n') + info.note();
}

int StatusLine::pixelsForPoints(int points) {
    // Adding 36, half the divisor, rounds to the nearest pixel: 11 points are 14.67 pixels, and
    // 1092 / 72 gives 15.
    return (points * 96 + 36) / 72;
}

// Measuring changes the label: the font and text of the last call are what stays on show.
bool StatusLine::fits(int pixels, const QString &html) {
    QFont font = label_->font();
    font.setPixelSize(pixels);
    label_->setFont(font);
    label_->setText(html);
    const QRect room = label_->contentsRect();
    return label_->heightForWidth(room.width()) <= room.height();
}

void StatusLine::refresh() {
    // The QPointer turns null once the label is destroyed, while this object may live on.
    if (!label_)
        return;
    label_->setToolTip(PlainTextTip(plainText(info_)));
    const QString trailer = trailer_ ? trailer_() : QString();
    const QString whole = statusHtml(info_, trailer);
    const int wanted = std::max(pixelsForPoints(info_.fontSize()), ReadablePixels);
    cut_ = false;
    for (int pixels = wanted; pixels >= ReadablePixels; --pixels) {
        if (fits(pixels, whole)) {
            shownPixels_ = pixels;
            return;
        }
    }
    // Even the smallest readable font cannot hold it all: as much as fits, then "…". The longest
    // cut that fits is searched for; one that still does not fit keeps nothing but the "…".
    shownPixels_ = ReadablePixels;
    cut_ = true;
    qsizetype fitting = 0;
    // The full length has just failed at this font size, so it is a valid upper bound. The loop
    // keeps tooLong at a length that failed and halves the gap: for 100 characters it tries 50,
    // then 25 or 75.
    qsizetype tooLong = info_.text().size() + info_.note().size();
    while (tooLong - fitting > 1) {
        const qsizetype middle = (fitting + tooLong) / 2;
        if (fits(ReadablePixels, statusHtml(info_, trailer, middle)))
            fitting = middle;
        else
            tooLong = middle;
    }
    // The search may have ended on a cut that was too long, so the chosen one is applied again;
    // the result no longer matters.
    fits(ReadablePixels, statusHtml(info_, trailer, fitting));
}

bool StatusLine::eventFilter(QObject *watched, QEvent *event) {
    if (watched == label_ && event->type() == QEvent::Resize)
        refresh();
    // The event is passed on, so the label still handles its own resize.
    return QObject::eventFilter(watched, event);
}
