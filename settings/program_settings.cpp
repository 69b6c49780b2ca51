#include "settings/program_settings.h"

#include "io/whole_file.h"

#include "io/path_names.h"
#include "record/code_page.h"
#include "record/config_record.h"
#include "record/conversion_error.h"
#include "record/prompts.h"
#include "registry/device_database.h"
#include "settings/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
// The file is 8-bit windows-1251 and converted at this edge; the library only moves bytes.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cctype>
#include <limits>
#include <string>
#include <vector>

namespace {

QString from1251(const char *bytes) {
    return Decode1251(QByteArrayView(bytes));
}

std::string to1251(const QString &text) {
    return Encode1251(text).toStdString();
}

// An integer as the file writes it: decimal with an optional sign, or "0x"/"0X" and hexadecimal
// digits. Anything else, or a value beyond 32 bits, is no integer.
std::optional<int> parseInteger(const QByteArray &text) {
    return AsInt(ParseWholeNumber(QString::fromLatin1(text), NumberForms::DecimalOrHex));
}

bool isDuration(Field field) {
    return field == Field::OnTime1 || field == Field::OnTime2 || field == Field::OnTime3;
}

// The control points' keys in table order: no rule ties one point field to another, so their order
// is the table's in both lists.
template <typename List> void appendPoints(List &order) {
    for (const FieldInfo &info : allFields())
        if (info.iniSection == QLatin1String("POINTS"))
            order.push_back(info.field);
}

// The two orders below are the one place that keeps them, and are data on purpose, not the table's
// order.
// The reading order decides which of two rules wins (a WiFi-sending input becomes an ordinary
// one, a digital analog input resets its averaging period), so it is kept exactly.
std::vector<Field> loadOrder() {
    std::vector<Field> order = {Field::edPassword, Field::ip,    Field::port,
                                Field::Edit2,      Field::Edit1, Field::cbSendMethod};
    for (int n = 1; n <= 3; ++n) {
        order.push_back(sendFields(n).SendTime);
        order.push_back(sendFields(n).OnTime);
    }
    order.insert(order.end(), {Field::WideWrite, Field::StaticBox});
    for (int n = 1; n <= 4; ++n)
        order.push_back(inputFields(n).CheckBox);
    for (int n = 1; n <= 4; ++n)
        order.push_back(inputFields(n).TempBox);
    order.insert(order.end(),
                 {Field::AutoIP, Field::NoEncr, Field::bit64, Field::Sert, Field::DevIP, Field::Netmask,
                  Field::DefGW, Field::WiFiKey, Field::WiFiName, Field::rgWiFiType});
    for (int n = 1; n <= 4; ++n)
        order.push_back(inputFields(n).GPRS);
    for (int n = 1; n <= 4; ++n)
        order.push_back(inputFields(n).InputBox);
    order.insert(order.end(),
                 {Field::AnalogTime, Field::CounterTime, Field::CounterTime34, Field::AnalogWrite1,
                  Field::AnalogWrite2, Field::AnalogMethod, Field::Ain1, Field::Ain2, Field::Usr1,
                  Field::Usr2, Field::UnReadBox, Field::VerifyBox, Field::StationBox});
    appendPoints(order);
    order.push_back(Field::WriteMethod);
    return order;
}

// Saving order; an empty entry stands for the database path (section FILE). It is the order of the
// keys in a file the program starts anew, kept as the files already out there have it.
std::vector<std::optional<Field>> saveOrder() {
    std::vector<std::optional<Field>> order = {Field::edPassword,  Field::ip,    Field::port,
                                               Field::Edit2,       Field::Edit1, Field::WriteMethod,
                                               Field::cbSendMethod};
    for (int n = 1; n <= 3; ++n) {
        order.push_back(sendFields(n).SendTime);
        order.push_back(sendFields(n).OnTime);
    }
    order.push_back(std::nullopt);
    order.insert(order.end(), {Field::WideWrite, Field::StaticBox});
    for (int n = 1; n <= 4; ++n)
        order.push_back(inputFields(n).CheckBox);
    for (int n = 1; n <= 4; ++n)
        order.push_back(inputFields(n).TempBox);
    for (int n = 1; n <= 4; ++n)
        order.push_back(inputFields(n).GPRS);
    for (int n = 1; n <= 4; ++n)
        order.push_back(inputFields(n).InputBox);
    order.insert(order.end(),
                 {Field::AnalogTime,   Field::CounterTime,  Field::CounterTime34, Field::Ain1,
                  Field::Ain2,         Field::Usr1,         Field::Usr2,          Field::AnalogWrite1,
                  Field::AnalogWrite2, Field::AnalogMethod, Field::UnReadBox,     Field::VerifyBox,
                  Field::StationBox,   Field::AutoIP,       Field::NoEncr,        Field::bit64,
                  Field::Sert,         Field::DevIP,        Field::Netmask,       Field::DefGW,
                  Field::WiFiKey,      Field::WiFiName,     Field::rgWiFiType});
    appendPoints(order);
    return order;
}

} // namespace

