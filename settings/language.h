#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>

// The language the program speaks. Russian is its own (the texts in the code are Russian); English
// comes from the program's catalogue, lumivane_en.qm.
enum class Language { Russian, English };

// The settings file's key for the language, in section MISC: the window's own option, which a
// profile may carry (a settings file is a profile) and never applies to a unit.
inline constexpr char kLanguageKey[] = "Language";

// "ru" or "en", as the settings file, the environment and --lang give it; nothing for anything else.
std::optional<Language> ParseLanguage(const QString &code);
QString LanguageCode(Language language);

// The language chosen: the command line's --lang beats LUMIVANE_LANG, which beats the settings
// file's [MISC] Language, which beats Russian. An empty or unknown value counts as not given.
Language ChooseLanguage(const QString &option, const QString &environment, const QString &settingsFile);

// The folders where the program's catalogue is looked for, in this order: translations beside the
// executable (Windows), share/lumivane/translations beside its bin folder (the installed package),
// and translations one folder up (the build tree, where each program has a folder of its own).
QStringList TranslationFolders();

// What InstallLanguage could load.
struct InstalledLanguage {
    Language language = Language::Russian; // what the program now speaks
    bool qtTexts = false;                  // Qt's own catalogue for it (buttons, file dialogs)
    QString missing;                       // the file that was looked for and not found, if any
};

// Installs the program's catalogue and Qt's own for the language into the application. Russian is
// the program as it always was: no catalogue of its own, Qt's Russian one and the few words Qt's
// Russian catalogue lacks. When English is asked for and lumivane_en.qm is in none of the folders,
// the program stays Russian and missing names the file.
InstalledLanguage InstallLanguage(QCoreApplication &app, Language language,
                                  const QStringList &folders = TranslationFolders());

// The language the last InstallLanguage left the program in; Russian before any.
Language CurrentLanguage();
