#include "station/provisioning_station.h"

#include "config/read_settings.h"
#include "config/secret_mask.h"
#include "config/verified_write.h"
#include "device/detection.h"
#include "settings/profile.h"

#include <algorithm>

namespace {

// Puts the fields the values name back as the base holds them when it goes: made once the values
// are in the record, it covers every way out of a unit's write.
class RestoreFields {
public:
    RestoreFields(ConfigRecord &record, const ConfigRecord &base, const Profile &values)
        : record_(record), base_(base), values_(values) {}
    RestoreFields(const RestoreFields &) = delete;
    RestoreFields &operator=(const RestoreFields &) = delete;
    ~RestoreFields() {
        // Through the setters, so that a radio pair's other side follows as it did on the way in.
        for (const ProfileValue &value : values_.values())
            ApplyProfileValue(record_, ProfileValueOf(base_, value.field));
    }

private:
    ConfigRecord &record_;
    const ConfigRecord &base_;
    const Profile &values_;
};

} // namespace

void ProvisioningStation::setManifest(std::optional<Manifest> manifest, bool unlistedTakeSettings) {
    manifest_ = std::move(manifest);
    unlistedTakeSettings_ = unlistedTakeSettings;
    base_.reset();
    QList<ListedUnit> listed;
    if (manifest_)
        for (const ManifestRow &row : manifest_->rows())
            listed.append({row.unitNumber, manifest_->rowName(row)});
    batch_.setListed(listed);
}

void ProvisioningStation::startBatch(bool skipAttached) {
    batch_.clear();
    handled_.clear();
    base_.reset();
    if (!skipAttached)
        return;
    bool incomplete = false;
    for (const Listed &unit : listUnits(incomplete))
        handled_.insert(unit.serial);
}

QList<ProvisioningStation::Listed> ProvisioningStation::listUnits(bool &again) const {
    QList<Listed> units;
    FT_DWORD count = 0;
    if (driver_.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK) {
        again = true;
        return units;
    }
    for (FT_DWORD i = 0; i < count; ++i) {
        char description[FT_LIST_STRING_SIZE];
        char serial[FT_LIST_STRING_SIZE];
        if (!ListDeviceString(driver_, i, FT_OPEN_BY_DESCRIPTION, description) ||
            !ListDeviceString(driver_, i, FT_OPEN_BY_SERIAL_NUMBER, serial)) {
            again = true; // freshly announced devices often cannot be asked yet
            continue;
        }
        if (const int n = DeviceDetection::validUnitNumber(description, serial))
            units.append({QByteArray(serial), n});
    }
    return units;
}