std::string IniSafeValue(const std::string &value) {
    std::string safe;
    safe.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            safe += c;
            continue;
        }
        static const char digits[] = "0123456789ABCDEF";
        safe += "\\x";
        safe += digits[byte >> 4];
        safe += digits[byte & 15];
    }
    return safe;
}

namespace {

class IniFile {
public:
    IniFile() : ini_(false, false, false) {
        ini_.SetUnicode(false);
        ini_.SetSpaces(false);
    }

    // A missing or unreadable file is as good as an empty one. Read as it is written
    // (LinkRule::ThroughOwnLink): a pipe or another user's link at its name is refused at once
    // rather than waited on or read through.
    void load(const QString &path) {
        if (const RegularFileRead read = ReadRegularFile(path, LinkRule::ThroughOwnLink); read.bytes)
            loadData(*read.bytes);
    }
    void loadData(const QByteArray &data) {
        ini_.LoadData(data.constData(), static_cast<size_t>(data.size()));
        closingComments_ = closingComments(data);
    }

    std::optional<QByteArray> raw(const QString &section, const QString &key) const {
        const char *value =
            ini_.GetValue(section.toLatin1().constData(), key.toLatin1().constData(), nullptr);
        if (!value)
            return std::nullopt;
        return QByteArray(value);
    }
    int integer(const QString &section, const QString &key, int fallback) const {
        const auto value = raw(section, key);
        return value ? parseInteger(*value).value_or(fallback) : fallback;
    }
    QString text(const QString &section, const QString &key, const QString &fallback) const {
        const auto value = raw(section, key);
        return value ? from1251(value->constData()) : fallback;
    }

    void set(const QString &section, const QString &key, const std::string &value) {
        ini_.SetValue(section.toLatin1().constData(), key.toLatin1().constData(),
                      IniSafeValue(value).c_str());
    }

    std::string save() const {
        std::string out;
        ini_.Save(out, false);
        if (!closingComments_.empty())
            out += "\n" + closingComments_;
        return out;
    }

private:
    // The library keeps a comment only with the key or section below it, so the comments that
    // close the file would be lost on saving: they are kept here and written back at the end.
    // Comments before the first key belong to the library (the file's own comment).
    static std::string closingComments(const QByteArray &data) {
        const QList<QByteArray> lines = data.split('\n');
        qsizetype first = lines.size();
        while (first > 0) {
            const QByteArray line = lines[first - 1].trimmed();
            if (!line.isEmpty() && !line.startsWith(';') && !line.startsWith('#'))
                break;
            --first;
        }
        if (first == 0)
            return {};
        std::string kept;
        bool anyComment = false;
        for (qsizetype i = first; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.trimmed().isEmpty())
                continue;
            anyComment = true;
            kept += line.toStdString() + "\n";
        }
        return anyComment ? kept : std::string();
    }

    CSimpleIniA ini_;
    std::string closingComments_;
};

const QString kFile = QStringLiteral("FILE");
const QString kLastDatabase = QStringLiteral("LastBegeDB");

// The database path is a file system path, and a Linux path may hold characters that 1251 has no
// code for: written in 1251 they would come back as substitutes, and the next write would start a
// second database. Such a path is stored as UTF-8 behind the UTF-8 byte order mark. A path that
// 1251 holds is stored in 1251 as ever, so older files and older versions read it unchanged;
// only one whose 1251 bytes would start with the mark itself goes the UTF-8 way too.
const QByteArray kUtf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

