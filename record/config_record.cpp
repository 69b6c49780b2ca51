/*
 * Keeps the settings of a unit as typed values, one slot per field, and announces their changes. A
 * setter checks the field's kind, notes the field as landed if a unit is being read, and stops if
 * the value is unchanged. Otherwise it stores the value inside a Batch, and for flags also applies
 * the rules that tie fields together. The signals go out when the outermost Batch ends, so
 * listeners see a finished state. A FromUnit scope records the values a read left behind, and
 * heldAsRead and heldPoint later tell whether they still stand.
 */
#include "record/config_record.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>

namespace {

std::size_t at(Field field) {
    return static_cast<std::size_t>(field);
}

// The getters and setters check this first: a getter asked for a field of another kind gives an
// empty or zero value, and a setter returns false and changes nothing.
bool isKind(Field field, FieldKind kind) {
    return fieldInfo(field).kind == kind;
}

// The other side of a radio pair, or nothing.
std::optional<Field> pairPartner(Field field) {
    switch (field) {
    case Field::NoEncr:
        return Field::WEP;
    case Field::WEP:
        return Field::NoEncr;
    case Field::bit64:
        return Field::bit128;
    case Field::bit128:
        return Field::bit64;
    case Field::AutoIP:
        return Field::RadioButton6;
    case Field::RadioButton6:
        return Field::AutoIP;
    default:
        return std::nullopt;
    }
}

} // namespace

// Collects the changes made during its lifetime. Batches nest by a counter in the record, so a
// setter called inside a larger operation adds to that operation's list. Switching an input's
// CheckBox on while its RadioButton and GPRS are on changes three fields: listeners get three
// fieldChanged signals and one derivedChanged, all after the last assignment.
class ConfigRecord::Batch {
public:
    explicit Batch(ConfigRecord &record) : record_(record) { ++record_.batchDepth_; }
    ~Batch() {
        if (--record_.batchDepth_ > 0 || record_.changed_.empty())
            return;
        // The list is taken out before anything is emitted. A listener may call a setter, which
        // opens a Batch of its own and appends to changed_; doing that to the vector being walked
        // here could invalidate the loop.
        const std::vector<Field> changed = std::move(record_.changed_);
        record_.changed_.clear();
        for (Field field : changed)
            emit record_.fieldChanged(field);
        emit record_.derivedChanged();
    }
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

private:
    ConfigRecord &record_;
};

// The defaults go straight into the slots, without setters, so no rule runs and nothing is emitted
// during construction.
ConfigRecord::ConfigRecord(QObject *parent) : QObject(parent) {
    for (const FieldInfo &info : allFields()) {
        Value &value = values_[at(info.field)];
        value.text = info.defaultText;
        value.choice = info.defaultChoice;
        value.flag = info.defaultFlag;
        value.time = info.defaultTime;
    }
}

QString ConfigRecord::text(Field field) const {
    return isKind(field, FieldKind::Text) ? values_[at(field)].text : QString();
}

int ConfigRecord::choice(Field field) const {
    return isKind(field, FieldKind::Choice) ? values_[at(field)].choice : 0;
}

bool ConfigRecord::flag(Field field) const {
    return isKind(field, FieldKind::Flag) && values_[at(field)].flag;
}

QTime ConfigRecord::time(Field field) const {
    return isKind(field, FieldKind::Time) ? values_[at(field)].time : QTime();
}

QString ConfigRecord::choiceText(Field field) const {
    return isKind(field, FieldKind::Choice) ? fieldInfo(field).items.value(choice(field)) : QString();
}

bool ConfigRecord::setText(Field field, const QString &value) {
    if (!isKind(field, FieldKind::Text))
        return false;
    // This comes before the comparison because a value read from the unit counts as landed even
    // when it equals the one already here. Otherwise heldAsRead would not know that field.
    noteLanded(field);
    Value &stored = values_[at(field)];
    if (stored.text == value)
        return true;
    Batch batch(*this);
    stored.text = value;
    markChanged(field);
    return true;
}

