#include "app/entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <cstdio>

// The form is laid out in DejaVu Sans, in pixels, as on Linux. Windows has no such family and would
// draw it in whatever it substitutes, with other widths: the installer puts the family in fonts\
// beside the program. Windows also fits every glyph to whole pixels across, which makes a caption a
// few pixels wider than its label; hinted only vertically, as Linux draws it, every caption fits as
// it does there.
FontConfigurationLoader::FontConfigurationLoader() = default;

FontConfigurationLoader::~FontConfigurationLoader() = default;

void FontConfigurationLoader::waitUntilLoaded() {
    static bool added = false;
    if (added || !QCoreApplication::instance())
        return;
    added = true;
    const QDir fonts(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fonts")));
    const QStringList files = fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
    QFont font = QGuiApplication::font();
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QGuiApplication::setFont(font);
    for (const QString &file : files) {
        if (QFontDatabase::addApplicationFont(fonts.filePath(file)) < 0)
            std::fprintf(stderr, "Lumivane: the font %s could not be loaded\n",
                         qPrintable(fonts.filePath(file)));
    }
}
