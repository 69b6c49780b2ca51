#pragma once

#include "config/session.h"
#include "record/outcomes.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Texts the write shows, for callers and tests that look for them.
namespace WriteTexts {
QString openFailed();
QString debugLogFailed();
QString sendFailed();
QString success();
// Red: no read told the unit's firmware version, so the write does not know its way.
QString firmwareUnknown();
// The key command's failure text; the unit's reply stands right behind it, and the secret mask
// hides that reply wherever the text goes.
inline const char *const keyFailedSource = QT_TRANSLATE_NOOP("WriteTexts", "Ошибка настройки шифрования");
QString keyFailed();
// The question before a write over a read that missed settings; unread lists them.
QString partialRead(const QString &unread);
} // namespace WriteTexts

// The digital input's record as the text command sends it (5 bytes: flags, analog word). Inputs 3
// and 4 carry the analog word of input 2.
QByteArray InputRecord(const ConfigRecord &record, int n);
// The control point's record (20 bytes). Extends the minute fractions on the right to five digits
// in the record first ("5" is half a minute: "50000"). Nothing when the point lies off the globe;
// ConversionError for a coordinate that is not a whole number.
std::optional<QByteArray> ControlPointRecord(ConfigRecord &record, int n);

// The settings write: validates and corrects the fields (ValidateForWrite), opens the link, clears
// the unit's debug log when it holds data (firmware 1.00 on), then sends the parameter block
// (firmware 1.02 on) or the text set commands, and enters the unit into the device database through
// recordUnit once the settings are in. How it ended is the outcome; the status line says it too.
//
// A refusal of the validation ends it before the link opens; a field that is not a whole number
// throws ConversionError out of it (before the link opens, as the validation reads every such
// field). Steps whose failure does not end the write, and a database that could not be saved, are
// listed in red on a second line under the success text (and in the outcome's note). The link is
// closed on every return.
//
// With SuccessText::Held a write that goes through leaves its success text and note unshown, for a
// caller that first proves the write (ShowWritten shows them then); every other text is shown.
enum class SuccessText { Shown, Held };
WriteOutcome WriteSettings(Session &session, const RecordUnitCallback &recordUnit,
                           SuccessText success = SuccessText::Shown);
// The text of a write that went through, in black, with its note in red below it.
void ShowWritten(CommandInfo &status, const WriteOutcome &outcome);
