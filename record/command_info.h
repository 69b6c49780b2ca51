#pragma once

#include "record/source_texts.h"

#include <QObject>
#include <QString>

// The status line under the window's pages. Operations report through it: failures and refusals
// in red, final success texts in black, intermediate texts without changing the colour. The label
// keeps the text of the last event. Each text is kept as shown and in the program's own language:
// inside SourceTexts the line reads out the latter, which is what the history and --json keep.
class CommandInfo : public QObject {
    Q_OBJECT
public:
    // Green only for the provisioning station's unit that was written and proved: a colour seen
    // from across the bench.
    enum class Colour { Unchanged, Black, Red, Green };

    using QObject::QObject;

    // Everything the line shows, to hand it between the window and an operation on another thread.
    struct State {
        QString text;
        QString note;
        bool red = false;
        int fontSize = 11;
        bool green = false;
        QString sourceText;
        QString sourceNote;
        QString details;
        bool operator==(const State &other) const {
            return text == other.text && note == other.note && red == other.red &&
                   fontSize == other.fontSize && green == other.green && sourceText == other.sourceText &&
                   sourceNote == other.sourceNote && details == other.details;
        }
    };
    State state() const {
        return {text_.shown, note_.shown, red_, fontSize_, green_, text_.source, note_.source, details_};
    }
    void setState(const State &state) {
        text_ = {state.text, state.sourceText};
        note_ = {state.note, state.sourceNote};
        details_ = state.details;
        red_ = state.red;
        green_ = state.green;
        fontSize_ = state.fontSize;
        emit changed();
    }

    // A text that is the same in every language: a command, the unit's reply, a platform's reason.
    void show(const QString &text, Colour colour = Colour::Unchanged) { show(TextPair{text, text}, colour); }
    void show(const TextPair &text, Colour colour = Colour::Unchanged) {
        text_ = text;
        note_ = {};
        details_.clear();
        if (colour != Colour::Unchanged) {
            red_ = colour == Colour::Red;
            green_ = colour == Colour::Green;
        }
        emit changed();
    }
    // A second line under the text, always red: what did not go through in an operation that
    // otherwise ended well. Showing a new text clears it.
    void showNote(const QString &note) { showNote(TextPair{note, note}); }
    void showNote(const TextPair &note) {
        note_ = note;
        emit changed();
    }
    // What a text that sums up several lines stands for, line by line (every fault of a profile,
    // where the text names the first): the status line's tooltip shows it in the text's place.
    // Showing a new text clears it.
    void showDetails(const QString &details) {
        details_ = details;
        emit changed();
    }
    // A red line that stays under every text shown after it until it is taken back (an empty
    // note): a failure that must not vanish behind the texts of the operations that follow.
    void setStandingNote(const QString &note) { setStandingNote(TextPair{note, note}); }
    void setStandingNote(const TextPair &note) {
        standing_ = note;
        emit changed();
    }
    void setFontSize(int pixels) {
        fontSize_ = pixels;
        emit changed();
    }

    const QString &text() const { return text_.current(); }
    const QString &details() const { return details_; }
    bool isRed() const { return red_; }
    bool isGreen() const { return green_; }
    // The red lines under the text: the operation's own note, then the standing one.
    QString note() const {
        const QString &own = note_.current();
        const QString &standing = standing_.current();
        if (standing.isEmpty() || own.isEmpty())
            return own.isEmpty() ? standing : own;
        return own + QLatin1Char('\n') + standing;
    }
    // The text with its red lines below it, as the status line shows it.
    QString wholeText() const {
        const QString red = note();
        return red.isEmpty() ? text() : text() + QLatin1Char('\n') + red;
    }
    int fontSize() const { return fontSize_; }

signals:
    void changed();

private:
    TextPair text_;
    TextPair note_;
    QString details_;
    TextPair standing_;
    bool red_ = false;
    bool green_ = false;
    int fontSize_ = 11;
};