bool ConfigRecord::setChoice(Field field, int index) {
    const FieldInfo &info = fieldInfo(field);
    // An index outside the items would reach the unit as bytes no item stands for (for an input's
    // trigger state it would clear every flag bit), so the choice keeps its item.
    if (info.kind != FieldKind::Choice || index < 0 || index >= info.items.size())
        return false;
    // Reached only by an accepted index, so a refused one leaves the field out of the landed list.
    noteLanded(field);
    Value &stored = values_[at(field)];
    if (stored.choice == index)
        return true;
    Batch batch(*this);
    stored.choice = index;
    markChanged(field);
    return true;
}

// Sets a flag and whatever depends on it. The rules run only on a real change; setting a flag to
// the value it already has returns true and leaves the related fields alone.
bool ConfigRecord::setFlag(Field field, bool value) {
    if (!isKind(field, FieldKind::Flag))
        return false;
    for (int n = 1; n <= 4; ++n) {
        // Mode A cannot simply go off: which of the counter modes would be on instead?
        if (field == inputFields(n).RadioButton && !value && values_[at(field)].flag)
            return false;
    }
    noteLanded(field);
    if (values_[at(field)].flag == value)
        return true;
    // Opened before the first assignment and kept until the rules are done, so the flag and its
    // dependants are announced together.
    Batch batch(*this);
    assignFlag(field, value);
    applyFlagRules(field, value);
    return true;
}

bool ConfigRecord::setTime(Field field, QTime value) {
    if (!isKind(field, FieldKind::Time) || !value.isValid())
        return false;
    noteLanded(field);
    // Only hours and minutes are kept: 12:34:56 is stored as 12:34, and setting 12:34:10
    // afterwards is no change.
    const QTime minutes(value.hour(), value.minute());
    Value &stored = values_[at(field)];
    if (stored.time == minutes)
        return true;
    Batch batch(*this);
    stored.time = minutes;
    markChanged(field);
    return true;
}

// Stores a flag without applying its rules. The rules use this for partners; going through setFlag
// would make the two sides of a pair answer each other, and would refuse to switch a RadioButton
// off. The partner is noted as landed too, since its value results from the read as well.
void ConfigRecord::assignFlag(Field field, bool value) {
    noteLanded(field);
    Value &stored = values_[at(field)];
    if (stored.flag == value)
        return;
    stored.flag = value;
    markChanged(field);
}

void ConfigRecord::applyFlagRules(Field field, bool value) {
    // The partner takes the opposite value, so exactly one of the two is on after a change to
    // either: switching WEP off switches NoEncr on.
    if (const auto partner = pairPartner(field)) {
        assignFlag(*partner, !value);
        return;
    }
    for (int n = 1; n <= 4; ++n) {
        const InputFields &input = inputFields(n);
        // The value is true here: setFlag has already refused to switch this flag off and returned
        // early when nothing changed. Both counter modes can therefore be cleared without asking.
        if (field == input.RadioButton) {
            assignFlag(input.CheckBox, false);
            assignFlag(input.TempBox, false);
            return;
        }
        if (field == input.CheckBox || field == input.TempBox) {
            // The three modes of an input exclude each other. Switching one counter mode on clears
            // the other and mode A; switching the last one off brings mode A back, so the input is
            // not left without a mode.
            const Field other = field == input.CheckBox ? input.TempBox : input.CheckBox;
            if (value) {
                assignFlag(other, false);
                assignFlag(input.RadioButton, false);
                // A counter input does not trigger a sending.
                setFlag(input.GPRS, false);
            } else if (!flag(other)) {
                assignFlag(input.RadioButton, true);
            }
            return;
        }
        // Switching this on while CheckBox is on leads through setFlag to the RadioButton rule,
        // which clears CheckBox and TempBox. That rule does not touch GPRS, so the calls end
        // there.
        if (field == input.GPRS) {
            // An input that triggers a sending is an ordinary input.
            if (value)
                setFlag(input.RadioButton, true);
            return;
        }
    }
    // Only switching on has an effect. Switching AnalogWrite off leaves Usr at "1" until something
    // else sets it.
    for (int n = 1; n <= 2; ++n) {
        const AnalogFields &analog = analogFields(n);
        if (field == analog.AnalogWrite) {
            // Recorded as a digital input, the input must not be averaged over seconds.
            if (value)
                setText(analog.Usr, QStringLiteral("1"));
            return;
        }
    }
}

