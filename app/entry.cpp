#include "app/entry.h"

#include "ui/application_texts.h"

#include <QMessageBox>
#include <exception>

LumivaneApplication::LumivaneApplication(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("lumivane"));
    setOrganizationName(QStringLiteral("Quorvetex"));
    LoadQtTranslations(*this);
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
