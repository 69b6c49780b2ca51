#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class CommandInfo;
class QLabel;

// Puts the status of the operations into the window's status label so that the engineer always
// sees all of it: the text in its colour and, under it, the red note of what did not go through.
// The label's place is fixed and small (two lines of the operations' 21 px), so a longer status
// is shown in a smaller font, stepped down one pixel at a time from the size the operation asked
// for, but never below ReadablePixels. Only a status that does not fit even then is cut, at the
// end of its last visible line, with "…". The whole status is always in the label's tooltip.
// The label is fitted again whenever it changes size (something may be placed beside it).
class StatusLine : public QObject {
    Q_OBJECT
public:
    // The smallest font the status is shown in: the size of the window's own smallest captions.
    static constexpr int ReadablePixels = 11;

    StatusLine(CommandInfo &info, QLabel *label, QObject *parent = nullptr);

    // The status as the tooltip holds it: the text (or the lines it sums up, when it has them), and
    // the note on a line of its own.
    static QString plainText(const CommandInfo &info);
    // The pixel height of the font the operations mean by their size in points.
    static int pixelsForPoints(int points);

    // The font size the label shows the status in now.
    int shownPixels() const { return shownPixels_; }
    // Whether the status had to be cut to fit.
    bool isCut() const { return cut_; }

    // Shows the status again, fitted to the label's current size.
    void refresh();
    // Rich text the label shows after the note (a link to more), never cut; none when it returns "".
    void setTrailer(std::function<QString()> trailer) {
        trailer_ = std::move(trailer);
        refresh();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool fits(int pixels, const QString &html);

    CommandInfo &info_;
    QPointer<QLabel> label_;
    std::function<QString()> trailer_;
    int shownPixels_ = 0;
    bool cut_ = false;
};
