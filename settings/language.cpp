#include "settings/language.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <utility>
#include <vector>

namespace {

// Qt 6.4's Russian catalogue lacks the words its file dialogs put in the "Тип" column since they
// moved to QAbstractFileIconProvider; without these a Russian dialog lists every folder as
// "Folder".
class FileTypeTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override {
        static const std::pair<const char *, const char *> texts[] = {
            {"Folder", "Папка"}, {"File", "Файл"},      {"%1 File", "Файл %1"},
            {"Drive", "Диск"},   {"Shortcut", "Ярлык"},
        };
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        for (const auto &[english, russian] : texts)
            if (qstrcmp(source, english) == 0)
                return QString::fromUtf8(russian);
        return {};
    }
};

// The translators this file installed, so that a second choice (a test trying both languages in
// one process) replaces the first instead of stacking on it.
std::vector<QPointer<QTranslator>> &installed() {
    static std::vector<QPointer<QTranslator>> translators;
    return translators;
}

Language &current() {
    static Language language = Language::Russian;
    return language;
}

void removeInstalled() {
    for (const QPointer<QTranslator> &translator : installed()) {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator.data();
        }
    }
    installed().clear();
}

void install(QTranslator *translator) {
    QCoreApplication::installTranslator(translator);
    installed().emplace_back(translator);
}

bool installQtRussian(QCoreApplication &app) {
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    install(translator);
    // Asked before the catalogue (the last translator installed is asked first); it answers only
    // the few words the catalogue lacks.
    install(new FileTypeTexts(&app));
    return true;
}

} // namespace

std::optional<Language> ParseLanguage(const QString &code) {
    if (code == QLatin1String("ru"))
        return Language::Russian;
    if (code == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

QString LanguageCode(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("ru");
}

Language ChooseLanguage(const QString &option, const QString &environment, const QString &settingsFile) {
    for (const QString &given : {option, environment, settingsFile})
        if (const auto language = ParseLanguage(given))
            return *language;
    return Language::Russian;
}

QStringList TranslationFolders() {
    const QDir bin(QCoreApplication::applicationDirPath());
    return {bin.filePath(QStringLiteral("translations")),
            QDir::cleanPath(bin.filePath(QStringLiteral("../share/lumivane/translations"))),
            QDir::cleanPath(bin.filePath(QStringLiteral("../translations")))};
}

InstalledLanguage InstallLanguage(QCoreApplication &app, Language language, const QStringList &folders) {
    removeInstalled();
    InstalledLanguage result;
    if (language == Language::English) {
        const QString file = QStringLiteral("lumivane_en.qm");
        for (const QString &folder : folders) {
            auto *translator = new QTranslator(&app);
            if (translator->load(file, folder)) {
                install(translator);
                // Qt's own texts are English without a catalogue.
                result.language = Language::English;
                result.qtTexts = true;
                current() = Language::English;
                return result;
            }
            delete translator;
        }
        result.missing = file;
    }
    result.qtTexts = installQtRussian(app);
    current() = Language::Russian;
    return result;
}

Language CurrentLanguage() {
    return current();
}
