#pragma once

#include <QString>

// How the operations on a unit ended, as values. The window, lumivane-cli and the station decide on
// these (an exit code, a history row, whether the window may close); the texts in the status line
// and the message boxes are made from them where they are shown, never read back to decide.

// What a settings read that ended as read brought in. The read of a unit that answered is not always
// the whole of its settings, and what proves a write or serves as a base for a profile must be.
enum class ReadExtent {
    Whole,         // every setting
    VersionOnly,   // "do not read" was set: only the firmware version was asked
    NotConfigured, // the unit has no value for some settings; the fields keep theirs
    Partial,       // queries whose failure does not end the read failed (the red line lists them)
};

// How the settings write ended.
struct WriteOutcome {
    enum class End {
        Refused,         // the check before the write refused a field; nothing was sent
        LinkNotOpened,   // the bridge could not be opened; nothing was sent
        Cancelled,       // stopped by the engineer before the first setting was sent
        Failed,          // a step that ends the write failed; the unit may hold part of it
        Written,         // every setting went through
        WrittenWithNote, // the settings went through, but something did not (the red line below)
    };
    End end = End::Refused;
    // What did not go through without ending the write (refused records, the debug log's clearing,
    // a database that was not saved), as the red line under the final text lists it.
    QString note;
    QString sourceNote; // the same in the program's own language, for the history and --json

    bool written() const { return end == End::Written || end == End::WrittenWithNote; }
};

// How a copy of the unit's debug log into a file ended.
enum class LogCopyOutcome {
    NoUnit,       // the link could not be opened
    ReadFailed,   // the unit did not answer the size query or a chunk, or reported a size beyond the log
    LogEmpty,     // the unit reports no entries; no file is asked for
    Cancelled,    // stopped by the engineer; a copy begun is removed
    NoFile,       // the engineer chose no file
    CreateFailed, // the file could not be created
    WriteFailed,  // the file could not be written (a full disk); it keeps the chunks before
    Copied,       // the file holds the log
};

// How the clearing of the unit's debug log ended.
enum class ClearOutcome {
    NoUnit,   // the link could not be opened
    Declined, // the engineer did not confirm; nothing was sent
    Cleared,
    Failed, // the unit did not confirm
};