// Lists a field once, in the order of first change, however often a batch touches it. A field that
// ends up back at its old value is still announced.
void ConfigRecord::markChanged(Field field) {
    if (std::find(changed_.begin(), changed_.end(), field) == changed_.end())
        changed_.push_back(field);
}

// Goes through the public setters, so the flag rules and the range checks apply to defaults as to
// any other value.
void ConfigRecord::setDefault(Field field) {
    const FieldInfo &info = fieldInfo(field);
    switch (info.kind) {
    case FieldKind::Text:
        setText(field, info.defaultText);
        break;
    case FieldKind::Choice:
        setChoice(field, info.defaultChoice);
        break;
    case FieldKind::Flag:
        setFlag(field, info.defaultFlag);
        break;
    case FieldKind::Time:
        setTime(field, info.defaultTime);
        break;
    }
}

void ConfigRecord::resetToDefaults() {
    // What was read belongs to the values about to be replaced. Were it kept, a default that
    // happens to equal the value read would still count as held from the unit.
    forgetUnitValues();
    Batch batch(*this);
    for (const FieldInfo &info : allFields())
        setDefault(info.field);
    firmwareVersion_ = 0;
    // Must come before ShowDeviceMac(0), which keeps the bytes for a number of 0 and only
    // refreshes the text, here to "00 50 25 00 00 00".
    deviceMac_ = MacAddress{0x00, 0x50, 0x25, 0x00, 0x00, 0x00};
    ShowDeviceMac(0);
}

// Makes this record equal to the other, slot by slot and without the flag rules, so the outcome
// does not depend on the order of the fields. Only fields that differ are announced. Copying a
// record onto itself does nothing.
void ConfigRecord::copyValuesFrom(const ConfigRecord &other) {
    if (&other == this)
        return;
    Batch batch(*this);
    for (const FieldInfo &info : allFields()) {
        Value &mine = values_[at(info.field)];
        const Value &theirs = other.values_[at(info.field)];
        if (mine.text == theirs.text && mine.choice == theirs.choice && mine.flag == theirs.flag &&
            mine.time == theirs.time)
            continue;
        mine = theirs;
        markChanged(info.field);
    }
    firmwareVersion_ = other.firmwareVersion_;
    deviceMac_ = other.deviceMac_;
    utcOffsetMinutes_ = other.utcOffsetMinutes_;
    // An operation on a copy, and the window taking the copy back, keep what the unit gave.
    asRead_ = other.asRead_;
    heldPoints_ = other.heldPoints_;
}

// Compares the settings, the firmware version, the MAC and the UTC offset. What was read from the
// unit is left out, so two records can be the same here and still differ in heldAsRead.
bool ConfigRecord::sameValues(const ConfigRecord &other) const {
    for (const FieldInfo &info : allFields()) {
        const Value &mine = values_[at(info.field)];
        const Value &theirs = other.values_[at(info.field)];
        if (mine.text != theirs.text || mine.choice != theirs.choice || mine.flag != theirs.flag ||
            mine.time != theirs.time)
            return false;
    }
    return firmwareVersion_ == other.firmwareVersion_ && deviceMac_ == other.deviceMac_ &&
           utcOffsetMinutes_ == other.utcOffsetMinutes_;
}

// Marks the time during which values come from the unit. Scopes may nest; only the end of the
// outermost one takes the snapshot.
ConfigRecord::FromUnit::FromUnit(ConfigRecord &record) : record_(record) {
    ++record_.fromUnitDepth_;
}

ConfigRecord::FromUnit::~FromUnit() {
    if (--record_.fromUnitDepth_ > 0)
        return;
    // The values as the read left them, its rules applied: what a write sends back untouched.
    for (Field field : record_.landed_)
        record_.asRead_[at(field)] = record_.values_[at(field)];
    // Emptied so that the next read starts its own list. Fields that the next read does not touch
    // keep their earlier snapshot in asRead_.
    record_.landed_.clear();
}

// Does nothing outside a FromUnit scope, which is what separates a user's change from a value that
// was read.
void ConfigRecord::noteLanded(Field field) {
    if (fromUnitDepth_ > 0 && std::find(landed_.begin(), landed_.end(), field) == landed_.end())
        landed_.push_back(field);
}

