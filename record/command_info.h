#pragma once

#include <QObject>
#include <QString>

// The status line under the window's pages. Operations report through it: failures and refusals
// in red, final success texts in black, intermediate texts without changing the colour. The label
// keeps the text of the last event.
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
        QString details;
        bool operator==(const State &other) const {
            return text == other.text && note == other.note && red == other.red &&
                   fontSize == other.fontSize && green == other.green && details == other.details;
        }
    };
    State state() const { return {text_, note_, red_, fontSize_, green_, details_}; }
    void setState(const State &state) {
        text_ = state.text;
        note_ = state.note;
        details_ = state.details;
        red_ = state.red;
        green_ = state.green;
        fontSize_ = state.fontSize;
        emit changed();
    }

    void show(const QString &text, Colour colour = Colour::Unchanged) {
        text_ = text;
        note_.clear();
        details_.clear();
        if (colour != Colour::Unchanged) {
            red_ = colour == Colour::Red;
            green_ = colour == Colour::Green;
        }
        emit changed();
    }
    // A second line under the text, always red: what did not go through in an operation that
    // otherwise ended well. Showing a new text clears it.
    void showNote(const QString &note) {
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
    void setStandingNote(const QString &note) {
        standing_ = note;
        emit changed();
    }
    void setFontSize(int pixels) {
        fontSize_ = pixels;
        emit changed();
    }

    const QString &text() const { return text_; }
    const QString &details() const { return details_; }
    bool isRed() const { return red_; }
    bool isGreen() const { return green_; }
    // The red lines under the text: the operation's own note, then the standing one.
    QString note() const {
        if (standing_.isEmpty() || note_.isEmpty())
            return note_.isEmpty() ? standing_ : note_;
        return note_ + QLatin1Char('\n') + standing_;
    }
    // The text with its red lines below it, as the status line shows it.
    QString wholeText() const {
        const QString red = note();
        return red.isEmpty() ? text_ : text_ + QLatin1Char('\n') + red;
    }
    int fontSize() const { return fontSize_; }

signals:
    void changed();

private:
    QString text_;
    QString note_;
    QString details_;
    QString standing_;
    bool red_ = false;
    bool green_ = false;
    int fontSize_ = 11;
};
