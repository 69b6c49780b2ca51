/*
 * Carries out one unit's verified write and turns its outcome into a batch row, then looks through
 * the driver's device list to tell a unit that was pulled out from one that failed while attached.
 */
#include "station/station.h"

#include "config/verified_write.h"

#include <cstdint>

namespace {

// The status line as one text: the operation's own text and, below it, its red note.
QString statusText(const CommandInfo &status) {
    return status.note().isEmpty() ? status.text() : status.text() + QLatin1Char('\n') + status.note();
}

} // namespace

bool IsAttached(D2xx &driver, const QByteArray &serial) {
    DWORD count = 0;
    if (driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK)
        return false;
    for (DWORD i = 0; i < count; ++i) {
        char listed[FT_LIST_STRING_SIZE] = {};
        // With FT_LIST_BY_INDEX the first argument is the index itself cast to a pointer, not an
        // address. An entry that cannot be read is passed over and the search goes on.
        if (driver.FT_ListDevices(reinterpret_cast<void *>(std::uintptr_t(i)), listed,
                                  FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER) == FT_OK &&
            serial == listed)
            return true;
    }
    return false;
}

BatchRow ProvisionUnit(Session &session, D2xx &driver, const RecordUnitCallback &recordUnit) {
    const ConfigRecord &record = session.record;
    BatchRow row;
    row.unitNumber = record.text(Field::SerNum).toInt();
    row.serial = QString::fromLatin1(session.link.targetSerial());
    row.mac = record.text(Field::MacView);
    // Version 102 gives "1.02": the quotient is 1, and the remainder 2 is padded to two digits.
    row.firmware = QStringLiteral("%1.%2")
                       .arg(record.FirmwareVersion() / 100)
                       .arg(record.FirmwareVersion() % 100, 2, 10, QLatin1Char('0'));

    const WriteCheck check = VerifiedWrite(session, recordUnit, true);
    row.time = QDateTime::currentDateTime();
    row.ok = check.outcome == WriteCheck::Outcome::Verified;
    if (row.ok)
        row.result = StationTexts::written();
    else if (!IsAttached(driver, session.link.targetSerial()))
        row.result = StationTexts::unplugged();
    else
        row.result = statusText(session.status);
    return row;
}