// Drops the snapshots, the raw point records and the pending list together. Afterwards heldAsRead
// is false for each field until a FromUnit scope has ended again.
void ConfigRecord::forgetUnitValues() {
    asRead_.fill(std::nullopt);
    for (QByteArray &point : heldPoints_)
        point.clear();
    landed_.clear();
}

// Compares values, not edits: a radius read as 50, changed to 60 and set back to 50 counts as held
// again. A field that was not read gives false.
bool ConfigRecord::heldAsRead(Field field) const {
    const std::optional<Value> &read = asRead_[at(field)];
    if (!read)
        return false;
    const Value &now = values_[at(field)];
    return now.text == read->text && now.choice == read->choice && now.flag == read->flag &&
           now.time == read->time;
}

// Keeps the raw bytes of point 1 to 3. Outside a FromUnit scope, or with another number, the call
// is ignored.
void ConfigRecord::keepHeldPoint(int n, const QByteArray &bytes) {
    if (fromUnitDepth_ > 0 && n >= 1 && n <= 3)
        heldPoints_[static_cast<std::size_t>(n - 1)] = bytes;
}

QByteArray ConfigRecord::heldPoint(int n) const {
    if (n < 1 || n > 3)
        return QByteArray();
    const QByteArray &bytes = heldPoints_[static_cast<std::size_t>(n - 1)];
    if (bytes.isEmpty())
        return bytes;
    // The raw record stands for all of these fields at once, so a single one that differs from the
    // read makes the bytes stale and the result empty. Setting the field back makes the bytes
    // available again.
    const PointFields &p = pointFields(n);
    for (Field field : {p.Latd, p.Latm, p.Latmm, p.NS, p.Lond, p.Lonm, p.Lonmm, p.EW, p.Rad, p.InOut,
                        p.OutOut, p.InGPRS, p.OutGPRS, p.OnTime})
        if (!heldAsRead(field))
            return QByteArray();
    return bytes;
}

void ConfigRecord::AnalogDefaultClick() {
    Batch batch(*this);
    for (int n = 1; n <= 2; ++n)
        setFlag(analogFields(n).AnalogWrite, false);
    // Each loop finishes one setting for both inputs before the next begins; the outer batch turns
    // the whole run into one round of signals.
    for (int n = 1; n <= 2; ++n)
        setText(analogFields(n).Ain, QStringLiteral("1023"));
    for (int n = 1; n <= 2; ++n)
        setText(analogFields(n).Usr, QStringLiteral("16"));
    setChoice(Field::AnalogMethod, 1);
    setText(Field::AnalogTime, QStringLiteral("3600"));
}

void ConfigRecord::DigitDefaultClick() {
    Batch batch(*this);
    for (int n = 1; n <= 4; ++n) {
        const InputFields &input = inputFields(n);
        setChoice(input.InputBox, 0);
        setFlag(input.GPRS, false);
        // Also clears CheckBox and TempBox through the flag rules when mode A was off, which is
        // why they are not set here.
        setFlag(input.RadioButton, true);
    }
    setText(Field::CounterTime, QStringLiteral("3600"));
    setText(Field::CounterTime34, QStringLiteral("0"));
}

