#include "ui/profile_buttons.h"

#include "config/read_settings.h"
#include "config/validation.h"
#include "config/verified_write.h"
#include "io/path_names.h"
#include "io/whole_file.h"
#include "record/conversion_error.h"
#include "settings/credential_vault.h"
#include "settings/profile.h"
#include "settings/program_settings.h"
#include "ui/main_form.h"
#include "ui/profile_compare.h"
#include "ui/window_operations.h"

#include <QCoreApplication>
#include <QPushButton>
#include <memory>

namespace {

Prompts::FileDialog profileDialog(const QString &title, const QString &fileName) {
    Prompts::FileDialog dialog;
    dialog.title = title;
    dialog.filter = QCoreApplication::translate("ProfileButtons", "Профиль настроек (*.ini);;Все файлы (*)");
    dialog.defaultExtension = QStringLiteral("ini");
    dialog.fileName = fileName;
    return dialog;
}

QPushButton *addButton(QWidget *page, const QString &name, const QString &text, const QRect &place) {
    auto *button = new QPushButton(text, page);
    button->setObjectName(name);
    button->setGeometry(place);
    button->show();
    return button;
}

} // namespace

ProfileButtons::ProfileButtons(TMainForm &form, QString keyFolder)
    : QObject(&form), form_(form), keyFolder_(std::move(keyFolder)) {
    QWidget *page = form.control(QStringLiteral("TabSheet5"));
    if (!page)
        return;
    // The band between the group "Об устройстве" (ending at 89) and the first check box (at 139),
    // shared with "База устройств на сервере..." (right of the compare button).
    const auto connectTo = [this](QPushButton *button, void (ProfileButtons::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { form_.guarded([&] { (this->*handler)(); }); });
    };
    connectTo(
        addButton(page, QStringLiteral("SaveProfile"), tr("Сохранить профиль..."), QRect(8, 93, 170, 21)),
        &ProfileButtons::SaveProfileClick);
    connectTo(
        addButton(page, QStringLiteral("LoadProfile"), tr("Загрузить профиль..."), QRect(181, 93, 170, 21)),
        &ProfileButtons::LoadProfileClick);
    connectTo(addButton(page, QStringLiteral("CompareWithUnit"), tr("Сравнить с устройством"),
                        QRect(8, 116, 166, 21)),
              &ProfileButtons::CompareClick);
}

void ProfileButtons::SaveProfileClick() {
    CommandInfo &status = form_.commandInfo();
    const auto path = form_.prompts().saveFile(profileDialog(tr("Сохранить профиль"), lastProfile_));
    if (!path)
        return;
    lastProfile_ = *path;
    CredentialVault vault(keyFolder_);
    ConfigRecord values;
    form_.copyEngineersValues(values);
    const QByteArray bytes = SettingsFileBytes(values, vault);
    if (const auto failure = SaveWholeFile(*path, bytes)) {
        status.show(tr("Не удалось сохранить профиль %1").arg(*failure), CommandInfo::Colour::Red);
        return;
    }
    status.show(tr("Профиль сохранён: %1").arg(FileNameOf(*path)), CommandInfo::Colour::Black);
    // A secret that could not be sealed is left out of the file, never written in clear.
    if (!vault.protect(QStringLiteral("probe")))
        status.showNote(tr("Ключ шифрования недоступен: пароль и ключ WiFi в профиль не записаны"));
}

void ProfileButtons::LoadProfileClick() {
    CommandInfo &status = form_.commandInfo();
    const auto path = form_.prompts().openFile(profileDialog(tr("Загрузить профиль"), lastProfile_));
    if (!path)
        return;
    lastProfile_ = *path;
    QString failure;
    const auto bytes = ReadProfileBytes(*path, failure);
    if (!bytes) {
        status.show(tr("Не удалось открыть файл профиля %1").arg(failure), CommandInfo::Colour::Red);
        return;
    }
    CredentialVault vault(keyFolder_);
    const ProfileRead read = ReadProfile(*bytes, FileNameOf(*path), vault, false);
    // Keys the program does not know are left out and listed; any other fault leaves the window as
    // it was, since half a profile would pass for the whole of it.
    const bool onlyUnknown = !read.refusals.isEmpty() && read.refusals.size() == read.unknownKeys.size();
    if (!read.ok() && !onlyUnknown) {
        QString text = read.refusals.first();
        if (read.refusals.size() > 1)
            text += tr(" (и ещё ошибок: %1)").arg(read.refusals.size() - 1);
        status.show(tr("Профиль не загружен: ") + text, CommandInfo::Colour::Red);
        return;
    }
    ConfigRecord &record = form_.record();
    read.profile.applyTo(record);
    // The combo rules run at the program's own changes only when it calls them.
    form_.WriteMethodChange();
    form_.cbSendMethodChange();
    status.show(tr("Профиль загружен: %1, ключей: %2 (в устройство ничего не записано)")
                    .arg(FileNameOf(*path))
                    .arg(read.profile.values().size()),
                CommandInfo::Colour::Black);
    if (onlyUnknown)
        status.showNote(tr("Неизвестные ключи не применены: ") + read.unknownKeys.join(QStringLiteral(", ")));
}

void ProfileButtons::CompareClick() {
    // The unit is read into a scratch record: the window keeps what the engineer has there.
    auto unit = std::make_shared<ConfigRecord>();
    auto read = std::make_shared<bool>(false);
    form_.operations().run(
        [unit, read](OperationRunner::Context &context) {
            Session &session = context.session();
            unit->setUtcOffsetMinutes(session.record.UtcOffsetMinutes());
            CommandInfo readStatus;
            Session scratch{*unit, session.link, readStatus, session.prompts, session.steps};
            ReadExtent extent = ReadExtent::Whole;
            *read = ReadSettings(scratch, &extent) == ReadOutcome::Read && extent != ReadExtent::Partial;
            if (*read)
                session.status.show(tr("Настройки устройства считаны для сравнения"),
                                    CommandInfo::Colour::Black);
            else
                session.status.show(readStatus.note().isEmpty() ? readStatus.text() : readStatus.note(),
                                    CommandInfo::Colour::Red);
        },
        [this, unit, read] {
            if (!*read)
                return;
            // The window's values as the unit would show them once written, so a key typed in
            // another form or a number with a leading zero is no difference.
            // The write's own corrections (numbers brought into range, empty coordinates "0") first.
            ConfigRecord expected;
            expected.copyValuesFrom(form_.record());
            const int version = unit->FirmwareVersion();
            expected.setFirmwareVersion(version / 100, version % 100);
            try {
                CommandInfo quiet;
                ValidateForWrite(expected, quiet);
                ExpectReadBack(expected);
            } catch (const ConversionError &) {
                // The write will name that field itself; the values are compared as they stand.
                expected.copyValuesFrom(form_.record());
            }
            // Made on first use: its table costs the window's start more than anything on its page.
            if (!compare_)
                compare_ = new ProfileCompare(&form_);
            compare_->show(*unit, expected, DifferingFields(*unit, expected));
        });
}
