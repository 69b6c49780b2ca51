#pragma once

#include <QObject>

class ProgramSettings;
class TMainForm;

// The language for the next start, on the page "Дополнительно": a small drop-down right of
// "Очистить настройки (в программе)", the one free place on the page, so nothing the form places
// moves. It shows the language the program speaks now; a pick is written with the other settings
// when the window closes and takes effect at the next start, as the status line says.
class LanguageChoice : public QObject {
    Q_OBJECT
public:
    LanguageChoice(TMainForm &form, ProgramSettings &settings);
};
