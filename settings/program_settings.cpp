#include "settings/program_settings.h"

#include "io/whole_file.h"

#include "io/path_names.h"
#include "record/code_page.h"
#include "record/config_record.h"
#include "record/conversion_error.h"
#include "record/prompts.h"
#include "registry/device_database.h"
#include "settings/language.h"
#include "settings/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <string>
#include <utility>
#include <vector>

namespace {

QString from1251(const QByteArray &bytes) {
    return Decode1251(bytes);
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

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The bytes a "\xHH" in a value stands for: those that cannot stand on a line as they are (the
// control bytes), a blank at either end of the value (reading takes the blanks around a value
// away), and the backslash that would otherwise start such an escape.
bool escaped(int byte) {
    return byte < 0x20 || byte == 0x7F || byte == ' ' || byte == '\\';
}

// The byte an escape at `at` stands for, or -1 when the text there is no escape of ours.
int escapeAt(const std::string &value, std::size_t at) {
    if (at + 4 > value.size())
        return -1;
    if (value[at] != '\\' || (value[at + 1] != 'x' && value[at + 1] != 'X'))
        return -1;
    const int high = hexDigit(value[at + 2]);
    const int low = hexDigit(value[at + 3]);
    if (high < 0 || low < 0)
        return -1;
    const int byte = high * 16 + low;
    return escaped(byte) ? byte : -1;
}

std::string unescapedValue(const std::string &value) {
    std::string plain;
    plain.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (const int byte = escapeAt(value, i); byte >= 0) {
            plain += static_cast<char>(byte);
            i += 3;
        } else {
            plain += value[i];
        }
    }
    return plain;
}

} // namespace

std::string IniSafeValue(const std::string &value) {
    std::string safe;
    safe.reserve(value.size());
    const std::size_t first = value.find_first_not_of(' ');
    const std::size_t last = value.find_last_not_of(' ');
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        const bool edgeBlank = byte == ' ' && (first == std::string::npos || i < first || i > last);
        const bool control = byte < 0x20 || byte == 0x7F;
        // A backslash is written as it is (folder names in paths) unless an escape would follow it.
        if (!control && !edgeBlank && !(byte == '\\' && escapeAt(value, i) >= 0)) {
            safe += value[i];
            continue;
        }
        safe += "\\x";
        safe += kHexDigits[byte >> 4];
        safe += kHexDigits[byte & 15];
    }
    return safe;
}

namespace {

// The settings file as its lines. The program owns only the values of its own keys: every other
// byte (comments, lines it cannot make sense of, blank lines, the byte order mark, each line's own
// end) goes back as it was read, and a value that did not change leaves its line untouched. Keys
// and sections are matched without regard to case; of a key given twice the last one counts.
class IniFile {
public:
    // A missing or unreadable file is as good as an empty one. Read as it is written
    // (LinkRule::ThroughOwnLink): a pipe or another user's link at its name is refused at once
    // rather than waited on or read through.
    void load(const QString &path) {
        if (const RegularFileRead read = ReadRegularFile(path, LinkRule::ThroughOwnLink); read.bytes)
            loadData(*read.bytes);
    }
    void loadData(const QByteArray &data) {
        lines_.clear();
        for (qsizetype start = 0; start < data.size();) {
            const qsizetype newline = data.indexOf('\n', start);
            const qsizetype end = newline < 0 ? data.size() : newline + 1;
            lines_.push_back(Line{data.mid(start, end - start)});
            start = end;
        }
        // New lines end as the file's first line does.
        if (!lines_.empty() && lines_.front().bytes.endsWith('\n'))
            lineEnd_ = lines_.front().bytes.endsWith("\r\n") ? "\r\n" : "\n";
        parse();
    }

    std::optional<QByteArray> raw(const QString &section, const QString &key) const {
        const int at = find(section, key);
        if (at < 0)
            return std::nullopt;
        const std::string value = lines_[at].value().toStdString();
        const std::string plain = unescapedValue(value);
        return QByteArray(plain.data(), static_cast<qsizetype>(plain.size()));
    }
    int integer(const QString &section, const QString &key, int fallback) const {
        const auto value = raw(section, key);
        return value ? parseInteger(*value).value_or(fallback) : fallback;
    }
    QString text(const QString &section, const QString &key, const QString &fallback) const {
        const auto value = raw(section, key);
        return value ? Decode1251(*value) : fallback;
    }

