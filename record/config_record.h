#pragma once

#include "record/fields.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

using MacAddress = std::array<std::uint8_t, 6>;

// Every setting of the unit as a plain value, named after its control (see fields.h), with the
// rules that change other settings when one changes, and the unit's identity beside it.
//
// Setters change the value and fire the rules only on a real change, in the order the caller sets
// fields, whoever the caller is (a read, a load, a reset, a click):
//   GPRSn checked                  -> RadioButtonn selected (input n in mode A)
//   CheckBoxn or TempBoxn selected -> GPRSn unchecked
//   AnalogWriten checked           -> Usrn = "1"
//   radio pairs (NoEncr/WEP, bit64/bit128, AutoIP/RadioButton6) stay complements, and exactly one of
//   RadioButtonn / CheckBoxn / TempBoxn is on.
// A radio side is switched off by selecting another side; switching off CheckBoxn or TempBoxn
// selects RadioButtonn unless the other counter side is on; switching off RadioButtonn alone is
// refused, since it does not say which counter mode is meant.
//
// Signals: fieldChanged(f) once for every field whose value changed, emitted after the whole change
// (the rules included) is applied, so a listener always sees a consistent record; then
// derivedChanged() once. Enable states and label texts are computed from values, never stored:
// recompute them on derivedChanged().
class ConfigRecord : public QObject {
    Q_OBJECT
public:
    explicit ConfigRecord(QObject *parent = nullptr);

    // Values. Reading a field through the getter of another kind gives an empty / zero value.
    QString text(Field field) const;
    int choice(Field field) const;
    bool flag(Field field) const;
    QTime time(Field field) const;
    // The selected item's text of a choice field.
    QString choiceText(Field field) const;

    // Each returns whether the value was taken. Refused (value unchanged): a field of another
    // kind, a choice index outside the items, an invalid time, switching off RadioButtonn alone.
    // Times keep hour and minute only.
    bool setText(Field field, const QString &value);
    bool setChoice(Field field, int index);
    bool setFlag(Field field, bool value);
    bool setTime(Field field, QTime value);

    // Every field its first-start default, set in table order; the identity (DeviceMac 00 50 25 00
    // 00 00, FirmwareVersion 0) included.
    void resetToDefaults();
    // Every value and the identity exactly as the other record holds them, without running any
    // rule: the other record is consistent already, and its rules ran in their own order when its
    // values were set. Signals as for any change. An operation on the worker thread works on such a
    // copy, and the window takes the copy's values back this way.
    void copyValuesFrom(const ConfigRecord &other);
    // Whether every value and the identity are equal.
    bool sameValues(const ConfigRecord &other) const;

    // What the unit gave at the last read. While a FromUnit lives, every field a setter names (the
    // fields its rules change included) lands as the unit's; when the outermost one ends, their
    // values are remembered as read. A value nobody changed since is sent back as it came: the
    // checks before a write are for what the engineer or a profile sets, not for what the unit
    // already holds and took that way.
    class FromUnit {
    public:
        explicit FromUnit(ConfigRecord &record);
        ~FromUnit();
        FromUnit(const FromUnit &) = delete;
        FromUnit &operator=(const FromUnit &) = delete;

    private:
        ConfigRecord &record_;
    };
    // Nothing is known as the unit's any more (a new read begins, the defaults are set).
    void forgetUnitValues();
    // Whether the field holds exactly the value the last read gave it.
    bool heldAsRead(Field field) const;
    // The 20 bytes of control point n (1..3) as the unit holds them, kept by the read while a
    // FromUnit lives (ignored otherwise). heldPoint gives them back only while every field of the
    // point still holds what they decoded to; empty otherwise.
    void keepHeldPoint(int n, const QByteArray &bytes);
    QByteArray heldPoint(int n) const;
    // The window's bulk buttons.
    void AnalogDefaultClick();
    void DigitDefaultClick();
    void ButtonResetClick();

    // Derived state.
    // Whether the control of that field can be edited: the key and key size only with WEP, the
    // address fields only without AutoIP, the sending period unless sending by time only, send
    // times and on-times unless sending periodically only, a point's on-time only while one of its
    // sending boxes is checked. Every other field: true.
    bool enabled(Field field) const;
    // Characters the key accepts while typing: 10 for 64-bit, 26 for 128-bit keys. A longer key
    // already there stays as it is (the check before a write refuses it).
    int wiFiKeyMaxLength() const;
    QString WiFiLabel() const;
    QString Label17() const;    // recording period or interval caption, from WriteMethod
    QString LabelNDIST() const; // its explanation below

    // Identity.
    int FirmwareVersion() const { return firmwareVersion_; } // major * 100 + minor, 0 = unknown
    void setFirmwareVersion(int major, int minor);           // also shows "Ver. major.minor"
    // SerNum shows the number with at least five digits, leading zeros.
    void showUnitNumber(int number);
    // No unit known: SerNum "Номер", Panel16 "Прошивка".
    void showNoUnit();
    const MacAddress &DeviceMac() const { return deviceMac_; }
    // n > 0: bytes 3..5 become the low 24 bits of (n - 89999), most significant first. In every
    // case MacView then shows the six bytes.
    void ShowDeviceMac(int n);
    static QString macText(const MacAddress &mac);

    // How far the PC's local time is ahead of UTC, in minutes (whole zone offset, half hours too).
    int UtcOffsetMinutes() const { return utcOffsetMinutes_; }
    void setUtcOffsetMinutes(int minutes) { utcOffsetMinutes_ = minutes; }
    // The whole-hour part, for display only; convert times with UtcOffsetMinutes().
    int UtcHourOffset() const { return utcOffsetMinutes_ / 60; }

signals:
    void fieldChanged(Field field);
    void derivedChanged();

private:
    struct Value {
        QString text;
        int choice = 0;
        bool flag = false;
        QTime time;
    };
    // Collects the fields changed by one outermost call and emits once it is done.
    class Batch;
    friend class Batch;

    void assignFlag(Field field, bool value);
    void applyFlagRules(Field field, bool value);
    void markChanged(Field field);
    void setDefault(Field field);
    void noteLanded(Field field);

    std::array<Value, kFieldCount> values_;
    std::vector<Field> changed_;
    int batchDepth_ = 0;

    std::array<std::optional<Value>, kFieldCount> asRead_;
    std::array<QByteArray, 3> heldPoints_;
    std::vector<Field> landed_;
    int fromUnitDepth_ = 0;

    int firmwareVersion_ = 0;
    MacAddress deviceMac_{0x00, 0x50, 0x25, 0x00, 0x00, 0x00};
    int utcOffsetMinutes_ = 0;
};

// Local time minus UTC, in minutes, from the local and the UTC date and time of the same moment
// (both read as wall-clock values): the zone's full offset, minutes included, rounded to the
// nearest minute.
int utcOffsetMinutes(const QDateTime &local, const QDateTime &utc);
// The same for the PC clock now.
int currentUtcOffsetMinutes();
// A time of day moved by that many minutes, wrapping around midnight in either direction (the
// offset may be negative or larger than a day).
QTime shiftTimeOfDay(QTime time, int minutes);
