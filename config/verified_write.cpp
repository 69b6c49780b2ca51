#include "config/verified_write.h"

#include "config/read_settings.h"
#include "config/unit_bytes.h"
#include "config/validation.h"
#include "config/write_settings.h"
#include "protocol/control_point.h"
#include "protocol/parameter_block.h"
#include "record/conversion_error.h"
#include "record/field_captions.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <iterator>

namespace VerifyTexts {
QString differs(const QStringList &fields) {
    // A long list would push the status line out of the window; three names say where to look.
    constexpr int kShown = 3;
    // Captions hold commas themselves ("счётчиков 1,2"), so they are set apart by semicolons.
    QString names = fields.mid(0, kShown).join(QStringLiteral("; "));
    if (fields.size() > kShown)
        names += QStringLiteral("; …");
    return QCoreApplication::translate("VerifyTexts", "Устройство хранит не то, что записано: %1").arg(names);
}
QString notVerified(const QString &readText) {
    return QCoreApplication::translate("VerifyTexts", "Данные записаны, но не проверены: %1").arg(readText);
}
QString checking() {
    return QCoreApplication::translate("VerifyTexts", "Проверка записанного...");
}
QString checkStopped() {
    return QCoreApplication::translate("VerifyTexts", "Данные записаны, проверка остановлена");
}
QString recordedAsHeld() {
    return QCoreApplication::translate("VerifyTexts", "Занесено в базу устройств то, что хранит устройство");
}
} // namespace VerifyTexts

namespace {

bool comparedSetting(const FieldInfo &info) {
    return info.stored() && info.iniSection != QLatin1String("MISC");
}

// A WEP key can be shown in more than one form (ten hexadecimal digits in either case, or the five
// characters they stand for); the unit holds its bytes, so the bytes are compared.
bool sameKey(const ConfigRecord &a, const ConfigRecord &b) {
    if (a.text(Field::WiFiKey) == b.text(Field::WiFiKey))
        return true;
    if (a.flag(Field::NoEncr) || b.flag(Field::NoEncr) || a.flag(Field::bit64) != b.flag(Field::bit64))
        return false;
    const WepKey keyA = WepKeyBytes(a.text(Field::WiFiKey), a.flag(Field::bit64));
    const WepKey keyB = WepKeyBytes(b.text(Field::WiFiKey), b.flag(Field::bit64));
    return keyA.ok() && keyB.ok() && keyA.bytes == keyB.bytes;
}

bool sameValue(const ConfigRecord &a, const ConfigRecord &b, const FieldInfo &info) {
    if (info.field == Field::WiFiKey)
        return sameKey(a, b);
    switch (info.kind) {
    case FieldKind::Text:
        return a.text(info.field) == b.text(info.field);
    case FieldKind::Choice:
        return a.choice(info.field) == b.choice(info.field);
    case FieldKind::Flag:
        return a.flag(info.field) == b.flag(info.field);
    case FieldKind::Time:
        return a.time(info.field) == b.time(info.field);
    }
    return true;
}

// A number as the unit keeps it in `bits` bits and the read shows it again.
QString unsignedAsRead(const QString &text, int bits) {
    const auto value = static_cast<std::uint32_t>(StrToIntDef(text, 0));
    const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
    return QString::number(value & mask);
}

// What the text read shows of a text the unit was sent in its code page.
QString textAsRead(const QString &text) {
    return unitText(unitBytes(text));
}

// The key as the text read shows it: the characters when all are printable, else hexadecimal.
QString keyAsRead(const ConfigRecord &record) {
    const WepKey key = WepKeyBytes(record.text(Field::WiFiKey), record.flag(Field::bit64));
    if (!key.ok())
        return record.text(Field::WiFiKey);
    for (const char c : key.bytes) {
        const int byte = static_cast<std::uint8_t>(c);
        if (byte < 33 || byte > 125)
            return QString::fromLatin1(key.bytes.toHex().toUpper());
    }
    return QString::fromLatin1(key.bytes);
}

bool staticAddress(Field field) {
    return field == Field::DevIP || field == Field::Netmask || field == Field::DefGW;
}

// A field as the text read shows it again, by the field table's textRead.
void expectFieldRead(ConfigRecord &record, const FieldInfo &info) {
    const QString &text = record.text(info.field);
    switch (info.textRead) {
    case TextRead::AsSent:
        return;
    case TextRead::Unsigned16:
        record.setText(info.field, unsignedAsRead(text, 16));
        return;
    case TextRead::Signed32:
        record.setText(info.field, QString::number(static_cast<std::int32_t>(StrToIntDef(text, 0))));
        return;
    case TextRead::CodePage:
        // The addresses are sent and asked for with static addressing only.
        if (!staticAddress(info.field) || !record.flag(Field::AutoIP))
            record.setText(info.field, textAsRead(text));
        return;
    case TextRead::WepKey:
        // Without encryption the read leaves the key as it was.
        if (!record.flag(Field::NoEncr))
            record.setText(info.field, keyAsRead(record));
        return;
    }
}

void expectTextRead(ConfigRecord &record) {
    for (const FieldInfo &info : allFields())
        expectFieldRead(record, info);

    // The inputs' records as the write sends them, taken first, since decoding one changes fields
    // (the analog word of input 2) another one is built from.
    QByteArray inputs[4];
    for (int n = 1; n <= 4; ++n)
        inputs[n - 1] = InputRecord(record, n);
    for (int n = 1; n <= 4; ++n)
        DecodeInputEntry(record, n, reinterpret_cast<const std::uint8_t *>(inputs[n - 1].constData()));
    for (int n = 1; n <= 3; ++n) {
        const auto point = ControlPointRecord(record, n);
        if (point)
            DecodeControlPoint(record, n, reinterpret_cast<const std::uint8_t *>(point->constData()),
                               RadiusSign::Signed);
    }

    // The read's last rule: an input that is no counter is an ordinary input.
    for (int n = 1; n <= 2; ++n) {
        const InputFields &input = inputFields(n);
        if (!record.flag(input.CheckBox) && !record.flag(input.TempBox))
            record.setFlag(input.RadioButton, true);
    }
}

void expectBlockRead(ConfigRecord &record) {
    // Encoding record 1 reports bad addresses in red; the write already did, so not again here.
    CommandInfo quiet;
    const QByteArray r0 = EncodeRecord0(record);
    DecodeRecord0(record, reinterpret_cast<const std::uint8_t *>(r0.constData()));
    const QByteArray r1 = EncodeRecord1(record, quiet);
    DecodeRecord1(record, reinterpret_cast<const std::uint8_t *>(r1.constData()));
    const QByteArray r2 = EncodeRecord2(record);
    DecodeRecord2(record, reinterpret_cast<const std::uint8_t *>(r2.constData()));
    const Record3Bytes r3 = EncodeRecord3(record);
    if (!r3.bytes.isEmpty())
        DecodeRecord3(record, reinterpret_cast<const std::uint8_t *>(r3.bytes.constData()));
}

} // namespace

