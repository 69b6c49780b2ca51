#include "ui/application_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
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
    return QCoreApplication::installTranslator(translator);
}

void SetApplicationTitle(const QString &value) {
    title() = value;
}

QString ApplicationTitle() {
    return title();
}
