// lumivane-cli doctor: why the USB bridge does not open, and the fix.
#include "cli/console.h"
#include "cli/options.h"
#include "device/doctor.h"

#include <QJsonObject>

namespace {

// The finding as a script tests it in --json.
QString findingName(Finding finding) {
    switch (finding) {
    case Finding::NoBridge:
        return QStringLiteral("no-bridge");
    case Finding::NotAccessible:
        return QStringLiteral("not-accessible");
    case Finding::Busy:
        return QStringLiteral("busy");
    case Finding::DriverNotDetachable:
        return QStringLiteral("driver-not-detachable");
    case Finding::UsbError:
        return QStringLiteral("usb-error");
    case Finding::NoDriver:
        return QStringLiteral("no-driver");
    case Finding::Opens:
        break;
    }
    return QStringLiteral("opens");
}

} // namespace

int RunDoctor(const Options &options) {
    const Diagnosis diagnosis = DiagnoseBridges();
    // Only a bridge that opens now is a success: every other finding is what a failed open of the
    // other commands would meet (exit 3).
    const int code = diagnosis.finding == Finding::Opens ? Exit::Done : Exit::NoUnit;
    Console::err(diagnosis.sentence);
    if (options.json) {
        Console::outJson(QJsonObject{{"ok", code == Exit::Done},
                                     {"exit", code},
                                     {"finding", findingName(diagnosis.finding)},
                                     {"sentence", diagnosis.sentence},
                                     {"details", diagnosis.details}});
    } else {
        // Standard error already has the sentence; the details go on from where it ends.
        QString details = diagnosis.details;
        if (details.startsWith(diagnosis.sentence + QStringLiteral("\n\n")))
            details.remove(0, diagnosis.sentence.size() + 2);
        Console::out(details + u'\n');
    }
    return code;
}
