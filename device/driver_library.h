#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// What became of loading FTDI's driver library (Windows): where it came from, or why it cannot be
// used.
struct DriverLibrary {
    QString name;                // the file asked for ("ftd2xx.dll")
    bool loaded = false;         // the file was found and loaded
    std::uint32_t loadError = 0; // the system's error code when it was not
    QString loadReason;          // the system's words for it
    QString path;                // where the loaded file lies
    QStringList missingCalls;    // calls the program makes that the library does not export
    bool usable() const { return loaded && missingCalls.isEmpty(); }
};