std::string storedPath(const QString &path) {
    const auto bytes = To1251(path);
    if (bytes && !bytes->startsWith(kUtf8Mark))
        return bytes->toStdString();
    return (kUtf8Mark + path.toUtf8()).toStdString();
}

QString loadedPath(const QByteArray &stored) {
    if (stored.startsWith(kUtf8Mark)) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString path = utf8.decode(stored.mid(kUtf8Mark.size()));
        if (!utf8.hasError())
            return path;
    }
    return from1251(stored.constData());
}

} // namespace

const std::vector<Field> &SettingsLoadOrder() {
    static const std::vector<Field> order = loadOrder();
    return order;
}

QString IniFileName(const QString &executablePath, const QString &userConfigFolder) {
    const int dot = FileNameDotIndex(executablePath);
    const QString beside =
        (dot < 0 ? executablePath + u'.' : executablePath.left(dot + 1)) + QStringLiteral("ini");
    // The folders under /usr belong to the package manager: even root, who may write there,
    // keeps the settings in the per-user folder instead of leaving an unowned file in /usr/bin.
    const QString folder = QFileInfo(executablePath).absolutePath();
    if (!folder.startsWith(QStringLiteral("/usr/")) && QFileInfo(folder).isWritable())
        return beside;
    return QDir(userConfigFolder).filePath(FileNameOf(beside));
}

QString IniFileName() {
    return IniFileName(QCoreApplication::applicationFilePath(), UserConfigFolder());
}

ProgramSettings::ProgramSettings(const QString &iniFileName, const QString &keyFolder)
    : iniFileName_(iniFileName), vault_(keyFolder) {}

namespace {

// Every stored field from the file into the record, in the file's reading order.
SettingsFileContent applySettings(const IniFile &ini, ConfigRecord &record, CredentialVault &vault) {
    SettingsFileContent content;
    for (Field field : loadOrder()) {
        const FieldInfo &info = fieldInfo(field);
        const QString &section = info.iniSection;
        const QString &key = info.iniKey;
        switch (info.kind) {
        case FieldKind::Text:
            if (isCredential(field)) {
                const auto stored = ini.raw(section, key);
                const auto secret = stored ? vault.unprotect(from1251(stored->constData())) : std::nullopt;
                if (stored && !secret)
                    content.unreadableSecrets.append(field);
                record.setText(field, secret.value_or(info.defaultText));
            } else if (isDuration(field)) {
                record.setText(field, QString::number(ini.integer(section, key, 1)));
            } else {
                record.setText(field, ini.text(section, key, info.defaultText));
            }
            break;
        case FieldKind::Choice:
            // An index outside the items keeps the default.
            if (!record.setChoice(field, ini.integer(section, key, info.defaultChoice)))
                record.setChoice(field, info.defaultChoice);
            break;
        case FieldKind::Flag: {
            const bool value = ini.integer(section, key, info.defaultFlag ? 1 : 0) != 0;
            // The record keeps a radio pair's other side in step, as a click on it would.
            record.setFlag(field, value);
            break;
        }
        case FieldKind::Time: {
            // Packed as hour * 256 + minute; a value that is no time of day keeps the default.
            const int packed = ini.integer(section, key, 0);
            const QTime time((packed >> 8) & 255, packed & 255);
            record.setTime(field, time.isValid() ? time : info.defaultTime);
            break;
        }
        }
    }

    content.database = loadedPath(ini.raw(kFile, kLastDatabase).value_or(QByteArray()));
    return content;
}

// Every stored field of the record into the file, in the saving order; the database in use under
// FILE when there is one to remember.
// Credentials in keep are left as the file holds them while their field is empty.
void storeSettings(IniFile &ini, const ConfigRecord &record, CredentialVault &vault,
                   const std::optional<QString> &database, const QList<Field> &keep = {}) {
    // Never read back, always written empty.
    for (const char *key : {"ApnDef", "UserDef", "PasswordDef"})
        ini.set(QStringLiteral("APN"), QString::fromLatin1(key), std::string());

    for (const std::optional<Field> &entry : saveOrder()) {
        if (!entry) {
            if (database)
                ini.set(kFile, kLastDatabase, storedPath(*database));
            continue;
        }
        const Field field = *entry;
        const FieldInfo &info = fieldInfo(field);
        std::string value;
        switch (info.kind) {
        case FieldKind::Text:
            if (isCredential(field)) {
                const QString &plain = record.text(field);
                // A sealed value this user's key could not open stays in the file as it was until
                // a new one is typed: the engineer may yet mend the key, or it is another user's.
                if (plain.isEmpty() && keep.contains(field))
                    continue;
                // A secret the file holds sealed already stays sealed as it is: the file changes
                // only where a setting does (sealing again takes a new nonce).
                if (const auto stored = ini.raw(info.iniSection, info.iniKey);
                    !plain.isEmpty() && stored && stored->startsWith(CredentialVault::kMarker.toLatin1()) &&
                    vault.unprotect(QString::fromLatin1(*stored)) == plain)
                    continue;
                // A secret that cannot be sealed is never stored in plain text; what the file
                // held stays.
                const auto sealed = vault.protect(plain);
                if (!sealed)
                    continue;
                value = to1251(*sealed);
            } else if (isDuration(field)) {
                value = std::to_string(StrToIntDef(record.text(field), 1));
            } else {
                value = to1251(record.text(field));
            }
            break;
        case FieldKind::Choice:
        case FieldKind::Flag:
        case FieldKind::Time:
            // A choice's index, a flag as 1 or 0, a time packed as a profile holds it.
            value = std::to_string(ProfileValueOf(record, field).number);
            break;
        }
        ini.set(info.iniSection, info.iniKey, value);
    }
}

} // namespace