void ExpectReadBack(ConfigRecord &record) {
    if (record.FirmwareVersion() >= 102)
        expectBlockRead(record);
    else
        expectTextRead(record);
}

std::optional<QString> ExpectWrittenReadBack(ConfigRecord &record, ConfigRecord *sent) {
    CommandInfo quiet;
    std::optional<QString> refusal;
    try {
        if (!ValidateForWrite(record, quiet))
            refusal = quiet.text();
        if (sent)
            sent->copyValuesFrom(record);
        ExpectReadBack(record);
    } catch (const ConversionError &) {
        // A refused record may stop short of the corrections a read-back needs; the write would
        // have said why, and sent nothing.
        if (refusal)
            return refusal;
        throw;
    }
    return refusal;
}

QList<Field> DifferingFields(const ConfigRecord &expected, const ConfigRecord &actual) {
    QList<Field> fields;
    for (const FieldInfo &info : allFields())
        if (comparedSetting(info) && !sameValue(expected, actual, info))
            fields.append(info.field);
    return fields;
}

QStringList FieldCaptions(const QList<Field> &fields) {
    QStringList captions;
    for (const Field field : fields)
        captions.append(fieldCaption(field));
    return captions;
}

QStringList WriteCheck::differing() const {
    return FieldCaptions(fields);
}

namespace {

// The steps of the whole write-and-check as one count: the check's steps follow the write's on the
// same bar, so the bar goes on while the unit is read back instead of standing full.
class ChainedSteps final : public OperationSteps {
public:
    explicit ChainedSteps(OperationSteps *inner) : inner_(inner) {}
    // From now on plans count from the steps taken so far.
    void startNext() { base_ = taken_; }

    void plan(int steps) override { Progress::plan(inner_, base_ + steps); }
    bool stepDone() override {
        ++taken_;
        return Progress::stepDone(inner_);
    }
    void committed() override { Progress::committed(inner_); }
    void released() override { Progress::released(inner_); }
    void begin() override { Progress::begin(inner_); }

private:
    OperationSteps *inner_;
    int taken_ = 0;
    int base_ = 0;
};

} // namespace

