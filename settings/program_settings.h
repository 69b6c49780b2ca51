#pragma once

#include "io/path_names.h"
#include "record/fields.h"
#include "settings/credential_vault.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <string>
#include <vector>

class ConfigRecord;
class DeviceDatabase;
class Prompts;

// The settings file for an executable: beside it, with the file name's extension (from its last
// ".", never a folder's) replaced by "ini", or "ini" appended as an extension when it has none:
// conf.new.exe -> conf.new.ini, lumivane -> lumivane.ini. When the executable's folder cannot be
// written, or lies under /usr (an installed program), the same file name in userConfigFolder.
QString IniFileName(const QString &executablePath, const QString &userConfigFolder);
// The same for the running program.
QString IniFileName();

// A value as the settings file may hold it on one line: every control byte (CR, LF, tab, NUL and
// the rest) written as "\\xHH", so that no value read from a unit or typed can start a line, a
// key or a section of its own; a blank at either end (reading drops the blanks around a value) and a
// backslash that an escape would follow are written the same way. Reading turns the escapes back, so
// a value comes back from the file exactly as it was saved.
std::string IniSafeValue(const std::string &value);

// What a settings file held besides the fields.
struct SettingsFileContent {
    QString database; // "LastBegeDB", as written
    // Credentials stored sealed that this user's key cannot open (another user's or PC's file);
    // they were loaded as their defaults.
    QList<Field> unreadableSecrets;
};

// A settings file's bytes into the record, exactly as the window loads its own file (same order,
// same defaults for what is missing, the UTC offset of this PC), so a file exported by one is
// taken by the other.
SettingsFileContent ReadSettingsFile(const QByteArray &bytes, ConfigRecord &record, CredentialVault &vault);
// The order in which the window loads the stored fields. Two rules can change the same field (a
// WiFi-sending input becomes an ordinary one, a digital analog input resets its averaging period),
// so whoever sets several fields at once sets them in this order to end where a load ends.
const std::vector<Field> &SettingsLoadOrder();
// The language a settings file names ([MISC] Language: "ru" or "en"), as written; empty when the
// file is missing or names none. Read before any window or text is made.
QString SettingsFileLanguage(const QString &iniFileName);
// The record as a settings file of the window's own format, credentials sealed as the window
// seals them. Without section FILE: the file says what a unit holds, not which database is in use.
QByteArray SettingsFileBytes(const ConfigRecord &record, CredentialVault &vault);

// The program settings file: every stored field of the record and the database in use, read
// once when the window is first shown and written once when it is destroyed.
class ProgramSettings {
public:
    // keyFolder: where the credentials key lives (UserConfigFolder() for the program).
    ProgramSettings(const QString &iniFileName, const QString &keyFolder);

    const QString &IniFileName() const { return iniFileName_; }

    // Fills every stored field from the file (defaults for what is missing or not a number),
    // through the record's setters so that their rules fire in the file's reading order, sets the
    // UTC offset, then opens the remembered database (asking for one when there is none). A
    // missing or unreadable file is no error. The window applies its view and enable rules after.
    void LoadProgramSettings(ConfigRecord &record, DeviceDatabase &database);

    // Writes every stored field and the database in use into the file, keeping the lines it does
    // not know. The file is replaced whole or not at all; on failure an error box names the file.
    // Returns whether the file was written.
    bool SaveProgramSettings(const ConfigRecord &record, const DeviceDatabase &database, Prompts &prompts);

    // After loading: the one message for sealed credentials this user's key could not open
    // ("Пароль сервера и ключ сети не открыты: ..."), or empty. They keep their stored form until
    // new ones are typed.
    QString UnopenedSecretsMessage() const;

    // The language for the next start, as the engineer picked it in the window ("ru" or "en");
    // written with the other settings. The file keeps what it holds until he picks one.
    void setLanguage(const QString &code) { language_ = code; }

private:
    QString iniFileName_;
    CredentialVault vault_;
    QList<Field> unopened_;
    QString unopenedProblem_;
    std::optional<QString> language_;
};
