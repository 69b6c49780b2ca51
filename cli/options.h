#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// Exit codes a script can test.
namespace Exit {
constexpr int Done = 0;
constexpr int Failed = 1; // the unit refused or failed; the status text says why
constexpr int Usage = 2;  // bad usage, or a settings file the write refuses
constexpr int NoUnit = 3; // no unit, or its link could not be opened
} // namespace Exit

struct Options {
    QString command; // empty: none given
    QStringList positional;
    bool help = false;
    bool version = false;

    std::optional<int> unit;
    std::optional<QString> serial;
    bool virtualUnit = false;
    QString firmware = QStringLiteral("1.02");
    bool json = false;
    bool showSecrets = false;
    QString language; // --lang: "ru" or "en"; empty when not given

    QString output;        // -o: read, dump-log, export-db
    QString database;      // write, station, read, clear-log, history, export-db, import-db
    bool yes = false;      // clear-log
    bool full = false;     // dump-log
    bool noVerify = false; // write
    bool clamp = false;    // write, station, diff: numbers outside their range become their limit

    // station
    QString report;
    int count = 0; // units to handle; 0: until Ctrl+C, or with a list until every listed unit is done
    // A list of units with each one's own values over the profile, and whether a unit it does not
    // hold gets the profile alone (else it is not written).
    QString manifest;
    bool unlistedProfile = false;
    // For trying the station's failures on the virtual line: the n-th unit plugged (from 1)
    // answers nothing, or drops off the bus during its write.
    int failUnit = 0;
    int unplugUnit = 0;
    // The virtual line's first unit number, so that stations side by side write different units.
    int firstUnit = 0;
    int wrongEchoUnit = 0; // ... or garbles its echo of the WiFi key (the text commands' "WKEY")

    // history
    std::optional<QDateTime> since; // UTC
};

// The command line parsed; the text that says what is wrong with it when it cannot be used.
struct Parsed {
    Options options;
    QString error;
};
Parsed ParseArguments(const QStringList &arguments);

// The value of the last --lang on the command line, looked at before the line is parsed so that
// the parser's own errors speak the language asked for; empty when there is none.
QString LanguageArgument(const QStringList &arguments);