namespace {

// The fields the unit's database entry is made of.
constexpr Field kEntryFields[] = {Field::edPassword, Field::Edit1, Field::Edit2, Field::ip, Field::port};

// Enters the unit again with the entry's values as the unit holds them; the record keeps what was
// written (what the window shows) once the entry is made.
std::optional<QString> recordAsHeld(ConfigRecord &record, const ConfigRecord &held,
                                    const RecordUnitCallback &recordUnit) {
    QString written[std::size(kEntryFields)];
    for (std::size_t i = 0; i < std::size(kEntryFields); ++i) {
        written[i] = record.text(kEntryFields[i]);
        record.setText(kEntryFields[i], held.text(kEntryFields[i]));
    }
    struct Restore {
        ConfigRecord &record;
        const QString *written;
        ~Restore() {
            for (std::size_t i = 0; i < std::size(kEntryFields); ++i)
                record.setText(kEntryFields[i], written[i]);
        }
    } restore{record, written};
    return recordUnit();
}

} // namespace

WriteCheck VerifiedWrite(Session &session, const RecordUnitCallback &givenRecordUnit, bool verify) {
    WriteCheck check;
    const RecordUnitCallback recordUnit = [&]() -> std::optional<QString> {
        if (!givenRecordUnit)
            return std::nullopt;
        std::optional<QString> failure = givenRecordUnit();
        check.recorded = !failure;
        return failure;
    };
    if (!verify) {
        check.write = WriteSettings(session, recordUnit);
        if (check.write.written())
            check.outcome = WriteCheck::Outcome::Written;
        return check;
    }

    // The write reports as always, all but its success text: an engineer unplugs the unit on
    // "успешно", so that waits until the unit has been read back and holds what was written.
    ChainedSteps steps(session.steps);
    Session writing{session.record, session.link, session.status, session.prompts, &steps};
    check.write = WriteSettings(writing, recordUnit, SuccessText::Held);
    if (!check.write.written())
        return check;
    check.outcome = WriteCheck::Outcome::Written;
    // What the write left below its success text (steps that did not go through, a database that
    // was not saved) stays below whatever the check ends with.
    const QString &note = check.write.note;
    session.status.show(VerifyTexts::checking(), CommandInfo::Colour::Black);

    // What the write left in the record is what the unit was sent (the write corrects fields
    // before it sends them).
    ConfigRecord expected;
    expected.copyValuesFrom(session.record);
    ConfigRecord actual;
    actual.copyValuesFrom(session.record);
    // The engineer's "do not read" preference is for loading settings, not for proving a write.
    actual.setFlag(Field::UnReadBox, false);

    // The settings are in the unit: the check may be stopped, which ends the check only.
    steps.startNext();
    Progress::released(&steps);
    CommandInfo readStatus;
    Session readBack{actual, session.link, readStatus, session.prompts, &steps};
    ReadExtent extent = ReadExtent::Whole;
    const ReadOutcome outcome = ReadSettings(readBack, &extent);
    // A read that skipped a query leaves that field as written, which would pass for equal.
    const bool read = outcome == ReadOutcome::Read && extent == ReadExtent::Whole;
    if (outcome == ReadOutcome::Cancelled) {
        check.outcome = WriteCheck::Outcome::CheckStopped;
        session.status.show(VerifyTexts::checkStopped(), CommandInfo::Colour::Red);
    } else if (!read) {
        check.outcome = WriteCheck::Outcome::NotChecked;
        const QString why = readStatus.note().isEmpty() ? readStatus.text() : readStatus.note();
        session.status.show(VerifyTexts::notVerified(why), CommandInfo::Colour::Red);
    } else {
        try {
            ExpectReadBack(expected);
        } catch (const ConversionError &) {
            // The write converted every one of these fields before it sent anything.
        }
        check.fields = DifferingFields(expected, actual);
        if (check.fields.isEmpty()) {
            check.outcome = WriteCheck::Outcome::Verified;
            // Now the success text, with the write's own note under it.
            ShowWritten(session.status, check.write);
            return check;
        }
        check.outcome = WriteCheck::Outcome::Differs;
        // The database says what the unit was proved to hold, not what it refused. Only an entry
        // that went in is made again: one whose save failed (or was not chosen) is not asked again.
        // The save's own texts come first; the difference is what the status line ends with.
        const bool entryDiffers = std::any_of(std::begin(kEntryFields), std::end(kEntryFields),
                                              [&](Field field) { return check.fields.contains(field); });
        std::optional<QString> unsaved;
        if (entryDiffers && check.recorded && givenRecordUnit) {
            unsaved = recordAsHeld(session.record, actual, givenRecordUnit);
            check.recordedAsHeld = !unsaved;
        }
        session.status.show(VerifyTexts::differs(check.differing()), CommandInfo::Colour::Red);
        if (unsaved) {
            session.status.showNote(note.isEmpty() ? *unsaved : note + QLatin1Char('\n') + *unsaved);
            return check;
        }
    }
    if (!note.isEmpty())
        session.status.showNote(note);
    return check;
}
