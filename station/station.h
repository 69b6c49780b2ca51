#pragma once

#include "config/session.h"
#include "device/d2xx.h"
#include "station/batch.h"

// Writes one unit of a batch: the settings in the session's record (with the unit's own number
// and MAC address, which detection put there) go into the unit the link targets, a read-back
// proves them, and the unit is entered into the device database through recordUnit. The row says
// how it went; when the write failed because the unit is no longer attached, its result says so.
BatchRow ProvisionUnit(Session &session, D2xx &driver, const RecordUnitCallback &recordUnit);

// Whether a device with this USB serial number is listed by the driver now.
bool IsAttached(D2xx &driver, const QByteArray &serial);
