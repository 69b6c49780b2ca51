#pragma once

#include "device/device_link.h"
#include "record/command_info.h"
#include "record/config_record.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The whole configuration of newer firmware as four fixed-size records, each read or written with
// one framed transaction. The encoding of each record (ConfigRecord <-> bytes) is kept apart from
// the transactions so that it can be checked without a unit.

namespace ParameterBlock {
constexpr int RecordCount = 4;
constexpr std::array<int, RecordCount> RecordSize = {28, 124, 20, 60};
constexpr std::uint16_t readCode(int record) {
    return static_cast<std::uint16_t>(record);
}
constexpr std::uint16_t writeCode(int record) {
    return static_cast<std::uint16_t>(128 + record);
}
} // namespace ParameterBlock

// Record 0: recording periods and modes.
QByteArray EncodeRecord0(const ConfigRecord &record);
void DecodeRecord0(ConfigRecord &record, const std::uint8_t *bytes);

// Record 1: sending schedule, data server, unit identity, WiFi network. Encoding writes back into
// the record what the unit will hold: 00:00 send times and on-times "1" when sending periodically,
// the password filled up with spaces to 8 characters. An address that is not four dot-separated
// numbers is shown in red in status and sent as 0.0.0.0; encoding goes on.
QByteArray EncodeRecord1(ConfigRecord &record, CommandInfo &status);
void DecodeRecord1(ConfigRecord &record, const std::uint8_t *bytes);

// Record 2: four digital and two analog inputs.
QByteArray EncodeRecord2(const ConfigRecord &record);
void DecodeRecord2(ConfigRecord &record, const std::uint8_t *bytes);
// One 5-byte input entry (flags, then for inputs 1 and 2 the analog word), the same in the text
// commands' reply and in record 2, into the fields of input n (1..4). The rules fire as the fields
// land; the averaging period the unit holds stands at the end, whatever the record held before.
void DecodeInputEntry(ConfigRecord &record, int n, const std::uint8_t *entry);

// Record 3: three control points. Encoding fills each minute fraction up to five digits in the
// record itself ("5" is half a minute and becomes "50000"). A coordinate text that is not a whole
// number throws ConversionError; a point outside the globe gives no bytes and the text that says
// which point.
struct Record3Bytes {
    QByteArray bytes; // empty when refused
    QString error;
};
Record3Bytes EncodeRecord3(ConfigRecord &record);
void DecodeRecord3(ConfigRecord &record, const std::uint8_t *bytes);

// The check the write makes before anything is sent, usable before the link opens: every control
// point's coordinates are whole numbers (else ConversionError naming the text as it stands) and
// lie on the globe: latitude at most 90 degrees, longitude at most 180, minutes 0..59, the
// five-digit fraction 0..99999, nothing negative. Returns the red text for the first point that
// is not, or nothing. Empty fields are not filled here; they fail as conversions. A point held as
// read (ConfigRecord::heldPoint) goes back as the unit's bytes and is not checked.
std::optional<QString> validateCoordinates(const ConfigRecord &record);

// A coordinate in the unit's form: bits 0-30 degrees * 10 000 000 + minutes * 100 000 + fraction
// (fraction already five digits), bit 31 the southern / western side. Nothing when it lies off the
// globe for maxDegrees (90 or 180). Throws ConversionError for a text that is not a whole number.
std::optional<std::uint32_t> EncodeCoordinate(const QString &degrees, const QString &minutes,
                                              const QString &fraction, bool southOrWest, int maxDegrees);
// A minute fraction filled up with "0" on the right to five characters.
QString PaddedFraction(const QString &fraction);

// A WEP key as the window shows the unit's 5 (64-bit) or 13 (128-bit) key bytes: as text when every
// byte is printable ("!".."}"), otherwise two upper-case hexadecimal digits per byte.
QString WepKeyText(const QByteArray &keyBytes);

// Texts of the parameter block.
namespace ParameterTexts {
QString badDeviceIp();
QString badNetmask();
QString badGateway();
QString badServerIp();
QString badLatitude(int point);
QString badLongitude(int point);
} // namespace ParameterTexts

// Reads records 0 to 3 into the record, each applied as soon as it has arrived. True when all four
// arrived (the link stays open for the caller). False at the first failed transaction: its text
// is in status, the link is closed, and the records read before it stay applied.
bool ReadParameterBlock(ConfigRecord &record, DeviceLink &link, CommandInfo &status);

// Checks the control points' coordinates, then builds and sends records 0 to 3 in this order,
// each built just before it is sent. True when all four were acknowledged (the link stays open).
// False, with the link closed and the red text in status, when a point lies off the globe (before
// anything is sent) or at the first failed transaction (records before it stay written). A
// coordinate that is not a whole number throws ConversionError before anything is sent, after
// closing the link.
bool WriteParameterBlock(ConfigRecord &record, DeviceLink &link, CommandInfo &status);
