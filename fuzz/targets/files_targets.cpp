/*
 * Checks that database, settings and profile files survive a round trip: arbitrary bytes are read,
 * what was understood is written out, and a second read into fresh objects must give the same
 * values. Database or profile input that the reader refuses is a normal end, while a difference
 * after a successful read goes to FuzzRequire. Database and settings pass through files in the
 * process-wide FuzzFolder, whose fixed names are overwritten by each input; profiles are handled
 * as bytes in memory.
 */
#include "registry/device_database.h"
#include "registry/device_register.h"
#include "settings/profile.h"
#include "settings/program_settings.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/harness.h"
#include "record/fields.h"

#include <QFile>

namespace {

QString fuzzPath(const char *name) {
    return FuzzFolder().filePath(QString::fromLatin1(name));
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    FuzzRequire(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
                "cannot write the input file");
}

// A file that cannot be opened reads as empty, which the callers then see as a difference from the
// expected bytes.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares each field through all four accessors, whatever kind it is, so no table of kinds is
// needed. A new kind of value needs its comparison added here, or its differences pass unnoticed.
bool sameValues(const ConfigRecord &a, const ConfigRecord &b) {
    for (const FieldInfo &info : allFields()) {
        const Field f = info.field;
        if (a.text(f) != b.text(f) || a.choice(f) != b.choice(f) || a.flag(f) != b.flag(f) ||
            a.time(f) != b.time(f))
            return false;
    }
    return true;
}

} // namespace

int FuzzDatabase(const std::uint8_t *data, std::size_t size) {
    const QString input = fuzzPath("input.qvx");
    const QString output = fuzzPath("output.qvx");
    writeFile(input, QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));

    CommandInfo status;
    DeviceRegister first;
    if (first.ReadDatabase(input, status) != DatabaseRead)
        return 0;
    // A new file each time: a save into a database that exists puts only its changes into it.
    QFile::remove(output);
    QFile::remove(CompanionPath(output));
    FuzzRequire(!first.WriteDatabase(output, "output.qvx", status).has_value(), "database not written");
    FuzzRequire(readFile(output) == first.DatabaseBytes(), "database file differs from the register");
    FuzzRequire(readFile(CompanionPath(output)) == first.CompanionBytes(),
                "companion differs from the register");

    DeviceRegister second;
    FuzzRequire(second.ReadDatabase(output, status) == DatabaseRead, "written database unreadable");
    // The register is compared as well as the bytes, since a file can match DatabaseBytes() and
    // still be read back wrongly.
    FuzzRequire(second.entries() == first.entries(), "database reads back differently");
    return 0;
}

int FuzzSettings(const std::uint8_t *data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The remembered database would be opened: keep the fuzzer away from reading any file on the
    // machine (a device that never ends, say). The key is matched without regard to case.
    const QByteArray lower = bytes.toLower();
    // The search runs on the lowered copy, whose offsets match the original, and only the original
    // is changed: "LastBegeDB=x" becomes "_astBegeDB=x".
    for (qsizetype at = lower.indexOf("lastbegedb"); at >= 0; at = lower.indexOf("lastbegedb", at + 1))
        bytes[at] = '_';
    const QString ini = fuzzPath("lumivane.ini");
    writeFile(ini, bytes);

    ProgramSettings settings(ini, FuzzFolder().path());
    ConfigRecord first;
    CommandInfo status;
    QuietPrompts prompts;
    DeviceDatabase firstDatabase(first, status, prompts);
    settings.LoadProgramSettings(first, firstDatabase);
    // Saves over the input file itself, so the second load sees the fuzzed file after the
    // program's own changes.
    FuzzRequire(settings.SaveProgramSettings(first, firstDatabase, prompts), "settings not saved");

    ConfigRecord second;
    DeviceDatabase secondDatabase(second, status, prompts);
    settings.LoadProgramSettings(second, secondDatabase);
    FuzzRequire(sameValues(first, second), "settings read back differently");
    return 0;
}

int FuzzProfile(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    CredentialVault vault(FuzzFolder().path());
    // Each input is tried without and with clamping, and a refusal in one pass does not end the
    // other. The saved form is read back with clamping off, so it has to be acceptable as it
    // stands.
    for (const bool clamp : {false, true}) {
        const ProfileRead read = ReadProfile(bytes, QStringLiteral("p.ini"), vault, clamp);
        if (!read.ok())
            continue;
        ConfigRecord record;
        read.profile.applyTo(record);
        // What the window saves of a loaded profile is a profile again, and says the same.
        const ProfileRead again =
            ReadProfile(SettingsFileBytes(record, vault), QStringLiteral("p.ini"), vault, false);
        FuzzRequire(again.ok(), "a saved profile is refused");
        ConfigRecord second;
        again.profile.applyTo(second);
        FuzzRequire(sameValues(record, second), "a saved profile reads back differently");
    }
    return 0;
}
