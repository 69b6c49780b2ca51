/*
 * Adds a button to one page of the main form that flips the picked language between Russian and
 * English at each click, passes its code to the settings and tells in the status line what the
 * next start will bring.
 */
#include "ui/language_choice.h"

#include "settings/language.h"
#include "settings/program_settings.h"
#include "ui/main_form.h"

#include <QPushButton>
#include <memory>

LanguageChoice::LanguageChoice(TMainForm &form, ProgramSettings &settings) : QObject(&form) {
    QWidget *page = form.control(QStringLiteral("TabSheet5"));
    if (!page)
        return;
    auto *button = new QPushButton(page);
    button->setObjectName(QStringLiteral("LanguageButton"));
    // The same words in either language: whoever cannot read the one shown still finds the other.
    button->setToolTip(QStringLiteral("Язык / Language"));
    QFont font = button->font();
    font.setPixelSize(12);
    button->setFont(font);
    // Right of the reset button (39..312 at 292), level with its middle.
    button->setGeometry(316, 297, 37, 23);
    // Shared because the click handler outlives this constructor: it changes the value that
    // showPicked then reads.
    auto picked = std::make_shared<Language>(CurrentLanguage());
    const auto showPicked = [button, picked] { button->setText(LanguageCode(*picked).toUpper()); };
    showPicked();
    button->show();
    connect(button, &QPushButton::clicked, this, [&form, &settings, picked, showPicked] {
        *picked = *picked == Language::English ? Language::Russian : Language::English;
        showPicked();
        settings.setLanguage(LanguageCode(*picked));
        // Compared with the running language, not the previous pick: started in Russian, one click
        // announces a change, a second says it stays.
        form.commandInfo().show(*picked == CurrentLanguage()
                                    ? tr("Язык остаётся прежним")
                                    : tr("Язык сменится при следующем запуске программы"),
                                CommandInfo::Colour::Black);
    });
}
