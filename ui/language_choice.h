#pragma once

#include <QObject>

class ProgramSettings;
class TMainForm;

// The language for the next start, on the page "Дополнительно": a small button right of
// "Очистить настройки (в программе)", the one free place on the page, so nothing the form places
// moves. It names the language by its code ("RU", "EN"), starting with the one the program speaks;
// a click passes to the other one. The pick is written with the other settings when the window
// closes and takes effect at the next start, as the status line says.
class LanguageChoice : public QObject {
    Q_OBJECT
public:
    LanguageChoice(TMainForm &form, ProgramSettings &settings);
};
