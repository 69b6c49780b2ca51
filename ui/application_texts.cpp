/*
 * Installs the Russian texts and keeps the application title in one function-local static, empty
 * until set, for later callers.
 */
#include "ui/application_texts.h"

#include "settings/language.h"

namespace {

QString &title() {
    static QString value;
    return value;
}
} // namespace

bool LoadQtTranslations(QCoreApplication &app) {
    return InstallLanguage(app, Language::Russian).qtTexts;
}

void SetApplicationTitle(const QString &value) {
    title() = value;
}

QString ApplicationTitle() {
    return title();
}
