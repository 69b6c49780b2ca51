#include "app/entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <cstdio>

// The form is laid out in DejaVu Sans, in pixels, as on Linux. Windows has no such family and would
// draw it in whatever it substitutes, with other widths: the installer puts the family in fonts\
// beside the program, so every caption fits as it does on Linux.
FontConfigurationLoader::FontConfigurationLoader() = default;

FontConfigurationLoader::~FontConfigurationLoader() = default;

void FontConfigurationLoader::waitUntilLoaded() {
    static bool added = false;
    if (added || !QCoreApplication::instance())
        return;
    added = true;
    const QDir fonts(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fonts")));
    const QStringList files = fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        if (QFontDatabase::addApplicationFont(fonts.filePath(file)) < 0)
            std::fprintf(stderr, "Lumivane: the font %s could not be loaded\n",
                         qPrintable(fonts.filePath(file)));
    }
}
