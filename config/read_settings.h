#pragma once

#include "config/session.h"
#include "device/detection.h"
#include "record/outcomes.h"

#include <QString>

// Texts the read shows, for callers and tests that look for them.
namespace ReadTexts {
QString openFailed();
QString versionFailed();
QString unknownVersion();
QString notRead();
QString success();
QString notConfigured();
} // namespace ReadTexts

// The settings read: asks the unit for its firmware version (kept in the record and shown in
// Panel16), then, unless UnReadBox is checked, reads the whole configuration into the record, as
// framed parameter records from firmware 1.02 on and as text queries before. Every value lands
// through the record's setters, so its rules fire in the middle of the decoding, in the order of
// the queries; the record then holds what the unit holds whatever it held before (a fresh record,
// the window's). The record remembers what landed as the unit's (ConfigRecord::FromUnit), forgetting
// what an earlier read left there.
//
// How it ended: Read when the unit answered the version query and either the settings were
// skipped, the framed read succeeded, or every fatal text query succeeded; Failed otherwise, or
// LinkNotOpened when the link could not be opened (detection looks at such a unit again, since the
// system may have announced the bridge before it could be opened), or Cancelled when the engineer
// stopped it. Queries whose failure does not end the read are listed in red on a second line under
// the final text. The link is closed on every return. The window's Button1Click runs it.
//
// A read that ended as Read sets extent, when asked, to how much of the settings it brought in:
// Partial when a query that does not end the read failed (also when some settings were not
// configured), NotConfigured, VersionOnly with UnReadBox, else Whole.
ReadOutcome ReadSettings(Session &session, ReadExtent *extent = nullptr);