// Resets the fields named below and those their rules reach. Unlike resetToDefaults it leaves
// others, such as NoEncr and AutoIP, as they are, and it does not forget what was read from the
// unit.
void ConfigRecord::ButtonResetClick() {
    Batch batch(*this);
    const QString zero = QStringLiteral("0");
    setChoice(Field::cbSendMethod, 0);
    for (int n = 1; n <= 3; ++n) {
        setTime(sendFields(n).SendTime, QTime(0, 0));
        setText(sendFields(n).OnTime, n == 1 ? QStringLiteral("1") : zero);
    }
    setChoice(Field::rgWiFiType, 0);
    // cbSendMethodChange only changes enable states, which follow from cbSendMethod by themselves.
    setText(Field::edPassword, QString());
    setText(Field::ip, QStringLiteral("0.0.0.0"));
    setText(Field::port, QStringLiteral("2224"));
    setText(Field::Edit2, QStringLiteral("60"));
    setText(Field::Edit1, QStringLiteral("5"));
    // Clearing the last counter mode that is on already brings mode A back for inputs 1 and 2. The
    // loop over all four inputs further down does the same for 3 and 4.
    for (int n = 1; n <= 2; ++n) {
        setFlag(inputFields(n).CheckBox, false);
        setFlag(inputFields(n).TempBox, false);
    }
    setFlag(Field::StaticBox, false);
    setFlag(Field::WideWrite, false);
    for (int n = 1; n <= 4; ++n)
        setFlag(inputFields(n).RadioButton, true);
    for (int n = 1; n <= 4; ++n)
        setFlag(inputFields(n).GPRS, false);
    for (int n = 1; n <= 4; ++n)
        setChoice(inputFields(n).InputBox, 0);
    setText(Field::AnalogTime, QStringLiteral("3600"));
    setText(Field::CounterTime, QStringLiteral("3600"));
    setText(Field::CounterTime34, QStringLiteral("3600"));
    for (int n = 1; n <= 2; ++n)
        setFlag(analogFields(n).AnalogWrite, false);
    for (int n = 1; n <= 2; ++n)
        setText(analogFields(n).Ain, QStringLiteral("1023"));
    for (int n = 1; n <= 2; ++n)
        setText(analogFields(n).Usr, QStringLiteral("16"));
    setFlag(Field::UnReadBox, false);
    for (int n = 1; n <= 3; ++n) {
        const PointFields &point = pointFields(n);
        for (Field coordinate : {point.Latd, point.Latm, point.Latmm})
            setText(coordinate, QString());
        setText(point.NS, QStringLiteral("N"));
        for (Field coordinate : {point.Lond, point.Lonm, point.Lonmm})
            setText(coordinate, QString());
        setText(point.EW, QStringLiteral("E"));
        setText(point.Rad, QStringLiteral("50"));
        // With InGPRS and OutGPRS off, enabled() reports the point's OnTime as disabled, though
        // its value is still set to "1" below.
        for (Field action : {point.InOut, point.OutOut, point.InGPRS, point.OutGPRS})
            setFlag(action, false);
        setText(point.OnTime, QStringLiteral("1"));
    }
}

// Worked out from the present values on each call, so there is no stored state to keep in step;
// derivedChanged after a batch is the moment to ask again. The setters do not consult it: a
// disabled field can still be set.
bool ConfigRecord::enabled(Field field) const {
    const int sendMethod = choice(Field::cbSendMethod);
    switch (field) {
    case Field::WiFiKey:
    case Field::bit64:
    case Field::bit128:
        return !flag(Field::NoEncr);
    case Field::DevIP:
    case Field::Netmask:
    case Field::DefGW:
        return !flag(Field::AutoIP);
    case Field::Edit2:
        return sendMethod != 1;
    case Field::UnReadBox:
        // The provisioning station writes the window's settings into every unit: never read over.
        return !flag(Field::StationBox);
    case Field::SendTime1:
    case Field::SendTime2:
    case Field::SendTime3:
    case Field::OnTime1:
    case Field::OnTime2:
    case Field::OnTime3:
        return sendMethod != 0;
    default:
        break;
    }
    for (int n = 1; n <= 3; ++n) {
        const PointFields &point = pointFields(n);
        // The point's OnTime matters only while entering or leaving the point has its GPRS action
        // on; either one is enough.
        if (field == point.OnTime)
            return flag(point.InGPRS) || flag(point.OutGPRS);
    }
    return true;
}

// The limit leaves room for the hexadecimal form. A 64-bit WEP key has 5 secret bytes, so 10
// digits, and a 128-bit key has 13, so 26; the remaining 24 bits are the initialisation vector.
int ConfigRecord::wiFiKeyMaxLength() const {
    return flag(Field::bit64) ? 10 : 26;
}

QString ConfigRecord::WiFiLabel() const {
    return flag(Field::bit64)
               ? QCoreApplication::translate("ConfigRecord", "Ключ сети (5 ASCII или\r\n10 HEX символов)")
               : QCoreApplication::translate("ConfigRecord", "Ключ сети (13 ASCII или\r\n26 HEX символов)");
}

