#include "ui/language_choice.h"

#include "settings/language.h"
#include "settings/program_settings.h"
#include "ui/main_form.h"

#include <QComboBox>

LanguageChoice::LanguageChoice(TMainForm &form, ProgramSettings &settings) : QObject(&form) {
    QWidget *page = form.control(QStringLiteral("TabSheet5"));
    if (!page)
        return;
    auto *combo = new QComboBox(page);
    combo->setObjectName(QStringLiteral("LanguageBox"));
    // Named by their codes, the same in either language: the box has no room for a caption.
    for (const Language language : {Language::Russian, Language::English})
        combo->addItem(LanguageCode(language).toUpper(), LanguageCode(language));
    combo->setCurrentIndex(CurrentLanguage() == Language::English ? 1 : 0);
    combo->setToolTip(QStringLiteral("Язык / Language"));
    QFont font = combo->font();
    font.setPixelSize(12);
    combo->setFont(font);
    // Right of the reset button (39..312 at 292), level with its middle.
    combo->setGeometry(316, 297, 37, 23);
    combo->show();
    connect(combo, &QComboBox::activated, this, [&form, &settings, combo] {
        settings.setLanguage(combo->currentData().toString());
        form.commandInfo().show(tr("Язык сменится при следующем запуске программы"),
                                CommandInfo::Colour::Black);
    });
}