bool ProvisioningStation::attached(const QByteArray &serial) const {
    bool incomplete = false;
    const QList<Listed> units = listUnits(incomplete);
    return std::any_of(units.begin(), units.end(), [&](const Listed &unit) { return unit.serial == serial; });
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
        if (stopBefore_ && stopBefore_())
            break;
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
                                Prompts::Icon::Question, Prompts::Buttons::YesNo) != Prompts::Answer::Yes) {
        session.status.show(StationTexts::skipped(unit.unitNumber), CommandInfo::Colour::Black);
        return true;
    }
    // Each unit is a piece of its own: Escape during this one stops this one only.
    Progress::begin(session.steps);

    ConfigRecord &record = session.record;
    const ManifestRow *listed = manifest_ ? manifest_->row(unit.unitNumber) : nullptr;
    if (manifest_ && !over_) {
        if (!base_) {
            base_ = std::make_unique<ConfigRecord>();
            base_->copyValuesFrom(record);
        } else {
            record.copyValuesFrom(*base_);
        }
    }
    if (over_) {
        // Nothing of the unit before stays in the record: what this unit does not report must not
        // pass for its value.
        const int utcOffset = record.UtcOffsetMinutes();
        record.resetToDefaults();
        record.setUtcOffsetMinutes(utcOffset);
    }
    // Identified as detection does it; the settings themselves stay as the station holds them.
    record.showUnitNumber(unit.unitNumber);
    record.ShowDeviceMac(unit.unitNumber);
    record.setFirmwareVersion(0, 0);
    record.setText(Field::Panel16, DeviceDetection::NoFirmwareText);
    record.setFlag(Field::UnReadBox, !over_);
    session.link.setTargetSerial(unit.serial);

    if (manifest_ && !listed && !unlistedTakeSettings_) {
        // Nothing is sent to a unit the batch has no values for: its row says so, and the
        // engineer puts it aside.
        session.status.show(StationTexts::notListed(), CommandInfo::Colour::Red);
        BatchRow row;
        row.unitNumber = unit.unitNumber;
        row.serial = QString::fromLatin1(unit.serial);
        row.mac = record.text(Field::MacView);
        row.time = QDateTime::currentDateTime();
        row.result = StationTexts::notListed();
        batch_.add(row);
        if (unitEnded)
            unitEnded(row);
        return true;
    }

    bool ok = false;
    // Entered into the database: the unit holds the new password there, proved or not.
    bool recorded = false;
    // What this unit was sent, its own row's key included, masks its texts below.
    QStringList sentSecrets;
    {
        // The window goes on showing the batch's settings where the row put the unit's own: the next
        // batch must not start from one unit's values.
        std::optional<RestoreFields> restore;
        if (listed && !over_) {
            listed->values.applyTo(record);
            restore.emplace(record, *base_, listed->values);
        }

        try {
            // With "do not read" set, the read asks the unit for its firmware only: the write needs it.
            // For a profile the unit is read whole, and a read that missed a query is no base to write
            // over.
            ReadExtent extent = ReadExtent::Whole;
            ReadOutcome identified = ReadSettings(session, &extent);
            if (identified == ReadOutcome::LinkNotOpened && attached(unit.serial))
                return false;
            if (over_ && identified == ReadOutcome::Read) {
                const std::optional<QString> refusal =
                    extent != ReadExtent::Partial ? over_(record, listed)
                                                  : std::optional<QString>(session.status.wholeText());
                if (refusal) {
                    session.status.show(*refusal, CommandInfo::Colour::Red);
                    identified = ReadOutcome::Failed;
                }
            }
            // The write proves itself by a read-back and enters the unit into the database. A unit the
            // database did not take is not done: the batch would claim a record that is not there.
            std::optional<QString> unrecorded;
            const RecordUnitCallback recordAndKeep = [&] {
                unrecorded = recordUnit ? recordUnit() : std::nullopt;
                recorded = !unrecorded;
                return unrecorded;
            };
            ok = identified == ReadOutcome::Read &&
                 VerifiedWrite(session, recordAndKeep, true).outcome == WriteCheck::Outcome::Verified &&
                 !unrecorded;
        } catch (const ConversionError &error) {
            // A field of the batch's settings that is no number stops this unit's write (the link is
            // closed by then); the unit gets its failed row and the station goes on with the next one.
            const QString why = describeError_ ? describeError_(error)
                                : error.field()
                                    ? error.message() + QLatin1Char('\n') + fieldName(*error.field())
                                    : error.message();
            session.status.show(why, CommandInfo::Colour::Red);
        }

        sentSecrets = SentSecretTexts(record);
    } // the batch's settings are back before the unit's row is made

    BatchRow row;
    row.unitNumber = unit.unitNumber;
    row.serial = QString::fromLatin1(unit.serial);
    row.mac = record.text(Field::MacView);
    if (const int version = record.FirmwareVersion())
        row.firmware = QStringLiteral("%1.%2").arg(version / 100).arg(version % 100, 2, 10, QLatin1Char('0'));
    row.time = QDateTime::currentDateTime();
    row.ok = ok;
    if (listed)
        row.listRow = manifest_->rowName(*listed);
    // The report leaves the window: the key command's texts are masked by what was sent.
    if (ok)
        row.result = StationTexts::written();
    else
        row.result = attached(unit.serial) ? MaskSecrets(session.status.wholeText(), sentSecrets)
                                           : StationTexts::unplugged();
    if (!ok && recorded)
        row.result += QLatin1Char('\n') + StationTexts::recordedAnyway();
    batch_.add(row);
    if (unitEnded)
        unitEnded(row);
    return true;
}
