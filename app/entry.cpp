#include "app/entry.h"

#include "settings/language.h"
#include "settings/program_settings.h"
#include "ui/application_texts.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <cstdio>
#include <exception>

LumivaneApplication::LumivaneApplication(int &argc, char **argv) : QApplication(argc, argv) {
    // Qt reads the fonts at the window's first text; the configuration is in by then.
    waitUntilLoaded();
    setApplicationName(QStringLiteral("lumivane"));
    setOrganizationName(QStringLiteral("Quorvetex"));
    // The engineer's language: LUMIVANE_LANG, else the settings file's, else Russian.
    const Language language =
        ChooseLanguage(QString(), qEnvironmentVariable("LUMIVANE_LANG"), SettingsFileLanguage(IniFileName()));
    const InstalledLanguage installed = InstallLanguage(*this, language);
    if (!installed.missing.isEmpty()) {
        // Asked for English and not installed: the program speaks Russian rather than not start.
        const QString text = QStringLiteral("Lumivane: %1 not found in %2; the program speaks Russian.\n")
                                 .arg(installed.missing, TranslationFolders().join(QStringLiteral(", ")));
        std::fputs(text.toLocal8Bit().constData(), stderr);
    }
    if (!installed.qtTexts) {
        // The window still works; only Qt's own buttons and dialogs fall back to English, which an
        // engineer would otherwise take for a fault of the program.
        const QString text =
            QCoreApplication::translate(
                "LumivaneApplication",
                "Lumivane: не удалось загрузить русские тексты Qt (qtbase_ru.qm в %1): стандартные "
                "кнопки и диалоги будут на английском. Установите пакет qt6-translations-l10n.\n")
                .arg(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        std::fputs(text.toLocal8Bit().constData(), stderr);
    }
}

bool LumivaneApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowStandardError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowStandardError(QStringLiteral("Unknown error"));
    }
    return false;
}

void ShowStandardError(const QString &text) {
    QMessageBox::critical(QApplication::activeWindow(), ApplicationTitle(), text);
}

int RunProgram(LumivaneApplication &app, D2xx &driver, Clock &clock, TMainForm::Options options,
               const std::function<void(TMainForm &)> &configure) {
    try {
        // The window's constructor replaces this with the title that carries the version.
        SetApplicationTitle(QStringLiteral("Quorvetex Lumivane"));
        TMainForm form(driver, clock, std::move(options));
        if (configure)
            configure(form);
        form.show();
        return app.exec();
    } catch (const std::exception &error) {
        ShowStandardError(QString::fromLocal8Bit(error.what()));
        return 1;
    }
}
