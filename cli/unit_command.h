#pragma once

#include "cli/console.h"
#include "cli/options.h"
#include "config/session.h"
#include "device/device_link.h"
#include "record/command_info.h"
#include "record/config_record.h"
#include "settings/manifest.h"
#include "settings/profile.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class Bench;
class D2xx;
class DeviceDatabase;

struct Device {
    int index = 0;
    QString description;
    QString serial;
    int number = 0; // 0 unless the device is a recognised unit with a valid number
    bool unit() const { return number > 0; }
};

QString macOf(int number);
// A unit number as the unit shows it: five digits.
QString numberText(int number);
// The attached devices, recognised by the same rules as the window's detection.
std::optional<QList<Device>> listDevices(D2xx &driver);

// The steps the commands on a unit share: one run of one command, its unit, its record, its status
// line printed as it changes, its prompts answered from the command line, and the exit code of a
// step that failed. Each command is a subclass in a file of its own.
class UnitCommand {
public:
    UnitCommand(const Options &options, Bench &bench);
    UnitCommand(const UnitCommand &) = delete;
    UnitCommand &operator=(const UnitCommand &) = delete;

protected:
    Session session() { return Session{record_, link_, status_, prompts_}; }
    // Reports a command that ends without its result: the text on standard error (unless it is
    // the status text just printed), and for --json the same as an object on standard output.
    int fail(int code, const TextPair &text, bool printed = false);
    // A text that is the same in either language (a platform's reason, a file name).
    int fail(int code, const QString &text, bool printed = false) {
        return fail(code, TextPair{text, text}, printed);
    }
    template <typename Render> int fail(int code, const Render &render, bool printed = false) {
        return fail(code, RenderTwice(render), printed);
    }
    // The status line's text as shown and in the program's language.
    TextPair statusText() const {
        return {status_.text(), InSourceTexts([this] { return status_.text(); })};
    }
    // Finds the unit the command is for and points the link and the record at it. Returns 0, or
    // the exit code when there is none.
    int selectUnit();
    QJsonObject unitJson() const;
    // Reads a profile ("-": standard input) and checks every key it holds, before anything
    // reaches a unit; prints what --clamp corrected. Returns 0, or the exit code.
    int loadProfile(const QString &path);
    // Reads the station's list of units and checks every key and value in it, before any unit.
    int loadManifest(const QString &path);
    // A profile's or a list's refusals (usage, the last one the failure) or the corrections --clamp made.
    int tellChecks(const QStringList &refusals, const QStringList &corrections);
    // Why the write would refuse the record (its own check on a copy), or nothing.
    static std::optional<QString> refusalForWrite(const ConfigRecord &record);
    // Reads the selected unit whole into the record (its firmware too). A read that missed a query
    // is refused: a profile applied over it would write defaults where the unit's values belong.
    int readUnit();
    // The profile's keys over what the unit holds, checked as the write will check them.
    int applyProfile();
    // Opens --database as the window opens a remembered one; 0, or the exit code.
    int openDatabase(std::unique_ptr<DeviceDatabase> &database);
    // The database the options name, opened and read, its texts in status; none when it cannot be
    // read (it is never written over then) or reached.
    std::unique_ptr<DeviceDatabase> readDatabase(CommandInfo &status);
    // With --database, a history row of an operation that enters no unit; a row that could not
    // be kept is said on standard error.
    void recordOperation(const QString &operation, bool ok, bool withSettings = false);
    // The files a command reads and writes, checked before any unit is touched: no file written is
    // one that is read or written for another purpose, and every file written can be. 0, or the
    // exit code.
    int checkFiles();

    const Options &o_;
    D2xx &driver_;
    DeviceLink link_;
    ConfigRecord record_;
    CommandInfo status_;
    ConsolePrompts prompts_;
    SecretMask mask_;
    StatusPrinter printer_;
    Device device_;
    Profile profile_;
    std::optional<Manifest> manifest_;
};
