#pragma once

// The differential sweep over reply breaks: an operation runs once the prescribed way, which sits
// out the read time-out behind every reply shorter than the size asked for, and then the
// program's way once for every byte of every reply it gets, that reply broken in two at the byte
// with a pause before its rest. Every run must leave behind exactly what the prescribed one did.
// The same sweep runs on the virtual backend and through libftdi1 on an emulated bridge.

#include "config/read_settings.h"
#include "config/service_commands.h"
#include "config/write_settings.h"
#include "device/clock.h"
#include "device/d2xx.h"
#include "device/device_link.h"
#include "sim/reply_splits.h"
#include "sim/sample_unit.h"
#include "sim/virtual_unit.h"
#include "tests/support/field_values.h"
#include "tests/support/scripted_prompts.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <tuple>
#include <vector>

enum class SweepOperation { Read, Write, Dump, Clear };

struct SweepCase {
    const char *name;
    SweepOperation operation;
    QByteArray firmware;
    // Values that put what could end a reply inside it: short ones, or the longest each field takes.
    bool longest = false;
};

inline void PrintTo(const SweepCase &c, std::ostream *os) {
    *os << c.name;
}

// Everything an operation leaves behind, as comparable text.
struct SweepOutcome {
    bool result = false;
    QStringList fieldChanges; // "name=value" at the moment each change was announced
    QStringList fields;       // every field's final value
    QStringList statusShown;  // text, colour, note and font size at every change of the status line
    QStringList messages;     // message boxes: caption, text, icon
    bool fileExists = false;
    QByteArray file;
    QList<QByteArray> requests;
    QByteArray unitMemory;
};

// The unit's whole memory as one text.
inline QByteArray UnitMemory(const VirtualUnit &unit) {
    const UnitSettings &s = unit.settings;
    QByteArray m;
    m += QByteArray::number(s.rate) + ',' + QByteArray::number(s.periodSend) + ',' +
         QByteArray::number(s.analogPeriod) + ',' + QByteArray::number(s.counterPeriods) + ',' + s.password +
         ',' + QByteArray::number(s.ndist) + ',' + QByteArray::number(s.mode) + ',' +
         QByteArray::number(s.wide) + ',' + s.serialNumber;
    for (const QByteArray &input : s.inputs)
        m += '|' + input.toHex();
    for (const QByteArray &tail : s.inputTails)
        m += '|' + tail.toHex();
    for (const QByteArray &point : s.points)
        m += '|' + point.toHex();
    for (auto it = s.network.cbegin(); it != s.network.cend(); ++it)
        m += '|' + it.key() + '=' + it.value().toHex();
    m += '|' + QByteArray::number(s.networkType) + ',' + QByteArray::number(s.sendMethod);
    for (const std::uint16_t time : s.sendTimes)
        m += ',' + QByteArray::number(time);
    for (const std::uint32_t onTime : s.onTimes)
        m += ',' + QByteArray::number(onTime);
    for (int i = 0; i < 4; ++i)
        m += '|' + unit.record(i).toHex();
    m += '|' + unit.debugLog.toHex();
    return m;
}

// A text of `length` bytes made by repeating `pattern`.
inline QByteArray Repeated(const QByteArray &pattern, int length) {
    QByteArray text;
    while (text.size() < length)
        text += pattern;
    return text.left(length);
}

// The unit's side: a sample unit whose texts hold ";", "=", "$", spaces and bytes above 0x7F, with
// fixed addresses so every key-value query is asked.
inline void LoadSweepUnit(VirtualUnit &unit, const SweepCase &c) {
    unit.settings = UnitSettings{};
    LoadSampleConfiguration(unit);
    unit.firmwareVersion = c.firmware;
    unit.clearFaults();
    unit.reportedLogSize.reset();
    unit.debugPointer.reset();
    UnitSettings &s = unit.settings;
    s.password = QByteArray("p;=$ \xE9Z9", 8);
    s.network["DHCP"] = "0";
    s.network["AUTH"] = "1";
    const QByteArray specials("a;b=c$d e\xC0\xFF;", 13);
    if (c.longest) {
        s.network["SERIP"] = "255.255.255.255";
        s.network["SERPORT"] = "65535";
        s.network["DEVIP"] = "192.168.100.200";
        s.network["NETMASK"] = "255.255.255.252";
        s.network["DEFGW"] = "192.168.100.254";
        s.network["WFPOINT"] = Repeated(specials, 35);
    } else {
        s.network["SERIP"] = "1.2.3.4";
        s.network["SERPORT"] = "1";
        s.network["WFPOINT"] = specials;
    }
    // A 128-bit key of 13 bytes that hold the closing byte, the command's end and the rest.
    s.network["WKEY"] = "2:" + QByteArray("k;$= \xE9~;x=$\xFF;", 13);
    // The write clears a log that holds data first; the dump copies a whole chunk and a short one.
    unit.debugLog =
        c.operation == SweepOperation::Write ? QByteArray(40, 'L') : Repeated("\x01;=$ \xFE", 260);
    unit.clearLog();
}

