#pragma once

#include "registry/device_database.h"
#include "station/provisioning_station.h"
#include "tests/support/unit_rig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A station with a device database, fed by virtual units that the test plugs in and out; the
// parameter is the units' firmware.
class StationTest : public ::testing::TestWithParam<const char *> {
protected:
    StationTest() {
        UnitRig::makeWritable(record);
        record.setText(Field::edPassword, "Fleet123");
        prompts.openAnswers = {dir.filePath("fleet")};
        database.OpenClick();
    }

    // A configured unit of this number, plugged in; its index in the driver.
    int plug(int number) {
        VirtualUnit &unit = driver.addDevice("Quorvatex", QByteArray::number(number));
        unit.firmwareVersion = GetParam();
        return driver.deviceCount() - 1;
    }
    bool pass() {
        return station.RunPass(session, database.recordUnitCallback(),
                               [this](const BatchRow &row) { ended.append(row.unitNumber); });
    }
    // Each row of the batch as "number: result", in the batch's order.
    virtual QString rowText(const BatchRow &row) const {
        return QString::number(row.unitNumber) + ": " + row.result;
    }
    QStringList results() const {
        QStringList texts;
        for (const BatchRow &row : station.batch().rows())
            texts.append(rowText(row));
        return texts;
    }

    QTemporaryDir dir;
    VirtualClock clock;
    VirtualD2xx driver{clock};
    DeviceLink link{driver, clock};
    ConfigRecord record;
    CommandInfo status;
    ScriptedPrompts prompts;
    Session session{record, link, status, prompts};
    DeviceDatabase database{record, status, prompts};
    ProvisioningStation station{driver};
    QList<int> ended;
};
