#pragma once

#include <QString>

#include <QCoreApplication>

// Qt's own texts (the buttons of the message boxes, the file dialogs, the edits' context menus)
// in Russian, as the rest of the program speaks: Qt's translations as the system installs them
// (Debian's qt6-translations-l10n). False when they are not installed; Qt then speaks English.
bool LoadQtTranslations(QCoreApplication &app);

// The application title: the name the program goes by where no window caption is given (the
// standard error box). It is kept here and not as Qt's application display name, which Qt on X11
// appends to every other window's caption (" — Lumivane 1.0.0" after "Lumivane" in the service
// boxes, after the dialogs' own titles).
void SetApplicationTitle(const QString &title);
QString ApplicationTitle();