// The window's side of a write: values the engineer can type that hold ";", "=", spaces and letters
// above 0x7F where the field's filter lets them through ("$" ends a command and is refused).
inline void FillSweepRecord(ConfigRecord &record, const SweepCase &c) {
    record.setText(Field::edPassword, "p;=Z9_:q");
    record.setText(Field::ip, c.longest ? "255.255.255.254" : "1.2.3.4");
    record.setText(Field::port, c.longest ? "65535" : "1");
    record.showUnitNumber(12345);
    record.ShowDeviceMac(12345);
    record.setFlag(Field::RadioButton6, true);
    record.setText(Field::DevIP, c.longest ? "192.168.100.200" : "10.0.0.2");
    record.setText(Field::Netmask, "255.255.255.0");
    record.setText(Field::DefGW, c.longest ? "192.168.100.254" : "10.0.0.1");
    record.setFlag(Field::WEP, true);
    record.setFlag(Field::bit128, true);
    record.setText(Field::WiFiKey, QString::fromUtf8("k;= ~\u0416 x;y=z\u0451"));
    record.setText(Field::WiFiName,
                   c.longest ? QString::fromLatin1(Repeated("a;b=c:d<e>_-9Z", 35)) : QStringLiteral("a;b=c"));
}

// Records, into `outcome`, every field change and every change of the status line as it is
// announced; the outcome must outlive the record and the status line.
inline void WatchOutcome(SweepOutcome &outcome, ConfigRecord &record, CommandInfo &status) {
    QObject::connect(&record, &ConfigRecord::fieldChanged, [&outcome, &record](Field field) {
        outcome.fieldChanges.append(fieldName(field) + '=' + valueOf(record, field));
    });
    QObject::connect(&status, &CommandInfo::changed, [&outcome, &status] {
        outcome.statusShown.append(QStringLiteral("%1|%2|%3|%4")
                                       .arg(status.text(), status.isRed() ? "red" : "black", status.note(),
                                            QString::number(status.fontSize())));
    });
}

// Adds what an operation left behind once it is over: the fields, the message boxes (behind any
// message already there), the dump file, the requests the unit received and the unit's memory.
inline void CollectOutcome(SweepOutcome &outcome, const ConfigRecord &record, const ScriptedPrompts &prompts,
                           const VirtualUnit &unit, const QString &dumpPath) {
    for (const FieldInfo &info : allFields())
        outcome.fields.append(info.name + '=' + valueOf(record, info.field));
    outcome.fields.append(QStringLiteral("FirmwareVersion=%1").arg(record.FirmwareVersion()));
    for (const auto &shown : prompts.messages)
        outcome.messages.append(shown.caption + '|' + shown.text + '|' +
                                QString::number(static_cast<int>(shown.icon)));
    QFile file(dumpPath);
    outcome.fileExists = file.exists();
    if (file.open(QIODevice::ReadOnly))
        outcome.file = file.readAll();
    outcome.requests = unit.requests();
    outcome.unitMemory = UnitMemory(unit);
}

// A unit behind a driver, and where its replies break.
struct SweepRig {
    D2xx &driver;
    VirtualUnit &unit;
    Clock &clock;
    ReplySplits &splits;
    QByteArray serial;
    QString dumpPath;
};

inline SweepOutcome RunSweepOperation(const SweepCase &c, SweepRig &rig, ReadMode mode) {
    LoadSweepUnit(rig.unit, c);
    ConfigRecord record;
    const QList<QByteArray> version = c.firmware.split('.');
    record.setFirmwareVersion(version.value(0).toInt(), version.value(1).toInt());
    if (c.operation == SweepOperation::Write)
        FillSweepRecord(record, c);
    DeviceLink link(rig.driver, rig.clock);
    link.setTargetSerial(rig.serial);
    link.setReadMode(mode);
    CommandInfo status;
    ScriptedPrompts prompts;
    QFile::remove(rig.dumpPath);
    prompts.saveAnswers = {rig.dumpPath};
    Session session{record, link, status, prompts};

    SweepOutcome outcome;
    WatchOutcome(outcome, record, status);
    ServiceCommands commands(session);
    switch (c.operation) {
    case SweepOperation::Read:
        outcome.result = ReadSettings(session) == ReadOutcome::Read;
        break;
    case SweepOperation::Write:
        outcome.result = WriteSettings(session, [] { return std::optional<QString>(); }).written();
        break;
    case SweepOperation::Dump:
        commands.ReadDebugLog(false);
        break;
    case SweepOperation::Clear:
        commands.ClearDebugLog();
        break;
    }
    EXPECT_FALSE(link.isOpen()) << "the link is closed on every way out";
    CollectOutcome(outcome, record, prompts, rig.unit, rig.dumpPath);
    return outcome;
}

