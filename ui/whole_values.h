#pragma once

#include <QEvent>
#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// Every value in the window shows whole, or visibly cut with the whole at hand. The form's edits
// are sized for the unit's usual values in the font of the form it was drawn for; in ours a
// five-digit minute fraction is wider than its 33 px edit, and the edit would show only its end.
//
// An edit whose text is wider than its room shows it in a narrower font (the same height, the
// letters set closer), then in a smaller one down to ReadablePixels; a text that does not fit even
// then (an edit without a length limit can hold anything) shows from its start while the edit has
// no focus, and its tooltip carries the whole value under the edit's own hint. While the engineer
// types, the edit behaves as any edit. An edit out of sight is fitted when it is shown.
class WholeValues : public QObject {
    Q_OBJECT
public:
    static constexpr int ReadablePixels = 9;

    using QObject::QObject;

    void attach(QLineEdit *edit);
    // Attaches to every edit under root that is not part of another control; returns how many.
    int attachAll(QWidget *root);

    // Whether the edit's text fits its room in the edit's current font.
    static bool fitsWhole(const QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit(QLineEdit *edit, QEvent::Type event = QEvent::None);
};

// A tooltip that shows the text as it is: a tooltip takes anything that looks like HTML as HTML,
// and file names and unit replies may look like anything. Such a text is escaped into HTML that
// shows it literally; any other text stays as it is.
QString PlainTextTip(const QString &text);

// Shows text (as plain text, never HTML) in the label cut in the middle with "…" where it is wider than the
// label (the end of a file name is as telling as its start), with the whole text in the tooltip.
void ShowElided(QLabel *label, const QString &text);