QString ConfigRecord::Label17() const {
    return choice(Field::WriteMethod) == 0
               ? QCoreApplication::translate("ConfigRecord", "Период записи точек (сек):")
               : QCoreApplication::translate("ConfigRecord", "Интервал записи точек (м):");
}

QString ConfigRecord::LabelNDIST() const {
    return choice(Field::WriteMethod) == 0
               ? QCoreApplication::translate(
                     "ConfigRecord", "Период записи - интервал времени, с которым в память прибора будут "
                                     "добавляться записи о текущем местоположении")
               : QCoreApplication::translate(
                     "ConfigRecord", "Интервал записи - минимальное расстояние, через которое при движении "
                                     "будут добавляться записи");
}

void ConfigRecord::setFirmwareVersion(int major, int minor) {
    // Version 2.7 becomes 207, so versions compare as plain integers as long as minor stays below
    // 100; 1.100 and 2.0 would both give 200.
    firmwareVersion_ = major * 100 + minor;
    setText(Field::Panel16, QStringLiteral("Ver. %1.%2").arg(major).arg(minor));
}

void ConfigRecord::showUnitNumber(int number) {
    // Pads with zeros to five digits: 42 is shown as "00042", and a longer number is shown whole.
    setText(Field::SerNum, QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')));
}

void ConfigRecord::showNoUnit() {
    Batch batch(*this);
    setText(Field::SerNum, fieldInfo(Field::SerNum).defaultText);
    setText(Field::Panel16, fieldInfo(Field::Panel16).defaultText);
}

void ConfigRecord::ShowDeviceMac(int n) {
    // A positive number replaces the last three bytes and leaves the first three alone. Unit
    // 100000 gives 10001, which is 0x2711, so the bytes become 00 27 11. For 0 or less the address
    // stays as it is.
    if (n > 0) {
        // Unit numbers below 89999 wrap around: unit 1 gives FE A0 72.
        const auto low = static_cast<std::uint32_t>(static_cast<std::int64_t>(n) - 89999) & 0xFFFFFFu;
        deviceMac_[3] = static_cast<std::uint8_t>(low >> 16);
        deviceMac_[4] = static_cast<std::uint8_t>(low >> 8);
        deviceMac_[5] = static_cast<std::uint8_t>(low);
    }
    setText(Field::MacView, macText(deviceMac_));
}

QString ConfigRecord::macText(const MacAddress &mac) {
    QStringList bytes;
    // Each byte takes two upper-case digits with a leading zero, so 10 appears as "0A" and the
    // text has a constant length.
    for (std::uint8_t byte : mac)
        bytes << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return bytes.join(QLatin1Char(' '));
}

int utcOffsetMinutes(const QDateTime &local, const QDateTime &utc) {
    // Both as wall-clock readings on one scale, so the difference is the zone's offset whatever
    // the date line does (a zone west of UTC may already be a day behind).
    const QDateTime localWall(local.date(), local.time(), Qt::UTC);
    const QDateTime utcWall(utc.date(), utc.time(), Qt::UTC);
    // Rounding to the nearest minute absorbs a small gap between the two readings. Local 01:00 on
    // the 2nd against UTC 22:00 on the 1st gives 180; with the dates left out it would give -1260.
    return static_cast<int>(qRound64(static_cast<double>(utcWall.msecsTo(localWall)) / 60000.0));
}

int currentUtcOffsetMinutes() {
    // One reading of the clock feeds both sides, so no time passes between them.
    const QDateTime now = QDateTime::currentDateTime();
    return utcOffsetMinutes(now, now.toUTC());
}

// Moves a time of day by the given minutes, wrapping at midnight and dropping the seconds. An
// invalid time comes back unchanged.
QTime shiftTimeOfDay(QTime time, int minutes) {
    if (!time.isValid())
        return time;
    constexpr long long day = 24 * 60;
    // In C++ the remainder keeps the sign of the dividend, so going back past midnight leaves a
    // negative total. 00:30 shifted by -60 gives -30; adding a day makes 1410, which is 23:30.
    long long total = (time.hour() * 60LL + time.minute() + minutes) % day;
    if (total < 0)
        total += day;
    return QTime(static_cast<int>(total / 60), static_cast<int>(total % 60));
}