// Where two lists first part, named by what they hold; empty when they agree.
inline QString FirstListDifference(const char *what, const QStringList &expected, const QStringList &got) {
    for (qsizetype i = 0; i < std::max(expected.size(), got.size()); ++i) {
        const QString e = i < expected.size() ? expected[i] : QStringLiteral("(nothing)");
        const QString g = i < got.size() ? got[i] : QStringLiteral("(nothing)");
        if (e != g)
            return QStringLiteral("%1 #%2: \"%3\" where the prescribed read gives \"%4\"")
                .arg(what)
                .arg(i)
                .arg(g, e);
    }
    return {};
}

inline QStringList Printable(const QList<QByteArray> &bytes) {
    QStringList texts;
    for (const QByteArray &b : bytes)
        texts.append(QString::fromLatin1(b.toPercentEncoding(" ;=$,.:_-")));
    return texts;
}

// The first thing the program's way left otherwise than the prescribed way, named; empty when none.
inline QString FirstDifference(const SweepOutcome &expected, const SweepOutcome &got) {
    if (got.result != expected.result)
        return QStringLiteral("result %1 where the prescribed read gives %2")
            .arg(got.result)
            .arg(expected.result);
    // Fields first: a field that differs is what the engineer would see.
    for (const auto &[what, e, g] : {std::tuple<const char *, const QStringList &, const QStringList &>{
                                         "field", expected.fields, got.fields},
                                     {"field change", expected.fieldChanges, got.fieldChanges},
                                     {"status line", expected.statusShown, got.statusShown},
                                     {"message", expected.messages, got.messages}}) {
        const QString difference = FirstListDifference(what, e, g);
        if (!difference.isEmpty())
            return difference;
    }
    if (got.fileExists != expected.fileExists || got.file != expected.file)
        return QStringLiteral("dump file of %1 bytes where the prescribed read leaves %2")
            .arg(got.fileExists ? got.file.size() : -1)
            .arg(expected.fileExists ? expected.file.size() : -1);
    const QString requests =
        FirstListDifference("request", Printable(expected.requests), Printable(got.requests));
    if (!requests.isEmpty())
        return requests;
    if (got.unitMemory != expected.unitMemory)
        return QStringLiteral("the unit's memory");
    return {};
}

struct SweepFigures {
    int replies = 0;
    int runs = 0;
    int differences = 0;
};

// Every break of every reply of the operation, after each pause: the program's way against the
// prescribed way without breaks. A difference fails the test naming the reply, the break and the
// first thing that differs; after `reportAtMost` of them the sweep of this case stops.
inline SweepFigures SweepEveryBreak(const SweepCase &c, SweepRig &rig, const std::vector<int> &pausesMs,
                                    int reportAtMost = 3) {
    SweepFigures figures;
    // The replies, as the unit sends them to the prescribed read.
    QList<QByteArray> replies, requests;
    rig.splits.splitBy([&](int, const QByteArray &reply) -> std::optional<ReplySplit> {
        replies.append(reply);
        requests.append(rig.unit.requests().value(rig.unit.requests().size() - 1));
        return std::nullopt;
    });
    const SweepOutcome prescribed = RunSweepOperation(c, rig, ReadMode::Prescribed);
    rig.splits.clear();
    figures.replies = static_cast<int>(replies.size());
    EXPECT_FALSE(replies.isEmpty()) << c.name;

    for (int r = 0; r < replies.size(); ++r) {
        const QByteArray &reply = replies[r];
        const QByteArray &request = requests[r];
        for (int at = 1; at < reply.size(); ++at) {
            for (const int pauseMs : pausesMs) {
                rig.splits.splitReply(r, at, std::int64_t{pauseMs} * 1000);
                const SweepOutcome fast = RunSweepOperation(c, rig, ReadMode::Whole);
                rig.splits.clear();
                ++figures.runs;
                const QString difference = FirstDifference(prescribed, fast);
                if (difference.isEmpty())
                    continue;
                ++figures.differences;
                ADD_FAILURE()
                    << c.name << ": reply #" << r << " (to "
                    << QString::fromLatin1(request.toPercentEncoding(" ;=$,.:_-")).left(40).toStdString()
                    << ", " << reply.size() << " bytes) broken after byte " << at << ", " << pauseMs
                    << " ms pause: " << difference.toStdString();
                if (figures.differences >= reportAtMost)
                    return figures;
            }
        }
    }
    return figures;
}
