#include "station/provisioning_station.h"

#include "config/read_settings.h"
#include "device/detection.h"
#include "station/station.h"

#include <cstdint>

namespace {

bool listString(D2xx &driver, DWORD index, DWORD which, char (&out)[FT_LIST_STRING_SIZE]) {
    out[0] = '\0';
    const FT_STATUS status =
        driver.FT_ListDevices(reinterpret_cast<void *>(std::uintptr_t(index)), out, FT_LIST_BY_INDEX | which);
    out[FT_LIST_STRING_SIZE - 1] = '\0';
    return status == FT_OK;
}

QString statusText(const CommandInfo &status) {
    return status.note().isEmpty() ? status.text() : status.text() + QLatin1Char('\n') + status.note();
}

} // namespace

void ProvisioningStation::startBatch() {
    batch_.clear();
    handled_.clear();
}

QList<ProvisioningStation::Listed> ProvisioningStation::listUnits(bool &again) const {
    QList<Listed> units;
    DWORD count = 0;
    if (driver_.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK) {
        again = true;
        return units;
    }
    for (DWORD i = 0; i < count; ++i) {
        char description[FT_LIST_STRING_SIZE];
        char serial[FT_LIST_STRING_SIZE];
        if (!listString(driver_, i, FT_OPEN_BY_DESCRIPTION, description) ||
            !listString(driver_, i, FT_OPEN_BY_SERIAL_NUMBER, serial)) {
            again = true; // freshly announced devices often cannot be asked yet
            continue;
        }
        if (!DeviceDetection::isUnitDescription(description))
            continue;
        const long long n = DeviceDetection::unitNumber(serial);
        if (n >= 1 && n <= DeviceDetection::MaxUnitNumber)
            units.append({QByteArray(serial), int(n)});
    }
    return units;
}

bool ProvisioningStation::RunPass(Session &session, const RecordUnitCallback &recordUnit,
                                  const UnitEnded &unitEnded) {
    bool again = false;
    const QList<Listed> units = listUnits(again);

    // A unit that is gone counts as new when it comes back. While the listing is incomplete nobody
    // is forgotten, so a unit is never handled twice in one plug-in because of a failed query.
    if (!again) {
        QSet<QByteArray> attached;
        for (const Listed &unit : units)
            attached.insert(unit.serial);
        handled_.intersect(attached);
    }

    for (const Listed &unit : units) {
        if (handled_.contains(unit.serial))
            continue;
        handled_.insert(unit.serial);
        if (!handle(session, unit, recordUnit, unitEnded)) {
            handled_.remove(unit.serial);
            again = true;
        }
    }
    return again;
}

// False when the unit's bridge could not be opened yet: it is looked at again on the next pass.
bool ProvisioningStation::handle(Session &session, const Listed &unit, const RecordUnitCallback &recordUnit,
                                 const UnitEnded &unitEnded) {
    if (batch_.isDone(unit.unitNumber) &&
        session.prompts.message(StationTexts::caption(), StationTexts::writeAgain(unit.unitNumber),
                                Prompts::Icon::Question, Prompts::Buttons::YesNo) != Prompts::Answer::Yes)
        return true;

    ConfigRecord &record = session.record;
    // Identified as detection does it; the settings themselves stay as the station holds them.
    record.showUnitNumber(unit.unitNumber);
    record.ShowDeviceMac(unit.unitNumber);
    record.setFirmwareVersion(0, 0);
    record.setText(Field::Panel16, DeviceDetection::NoFirmwareText);
    record.setFlag(Field::UnReadBox, true);
    session.link.setTargetSerial(unit.serial);

    BatchRow row;
    const ReadOutcome identified = Button1ClickOutcome(session);
    if (identified == ReadOutcome::LinkNotOpened && IsAttached(driver_, unit.serial))
        return false;
    if (identified == ReadOutcome::Read) {
        row = ProvisionUnit(session, driver_, recordUnit);
    } else {
        row.unitNumber = unit.unitNumber;
        row.serial = QString::fromLatin1(unit.serial);
        row.mac = record.text(Field::MacView);
        row.time = QDateTime::currentDateTime();
        row.result =
            IsAttached(driver_, unit.serial) ? statusText(session.status) : StationTexts::unplugged();
    }
    batch_.add(row);
    if (unitEnded)
        unitEnded(row);
    return true;
}
