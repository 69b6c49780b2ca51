#pragma once

#include "record/command_info.h"
#include "record/config_record.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The WiFi key as the text commands send it: 5 bytes for a 64-bit key, 13 for a 128-bit key, or
// the refusal text when the key cannot be used.
struct WepKey {
    QByteArray bytes;
    QString refusal;
    bool ok() const { return refusal.isEmpty(); }
};

// Turns the typed key into the bytes the unit is sent. A key of 5 or 13 characters is taken as it
// is; 10 or 26 characters are hexadecimal digits, two to a byte, where a "00" pair, and a "24"
// pair (the byte of "$", which ends a text command), are refused.
WepKey WepKeyBytes(const QString &wifiKey, bool bit64);

// The refusal texts, for callers and tests that look for them.
namespace ValidationTexts {
QString password();
QString key64Length();
QString key128Length();
QString keyCharacter();
QString keyZeroPair();
QString serverAddress();
QString deviceAddress();
QString deviceNetmask();
QString gateway();
QString serverPort();
QString networkNameCharacter();
QString commandEnd(const QString &caption);       // a "$" in a text sent
QString controlCharacter(const QString &caption); // CR, LF, tab, NUL and the like in a text sent
QString keyCommandEndPair();                      // a hexadecimal key holding the byte of "$"
} // namespace ValidationTexts

// The first step of every write, before the link opens. Refuses a write the unit must not get (a
// "$" or a control character in any text sent, named by its caption; a password that is not 8
// characters, a WEP key it cannot use, a text with a character code page
// 1251 has no code for, an address or port that is no address or port), showing the reason in red; a refusal
// changes no field. Otherwise brings the numbers into the ranges the unit accepts by writing the limit into
// the field, fills empty coordinates with "0" and returns the key bytes for the text commands (empty without
// encryption).
//
// Every field the write later reads as a whole number is read here, so a text that is not one stops
// the write before anything is sent: ConversionError escapes to the caller (fields corrected before
// it keep their corrections). A control point off the globe is refused last, with a red text that
// names it; the corrections made before stay, as with a conversion error.
//
// What the unit already holds and nobody changed since the read (ConfigRecord::heldAsRead) goes
// back as it came: an address or port the unit took is not refused, and a control point held as
// read is neither corrected, filled nor checked (its own bytes are sent). The "$" and control
// character refusals stand for every text: they would change another command.
std::optional<QByteArray> ValidateForWrite(ConfigRecord &record, CommandInfo &status);

// True when text is four decimal numbers 0..255 separated by dots, and nothing else.
bool IsIpv4Address(const QString &text);