    // A text value in 1251: compared as text, so that a byte 1251 has no letter for, read and
    // not changed, is not written as a substitute.
    void set(const QString &section, const QString &key, const QString &value) {
        if (const auto stored = raw(section, key); stored && Decode1251(*stored) == value)
            return;
        setBytes(section, key, Encode1251(value));
    }
    void setBytes(const QString &section, const QString &key, const QByteArray &value) {
        const std::string safe = IniSafeValue(value.toStdString());
        const QByteArray written(safe.data(), static_cast<qsizetype>(safe.size()));
        if (const int at = find(section, key); at >= 0) {
            Line &line = lines_[at];
            if (raw(section, key) == value)
                return;
            line.bytes = line.bytes.left(line.valueStart) + written + line.end();
            parse();
            return;
        }
        insertKey(section, key.toLatin1() + '=' + written);
    }

    std::string save() const {
        std::string out;
        for (const Line &line : lines_)
            out += line.bytes.toStdString();
        return out;
    }

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        explicit Line(QByteArray text) : bytes(std::move(text)) {}
        QByteArray bytes; // with its line end
        Kind kind = Kind::Other;
        QByteArray section;       // lower case: the section a key line is in, or a section line's name
        QByteArray key;           // lower case
        qsizetype valueStart = 0; // just behind the "="
        qsizetype readStart = 0;  // the value without the blanks before it
        qsizetype valueEnd = 0;

        // The line without its end.
        qsizetype bodyEnd() const {
            qsizetype end = bytes.size();
            if (end > 0 && bytes[end - 1] == '\n') {
                --end;
                if (end > 0 && bytes[end - 1] == '\r')
                    --end;
            }
            return end;
        }
        QByteArray end() const { return bytes.mid(bodyEnd()); }
        QByteArray value() const { return bytes.mid(readStart, valueEnd - readStart); }
    };

    static bool blank(char c) { return c == ' ' || c == '\t'; }

    void parse() {
        QByteArray section;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            Line &line = lines_[i];
            line.kind = Kind::Other;
            qsizetype begin = 0;
            qsizetype end = line.bodyEnd();
            if (i == 0 && line.bytes.startsWith("\xEF\xBB\xBF"))
                begin = 3;
            while (begin < end && blank(line.bytes[begin]))
                ++begin;
            while (end > begin && blank(line.bytes[end - 1]))
                --end;
            if (begin == end || line.bytes[begin] == ';' || line.bytes[begin] == '#')
                continue;
            if (line.bytes[begin] == '[') {
                const qsizetype close = line.bytes.indexOf(']', begin);
                if (close < 0 || close >= end)
                    continue; // no section: kept as it stands, its keys stay where they were
                section = line.bytes.mid(begin + 1, close - begin - 1).trimmed().toLower();
                line.kind = Kind::Section;
                line.section = section;
                continue;
            }
            const qsizetype equals = line.bytes.indexOf('=', begin);
            if (equals < 0 || equals >= end)
                continue;
            const QByteArray key = line.bytes.mid(begin, equals - begin).trimmed().toLower();
            if (key.isEmpty())
                continue;
            qsizetype valueStart = equals + 1;
            while (valueStart < end && blank(line.bytes[valueStart]))
                ++valueStart;
            line.kind = Kind::Key;
            line.section = section;
            line.key = key;
            // A value is rewritten from just behind the "="; reading skips the blanks around it.
            line.valueStart = equals + 1;
            line.readStart = valueStart;
            line.valueEnd = end;
        }
    }

    int find(const QString &section, const QString &key) const {
        const QByteArray s = section.toLatin1().toLower();
        const QByteArray k = key.toLatin1().toLower();
        for (int i = static_cast<int>(lines_.size()) - 1; i >= 0; --i)
            if (lines_[i].kind == Kind::Key && lines_[i].section == s && lines_[i].key == k)
                return i;
        return -1;
    }

    // The line before `at` gets a line end if it lacks one (the file's last line).
    void endLineBefore(std::size_t at) {
        if (at > 0 && !lines_[at - 1].bytes.endsWith('\n'))
            lines_[at - 1].bytes += lineEnd_;
    }

    // A key that is missing goes behind the last key of its section; a missing section goes at the
    // end of the file, set apart by two blank lines.
    void insertKey(const QString &section, const QByteArray &keyLine) {
        const QByteArray s = section.toLatin1().toLower();
        int header = -1;
        for (int i = static_cast<int>(lines_.size()) - 1; i >= 0 && header < 0; --i)
            if (lines_[i].kind == Kind::Section && lines_[i].section == s)
                header = i;
        if (header < 0) {
            endLineBefore(lines_.size());
            if (!lines_.empty()) {
                int blanks = 0;
                for (auto it = lines_.rbegin(); it != lines_.rend() && it->bytes.trimmed().isEmpty(); ++it)
                    ++blanks;
                for (; blanks < 2; ++blanks)
                    lines_.push_back(Line{lineEnd_});
            }
            lines_.push_back(Line{'[' + section.toLatin1() + ']' + lineEnd_});
            lines_.push_back(Line{keyLine + lineEnd_});
            parse();
            return;
        }
        std::size_t at = static_cast<std::size_t>(header) + 1;
        for (std::size_t i = at; i < lines_.size() && lines_[i].kind != Kind::Section; ++i)
            if (lines_[i].kind == Kind::Key)
                at = i + 1;
        endLineBefore(at);
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{keyLine + lineEnd_});
        parse();
    }

    std::vector<Line> lines_;
