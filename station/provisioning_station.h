#pragma once

#include "config/session.h"
#include "device/d2xx.h"
#include "record/conversion_error.h"
#include "settings/manifest.h"
#include "station/batch.h"

#include <QByteArray>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

// One set of settings written into unit after unit: every unit plugged in is identified (number,
// firmware, MAC address), written with the session's settings, proved by a read-back and entered
// into the device database, one unit at a time, and each write becomes a row of the batch.
//
// A unit is handled once per plug-in: one that stays attached is left alone on later passes, and
// one that was written with success in this batch and comes back is written again only when the
// engineer says so.
class ProvisioningStation {
public:
    explicit ProvisioningStation(D2xx &driver) : driver_(driver) {}

    // Called on the worker thread at the end of each unit, with its row (already in the batch).
    using UnitEnded = std::function<void(const BatchRow &)>;

    // One look at the attached devices, handling every unit not handled since it was plugged in.
    // The session's record holds the settings to write; it is left showing the last unit handled.
    // True when a unit could not be handled yet (its bridge could not be opened, as happens right
    // after the system announced it) and the pass should run again shortly.
    bool RunPass(Session &session, const RecordUnitCallback &recordUnit, const UnitEnded &unitEnded = {});
    // Asked before each unit of a pass: true ends the pass there, and the units not reached are
    // handled on a later pass. The command line stops so after its count of units or on Ctrl+C.
    void setStopBefore(std::function<bool()> stop) { stopBefore_ = std::move(stop); }
    // How a unit's row tells a field that is not a whole number: the conversion message and the
    // field's name by default; the window names it by its caption.
    using DescribeError = std::function<QString(const ConversionError &)>;
    void setDescribeError(DescribeError describe) { describeError_ = std::move(describe); }

    // A profile's way of writing: each unit is read whole first and over() makes the settings to
    // write from what it holds (a profile's keys over the unit's values); a refusal text ends that
    // unit unwritten. Without it every unit gets the session's settings as they are. listed is the
    // unit's row of the batch's list of units, to go over the profile; nothing without one.
    using SettingsOverUnit = std::function<std::optional<QString>(ConfigRecord &, const ManifestRow *listed)>;
    void setSettingsOverUnit(SettingsOverUnit over) { over_ = std::move(over); }

    // A batch with a list of units: each listed unit gets its own row of values over the settings
    // (over the profile with a profile's way of writing, else over the session's settings as they
    // were at the batch's first unit). A unit the list does not hold is a failed row, with not a
    // byte sent to it, unless unlisted units take the settings alone. Kept across batches.
    void setManifest(std::optional<Manifest> manifest, bool unlistedTakeSettings = false);
    const std::optional<Manifest> &manifest() const { return manifest_; }

    ProvisioningBatch &batch() { return batch_; }
    const ProvisioningBatch &batch() const { return batch_; }
    // A new batch: the rows are dropped. With skipAttached the units attached now count as handled
    // (the window's station writes only what is plugged in after it was switched on, never the unit
    // the engineer was looking at); otherwise every attached unit counts as new.
    void startBatch(bool skipAttached = false);

private:
    struct Listed {
        QByteArray serial;
        int unitNumber = 0;
    };
    // The recognised units attached now, with valid numbers, in listing order.
    QList<Listed> listUnits(bool &again) const;
    // Whether the unit with this USB serial number is listed now.
    bool attached(const QByteArray &serial) const;
    bool handle(Session &session, const Listed &unit, const RecordUnitCallback &recordUnit,
                const UnitEnded &unitEnded);

    D2xx &driver_;
    ProvisioningBatch batch_;
    // Serial numbers of the units handled since they were plugged in.
    QSet<QByteArray> handled_;
    std::function<bool()> stopBefore_;
    DescribeError describeError_;
    SettingsOverUnit over_;
    std::optional<Manifest> manifest_;
    bool unlistedTakeSettings_ = false;
    // The session's settings at the batch's first unit, which every unit's own values go over:
    // a unit's row must not carry over to the next unit.
    std::unique_ptr<ConfigRecord> base_;
};