SettingsFileContent ReadSettingsFile(const QByteArray &bytes, ConfigRecord &record, CredentialVault &vault) {
    record.setUtcOffsetMinutes(currentUtcOffsetMinutes());
    IniFile ini;
    ini.loadData(bytes);
    return applySettings(ini, record, vault);
}

QByteArray SettingsFileBytes(const ConfigRecord &record, CredentialVault &vault) {
    IniFile ini;
    storeSettings(ini, record, vault, std::nullopt);
    const std::string bytes = ini.save();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void ProgramSettings::LoadProgramSettings(ConfigRecord &record, DeviceDatabase &database) {
    record.setUtcOffsetMinutes(currentUtcOffsetMinutes());

    IniFile ini;
    ini.load(iniFileName_);
    const SettingsFileContent content = applySettings(ini, record, vault_);
    unopened_ = content.unreadableSecrets;
    unopenedProblem_ = unopened_.isEmpty() ? QString() : vault_.keyProblem();
    database.setRememberedDatabase(content.database);
    database.OpenLastClick();
}

bool ProgramSettings::SaveProgramSettings(const ConfigRecord &record, const DeviceDatabase &database,
                                          Prompts &prompts) {
    // Unreadable is as good as missing, as on loading.
    const QByteArray stored =
        ReadRegularFile(iniFileName_, LinkRule::ThroughOwnLink).bytes.value_or(QByteArray());
    IniFile ini;
    ini.loadData(stored);
    storeSettings(ini, record, vault_, database.rememberedDatabase(), unopened_);

    const std::string bytes = ini.save();
    // Nothing changed: the file stays as it is, untouched.
    if (!stored.isEmpty() && stored == QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())))
        return true;
    QDir().mkpath(QFileInfo(iniFileName_).absolutePath());
    // The user may keep his settings elsewhere and link them here; a link of anyone else's is
    // refused like any other.
    const auto failure =
        SaveWholeFile(iniFileName_, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                      NewFileAccess::Default, LinkRule::ThroughOwnLink);
    if (failure) {
        prompts.message(QStringLiteral("Lumivane"),
                        QStringLiteral("Не удалось сохранить файл настроек %1").arg(*failure),
                        Prompts::Icon::Error, Prompts::Buttons::Ok);
    }
    return !failure;
}

QString ProgramSettings::UnopenedSecretsMessage() const {
    if (unopened_.isEmpty())
        return QString();
    QString problem =
        unopenedProblem_.isEmpty() ? QStringLiteral("ключ шифрования не подходит") : unopenedProblem_;
    return QStringLiteral("Пароль сервера и ключ сети не открыты: %1. Сохранённые значения останутся в файле "
                          "настроек, пока не будут введены новые")
        .arg(problem);
}
