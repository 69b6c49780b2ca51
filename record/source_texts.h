#pragma once

#include <QString>
#include <utility>

// While one is open on a thread, the program's catalogue answers nothing there, so every text made
// on that thread comes out in the program's own language (Russian), whatever the screen speaks.
// What is kept for machines (the history, --json, the station's result column) is made that way.
class SourceTexts {
public:
    SourceTexts() { ++depth(); }
    ~SourceTexts() { --depth(); }
    SourceTexts(const SourceTexts &) = delete;
    SourceTexts &operator=(const SourceTexts &) = delete;

    static bool open() { return depth() > 0; }

private:
    static int &depth();
};

// One text as the screen shows it and as the program's own language has it.
struct TextPair {
    QString shown;
    QString source;
    // The form for the thread's current mode: the source one inside SourceTexts.
    const QString &current() const { return SourceTexts::open() ? source : shown; }
};

// The text a function makes, made twice: as shown, and with the catalogue switched off. The
// function is called twice and must make the same text both times but for the language.
template <typename Render> TextPair RenderTwice(const Render &render) {
    TextPair text;
    text.shown = render();
    const SourceTexts source;
    text.source = render();
    return text;
}

// Runs a function with the catalogue switched off: what it makes is in the program's language.
template <typename Render> auto InSourceTexts(const Render &render) {
    const SourceTexts source;
    return render();
}
