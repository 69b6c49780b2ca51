#pragma once

#include "config/session.h"
#include "device/clock.h"
#include "device/device_link.h"
#include "fuzz/targets/scripted_bridge.h"
#include "record/command_info.h"
#include "record/config_record.h"
#include "record/prompts.h"

#include <QTemporaryDir>
#include <optional>

// Prompts nobody answers by hand: a yes/no question gets `confirm`, a save dialog `savePath`, an
// open dialog is cancelled. Counts the message boxes.
class QuietPrompts final : public Prompts {
public:
    Answer confirm = Answer::Yes;
    std::optional<QString> savePath;
    int messages = 0;

    Answer message(const QString &, const QString &, Icon, Buttons buttons) override {
        ++messages;
        return buttons == Buttons::YesNo ? confirm : Answer::Ok;
    }
    std::optional<QString> openFile(const FileDialog &) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileDialog &) override { return savePath; }
};

// What an operation on the unit works with, around a scripted unit on a virtual clock. The first
// byte of a protocol target's input is its flags; bit 0 unplugs the unit when the script runs out.
struct ScriptedSession {
    ScriptedSession(const std::uint8_t *data, std::size_t size, bool unplugAtEnd)
        : script(data, size), bridge(clock, script, unplugAtEnd) {}

    VirtualClock clock;
    ScriptReader script;
    ScriptedBridge bridge;
    DeviceLink link{bridge, clock};
    ConfigRecord record;
    CommandInfo status;
    QuietPrompts prompts;
    Session session{record, link, status, prompts};
};

// One folder for a target's files for the whole run of the process.
const QTemporaryDir &FuzzFolder();
