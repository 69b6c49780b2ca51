#include "ui/application_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <utility>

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

QString &title() {
    static QString value;
    return value;
}
} // namespace

bool LoadQtTranslations(QCoreApplication &app) {
    // The program speaks Russian whatever the system's language is.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    if (!QCoreApplication::installTranslator(translator))
        return false;
    // Asked before the catalogue (the last translator installed is asked first); it answers only
    // the few words the catalogue lacks.
    QCoreApplication::installTranslator(new FileTypeTexts(&app));
    return true;
}

void SetApplicationTitle(const QString &value) {
    title() = value;
}

QString ApplicationTitle() {
    return title();
}