#ifdef _WIN32
    QByteArray lineEnd_ = "\r\n";
#else
    QByteArray lineEnd_ = "\n";
#endif
};

} // namespace

namespace {

const QString kFile = QStringLiteral("FILE");
const QString kLastDatabase = QStringLiteral("LastBegeDB");
const QString kMisc = QStringLiteral("MISC");
const QString kLanguage = QString::fromLatin1(kLanguageKey);

// The database path is a file system path, and a Linux path may hold characters that 1251 has no
// code for: written in 1251 they would come back as substitutes, and the next write would start a
// second database. Such a path is stored as UTF-8 behind the UTF-8 byte order mark. A path that
// 1251 holds is stored in 1251 as ever, so older files and older versions read it unchanged;
// only one whose 1251 bytes would start with the mark itself goes the UTF-8 way too.
const QByteArray kUtf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

QByteArray storedPath(const QString &path) {
    const auto bytes = To1251(path);
    if (bytes && !bytes->startsWith(kUtf8Mark))
        return *bytes;
    return kUtf8Mark + path.toUtf8();
}

QString loadedPath(const QByteArray &stored) {
    if (stored.startsWith(kUtf8Mark)) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString path = utf8.decode(stored.mid(kUtf8Mark.size()));
        if (!utf8.hasError())
            return path;
    }
    return from1251(stored);
}

} // namespace

const std::vector<Field> &SettingsLoadOrder() {
    static const std::vector<Field> order = loadOrder();
    return order;
}

QString SettingsFileLanguage(const QString &iniFileName) {
    IniFile ini;
    ini.load(iniFileName);
    return ini.text(kMisc, kLanguage, QString());
}

QString IniFileName(const QString &executablePath, const QString &userConfigFolder) {
    const int dot = FileNameDotIndex(executablePath);
    const QString beside =
        (dot < 0 ? executablePath + u'.' : executablePath.left(dot + 1)) + QStringLiteral("ini");
    // The folders under /usr belong to the package manager: even root, who may write there,
    // keeps the settings in the per-user folder instead of leaving an unowned file in /usr/bin.
    const QString folder = QFileInfo(executablePath).absolutePath();
    if (!folder.startsWith(QStringLiteral("/usr/")) && FolderTakesNewFiles(folder))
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
                const auto secret = stored ? vault.unprotect(from1251(*stored)) : std::nullopt;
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
        ini.set(QStringLiteral("APN"), QString::fromLatin1(key), QString());

    for (const std::optional<Field> &entry : saveOrder()) {
        if (!entry) {
            if (database)
                ini.setBytes(kFile, kLastDatabase, storedPath(*database));
            continue;
        }
        const Field field = *entry;
        const FieldInfo &info = fieldInfo(field);
        QString value;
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
                value = *sealed;
            } else if (isDuration(field)) {
                value = QString::number(StrToIntDef(record.text(field), 1));
            } else {
                value = record.text(field);
            }
            break;
        case FieldKind::Choice:
        case FieldKind::Flag:
        case FieldKind::Time:
            // A choice's index, a flag as 1 or 0, a time packed as a profile holds it.
            value = QString::number(ProfileValueOf(record, field).number);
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
    if (language_)
        ini.set(kMisc, kLanguage, *language_);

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
        prompts.message(
            QStringLiteral("Lumivane"),
            QCoreApplication::translate("ProgramSettings", "Не удалось сохранить файл настроек %1")
                .arg(*failure),
            Prompts::Icon::Error, Prompts::Buttons::Ok);
    }
    return !failure;
}

QString ProgramSettings::UnopenedSecretsMessage() const {
    if (unopened_.isEmpty())
        return QString();
    QString problem = unopenedProblem_.isEmpty()
                          ? QCoreApplication::translate("ProgramSettings", "ключ шифрования не подходит")
                          : unopenedProblem_;
    return QCoreApplication::translate(
               "ProgramSettings",
               "Пароль сервера и ключ сети не открыты: %1. Сохранённые значения останутся в файле "
               "настроек, пока не будут введены новые")
        .arg(problem);
}
