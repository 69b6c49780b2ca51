#pragma once

#include "device/device_link.h"
#include "record/command_info.h"
#include "record/config_record.h"
#include "record/operation_steps.h"
#include "record/prompts.h"

#include <functional>
#include <optional>

// What an operation on the unit works with: the settings, the link, the status line and the
// prompts. The window owns all of them; tests build them around the virtual unit.
struct Session {
    ConfigRecord &record;
    DeviceLink &link;
    CommandInfo &status;
    Prompts &prompts;
    // Where the operation reports its steps and learns that it should stop; none: it runs through.
    OperationSteps *steps = nullptr;
};

// Enters a freshly written unit into the device database and saves it. Returns nothing when the
// database was saved, or the text that says why it was not (the write shows it in red below its
// own success text).
using RecordUnitCallback = std::function<std::optional<QString>()>;
