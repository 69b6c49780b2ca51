#pragma once

#include "registry/device_database.h"
#include "settings/program_settings.h"
#include "record/command_info.h"
#include "record/config_record.h"
#include "tests/support/scripted_prompts.h"

#include <QString>

// One run of the program: its record, status line, prompts, database and settings file.
struct ProgramRun {
    ProgramRun(const QString &ini, const QString &keyFolder) : settings(ini, keyFolder) {}
    ConfigRecord record;
    CommandInfo status;
    ScriptedPrompts prompts;
    DeviceDatabase database{record, status, prompts};
    ProgramSettings settings;

    void load() { settings.LoadProgramSettings(record, database); }
    bool save() { return settings.SaveProgramSettings(record, database, prompts); }
};
