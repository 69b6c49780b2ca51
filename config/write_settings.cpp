#include "config/write_settings.h"

#include "config/unit_bytes.h"
#include "config/validation.h"
#include "protocol/control_point.h"
#include "protocol/parameter_block.h"
#include "protocol/text_exchange.h"
#include "record/conversion_error.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

namespace WriteTexts {
QString openFailed() {
    return QCoreApplication::translate("WriteTexts", "Ошибка при открытии USB");
}
QString debugLogFailed() {
    return QCoreApplication::translate("WriteTexts", "Ошибка при очистке debug лога");
}
QString sendFailed() {
    return QCoreApplication::translate("WriteTexts", "Ошибка отправки данных устройству");
}
QString success() {
    return QCoreApplication::translate("WriteTexts", "Данные успешно записаны в устройство");
}
QString firmwareUnknown() {
    return QCoreApplication::translate(
        "WriteTexts",
        "Версия прошивки устройства не известна: сначала считайте настройки, ничего не записано");
}

QString keyFailed() {
    return QCoreApplication::translate("WriteTexts", keyFailedSource);
}

QString partialRead(const QString &unread) {
    QString what = unread;
    what.replace(QLatin1Char('\n'), QStringLiteral("; "));
    return QCoreApplication::translate("WriteTexts",
                                       "Настройки устройства считаны не полностью: %1. Записать всё равно?")
        .arg(what);
}
} // namespace WriteTexts

namespace {

// A text of the set steps' table in the program's language.
QString writeText(const char *source) {
    return QCoreApplication::translate("WriteTexts", source);
}

// A debug-log write pointer in the first 4 KiB above this address means the log is empty.
constexpr std::uint32_t kDebugLogBase = 0x40000000u;
// Bytes behind each input record in its set command; they carry no setting.
constexpr int kInputFillerSize = 16;

using End = WriteOutcome::End;

class SettingsWriter {
public:
    SettingsWriter(Session &session, const RecordUnitCallback &recordUnit, SuccessText success)
        : record_(session.record), link_(session.link), status_(session.status), steps_(session.steps),
          recordUnit_(recordUnit), success_(success) {}

    End run();
    // What did not go through without ending the write.
    QString note() const { return missed_.join(QStringLiteral("; ")); }

private:
    // The kind decides what a wrong reply does: it ends the write for Echo, while for the other
    // two it is noted and the write goes on.
    enum class Kind { Echo, Acknowledge, Counted };
    struct SetStep {
        TextCommand command;
        Kind kind;
        std::uint32_t size; // counted steps
        QString mismatch;   // echo: followed by the reply; acknowledgement: shown as it is, if any
        QString timeout;
        // Matters only when a step gets no usable answer (Failed). A mismatch does not look at it.
        bool fatal;
        // The text shown on success; by default the reply itself.
        std::function<QString(const QByteArray &reply)> shown;
    };

    // Runs one set step; false when the write must end.
    bool send(const SetStep &step);
    void fail(const QString &text) { status_.show(text, CommandInfo::Colour::Red); }
    void missed(const QString &text) {
        if (!missed_.contains(text))
            missed_.append(text);
    }
    bool clearDebugLog();
    using Steps = std::vector<std::function<bool()>>;
    // The set commands of the text path, each to be run in turn; false ends the write.
    Steps textSteps(const QByteArray &keyBytes);
    void recordTheUnit();
    void finish(const QString &text, CommandInfo::Colour colour);
    // The settings went through: the success text, unless the caller holds it back.
    End written();

    ConfigRecord &record_;
    DeviceLink &link_;
    CommandInfo &status_;
    OperationSteps *steps_;
    const RecordUnitCallback &recordUnit_;
    SuccessText success_;
    QStringList missed_; // what did not go through without ending the write
};

bool SettingsWriter::send(const SetStep &step) {
    // The size counts only for Counted steps. The other kinds replace this shape, so the 6 that
    // input and control point steps carry has no effect here.
    ReplyShape shape = ReplyShape::fixedText(step.size);
    if (step.kind == Kind::Echo)
        shape = ReplyShape::echo();
    else if (step.kind == Kind::Acknowledge)
        shape = ReplyShape::acknowledge();

    // A command that cannot be sent (too long for the buffer, or its echo for the reply area) counts
    // as a step that got no answer.
    const StepResult result = RunTextStep(link_, step.command, shape);
    Progress::stepDone(steps_); // past the first set command the write cannot be stopped
    const QString reply = unitText(result.reply);
    switch (result.outcome) {
    case StepOutcome::Accepted:
        status_.show(step.shown ? step.shown(result.reply) : reply);
        return true;
    case StepOutcome::Mismatch:
        if (step.kind == Kind::Echo) {
            fail(step.mismatch + reply);
            return false;
        }
        // A refused record: the write goes on without it.
        if (!step.mismatch.isEmpty())
            fail(step.mismatch);
        // Input and counted steps have no mismatch text, so the status line stays as it was and
        // their timeout text goes into the note instead.
        missed(step.mismatch.isEmpty() ? step.timeout : step.mismatch);
        return true;
    case StepOutcome::Failed:
        fail(step.timeout);
        if (step.fatal)
            return false;
        missed(step.timeout);
        return true;
    }
    return false;
}

// Clears the unit's debug log when it holds data. Never ends the write; false when the log may
// still hold data, which the final text then says.
bool SettingsWriter::clearDebugLog() {
    // Only the pointer query is repeated. Once it brings four bytes, every path below returns, so
    // the clear command is sent at most once per call.
    std::uint8_t area[ReplyAreaSize];
    for (int attempt = 1; attempt <= TextStepAttempts; ++attempt) {
        // Zeroed before each exchange, so that bytes of an earlier reply cannot be taken for part
        // of the new one.
        std::fill(std::begin(area), std::end(area), 0);
        TextCommand::format("DEBUG_GET_PTR$").composeInto(link_);
        if (ExchangeText(link_, area, 4) == 4) {
            const std::uint32_t pointer = readLe32(QByteArray(reinterpret_cast<char *>(area), 4), 0);
            // Dropping the low 12 bits compares whole 4 KiB pages: 0x40000ABC gives 0x40000 and
            // counts as empty, 0x40001000 gives 0x40001 and does not.
            if ((pointer >> 12) == (kDebugLogBase >> 12))
                return true;
            std::fill(std::begin(area), std::end(area), 0);
            TextCommand::format("DEBUG_CLEAR_LOG$").composeInto(link_);
            const std::uint32_t received = ExchangeText(link_, area, 9);
            if (received == 9 && QByteArray(reinterpret_cast<char *>(area), 9).startsWith("CLEARED"))
                return true;
            // A whole reply that is not the confirmation is not retried; a cut one ends at once.
            if (received == 9) {
                link_.clock().sleep(TextStepPauseMs);
                if (attempt == TextStepAttempts)
                    fail(WriteTexts::debugLogFailed());
            }
            return false;
        }
        link_.clock().sleep(TextStepPauseMs);
    }
    fail(WriteTexts::debugLogFailed());
    return false;
}

// A failure text from the callback joins the note and does not change the result of the write,
// since the unit already has its settings by then. An empty callback means there is nothing to
// record.
void SettingsWriter::recordTheUnit() {
    if (!recordUnit_)
        return;
    if (const auto failure = recordUnit_())
        missed(*failure);
}

void SettingsWriter::finish(const QString &text, CommandInfo::Colour colour) {
    status_.show(text, colour);
    if (!missed_.isEmpty())
        status_.showNote(note());
}

End SettingsWriter::written() {
    if (success_ == SuccessText::Shown)
        finish(WriteTexts::success(), CommandInfo::Colour::Black);
    return missed_.isEmpty() ? End::Written : End::WrittenWithNote;
}

SettingsWriter::Steps SettingsWriter::textSteps(const QByteArray &keyBytes) {
    const QString sendFailed = WriteTexts::sendFailed();
    const auto text = [this](Field field) { return unitBytes(record_.text(field)); };
    const auto echo = [](TextCommand command, const char *mismatch, const char *timeout) {
        return SetStep{std::move(command), Kind::Echo, 0,      writeText(mismatch),
                       writeText(timeout), true,       nullptr};
    };
    const auto counted = [](TextCommand command, std::uint32_t size, const QString &timeout, bool fatal,
                            std::function<QString(const QByteArray &)> shown = nullptr) {
        return SetStep{std::move(command), Kind::Counted, size, QString(), timeout, fatal, std::move(shown)};
    };
    const auto input = [=](int n) {
        const QByteArray head = "GSM_SET_SMS," + QByteArray::number(n) + ",";
        TextCommand command = TextCommand::format("%s", head.constData());
        command.append(InputRecord(record_, n)).append(QByteArray(kInputFillerSize, '\0')).append("$");
        return SetStep{std::move(command), Kind::Acknowledge, 6, QString(), sendFailed, false, nullptr};
    };
    const auto point = [=](int n, const char *refused) {
        const auto bytes = ControlPointRecord(record_, n);
        if (!bytes) {
            // Refused before the link opened; should one still lie off the globe, it is not sent.
            fail(validateCoordinates(record_).value_or(ParameterTexts::badLatitude(n)));
            return false;
        }
        const QByteArray head = "GSM_SET_CPOINT" + QByteArray::number(n) + ",";
        TextCommand command = TextCommand::format("%s", head.constData());
        command.append(*bytes).append("$");
        return send(SetStep{std::move(command), Kind::Acknowledge, 6, writeText(refused), sendFailed, false,
                            nullptr});
    };
    const auto ok = [](const QByteArray &) { return QStringLiteral("OK"); };
    const auto number = [](int width) {
        return [width](const QByteArray &reply) {
            const std::uint32_t value = readLe(reply, 0, width);
            return width == 4 ? QString::number(static_cast<std::int32_t>(value)) : QString::number(value);
        };
    };

    // One entry per set command, in the order they go out; the progress bar counts them.
    Steps steps;
    const auto add = [&steps](std::function<bool()> step) { steps.push_back(std::move(step)); };
    add([=] {
        return send(echo(TextCommand::format("DHCP=%d;$", record_.flag(Field::AutoIP) ? 1 : 0),
                         QT_TRANSLATE_NOOP("WriteTexts", "Ошибка задания DHCP: "),
                         QT_TRANSLATE_NOOP("WriteTexts", "Ошибка задания DHCP")));
    });
    add([=] {
        return send(echo(TextCommand::format("AUTH=%d;$", record_.choice(Field::Sert) == 0 ? 0 : 1),
                         QT_TRANSLATE_NOOP("WriteTexts", "Ошибка задания проверки подлинности: "),
                         QT_TRANSLATE_NOOP("WriteTexts", "Ошибка задания проверки подлинности")));
    });
    add([=] {
        return send(echo(TextCommand::format("WFPOINT=%s;$", text(Field::WiFiName).constData()),
                         QT_TRANSLATE_NOOP("WriteTexts", "Ошибка настройки точки доступа"),
                         QT_TRANSLATE_NOOP("WriteTexts", "Ошибка настройки точки доступа")));
    });
    add([=] {
        const int encryption = record_.flag(Field::NoEncr) ? 0 : record_.flag(Field::bit64) ? 1 : 2;
        TextCommand key = TextCommand::format("WKEY=%d:", encryption);
        if (encryption != 0)
            key.append(keyBytes);
        key.append(";$");
        return send(echo(std::move(key), WriteTexts::keyFailedSource, WriteTexts::keyFailedSource));
    });
    if (!record_.flag(Field::AutoIP)) {
        add([=] {
            return send(echo(TextCommand::format("DEVIP=%s;$", text(Field::DevIP).constData()),
                             QT_TRANSLATE_NOOP("WriteTexts", "Ошибка настройки IP устройства"),
                             QT_TRANSLATE_NOOP("WriteTexts", "Ошибка настройки IP устройства")));
        });
        add([=] {
            return send(echo(TextCommand::format("NETMASK=%s;$", text(Field::Netmask).constData()),
                             QT_TRANSLATE_NOOP("WriteTexts", "Ошибка настройки маски сети"),
                             QT_TRANSLATE_NOOP("WriteTexts", "Ошибка настройки маски сети")));
        });
        add([=] {
            return send(echo(TextCommand::format("DEFGW=%s;$", text(Field::DefGW).constData()),
                             QT_TRANSLATE_NOOP("WriteTexts", "Ошибка настройки шлюза"),
                             QT_TRANSLATE_NOOP("WriteTexts", "Ошибка настройки шлюза")));
        });
    }
    add([=] {
        const MacAddress &mac = record_.DeviceMac();
        return send(echo(TextCommand::format("DEVMAC=%02x %02x %02x %02x %02x %02x;$", mac[0], mac[1], mac[2],
                                             mac[3], mac[4], mac[5]),
                         QT_TRANSLATE_NOOP("WriteTexts", "Ошибка MAC адреса устройства:"),
                         QT_TRANSLATE_NOOP("WriteTexts", "Ошибка MAC адреса устройства")));
    });
    add([=] {
        return send(echo(TextCommand::format("SERPORT=%s;$", text(Field::port).constData()),
                         QT_TRANSLATE_NOOP("WriteTexts", "Ошибка настройки порта:"),
                         QT_TRANSLATE_NOOP("WriteTexts", "Ошибка настройки порта")));
    });
    add([=] {
        return send(echo(TextCommand::format("SERIP=%s;$", text(Field::ip).constData()),
                         QT_TRANSLATE_NOOP("WriteTexts", "Ошибка настройки IP сервера:"),
                         QT_TRANSLATE_NOOP("WriteTexts", "Ошибка настройки IP сервера")));
    });

    // The inputs go in two groups, each followed by the unit number.
    for (const int group : {1, 3}) {
        add([=] { return send(input(group)); });
        add([=] { return send(input(group + 1)); });
        add([=] {
            return send(counted(TextCommand::format("GSM_SET_SERNUM,%s$", text(Field::SerNum).constData()), 6,
                                sendFailed, true));
        });
    }
    add([=] {
        return send(counted(TextCommand::format("FL_CHANGE_WIDE,%d$", record_.flag(Field::WideWrite) ? 0 : 1),
                            7, sendFailed, false, ok));
    });
    add([=] {
        return send(counted(TextCommand::format("FL_SET_MODE,%d$", record_.flag(Field::StaticBox) ? 0 : 1), 6,
                            QCoreApplication::translate("WriteTexts", "Ошибка установки режима работы"),
                            false, ok));
    });
    add([=] {
        return point(1, QT_TRANSLATE_NOOP("WriteTexts", "Ошибка установки первой контрольной точки"));
    });
    add([=] {
        return point(2, QT_TRANSLATE_NOOP("WriteTexts", "Ошибка установки второй контрольной точки"));
    });
    add([=] {
        return point(3, QT_TRANSLATE_NOOP("WriteTexts", "Ошибка установки третьей контрольной точки"));
    });
    add([=] {
        return send(counted(TextCommand::format("FL_SET_RATE,%s,0$", text(Field::Edit1).constData()), 4,
                            sendFailed, true,
                            [](const QByteArray &reply) { return QString::number(readLe(reply, 0, 1)); }));
    });
    add([=] {
        return send(counted(TextCommand::format("GSM_SET_PERIODSEND,%s$", text(Field::Edit2).constData()), 4,
                            sendFailed, true, number(4)));
    });
    add([=] {
        return send(counted(
            TextCommand::format("FL_SET_ADD_R,%s$", text(Field::AnalogTime).constData()), 2,
            QCoreApplication::translate("WriteTexts", "Ошибка установки периода записи аналоговых данных"),
            true, number(2)));
    });
    add([=] {
        // Both periods are 16 bits wide (the check before the write clamps them); inputs 3 and 4 take
        // the high half.
        const auto period = [this](Field field) {
            return static_cast<std::uint32_t>(StrToInt(record_.text(field), field));
        };
        const auto counters = period(Field::CounterTime) | (period(Field::CounterTime34) << 16);
        return send(
            counted(TextCommand::format("FL_SET_COUNT_R,%d$", static_cast<std::int32_t>(counters)), 4,
                    QCoreApplication::translate("WriteTexts", "Ошибка установки периода записи счётчиков"),
                    true, number(4)));
    });
    add([=] {
        return send(counted(TextCommand::format("GSM_SET_PASSWORD,%s$", text(Field::edPassword).constData()),
                            6, sendFailed, true));
    });
    // The last command follows the unit's entry in the database and ends the write.
    add([=] {
        recordTheUnit();
        const int byTime = record_.choice(Field::WriteMethod) == 0 ? 1 : 0;
        const StepResult last =
            RunTextStep(link_, TextCommand::format("FL_CHANGE_NDIST,%d$", byTime), ReplyShape::fixedText(7));
        Progress::stepDone(steps_);
        link_.Close();
        if (!last.accepted()) {
            finish(sendFailed, CommandInfo::Colour::Red);
            return false;
        }
        return true;
    });
    return steps;
}

End SettingsWriter::run() {
    const std::optional<QByteArray> keyBytes = ValidateForWrite(record_, status_);
    if (!keyBytes)
        return End::Refused;
    if (!link_.Open()) {
        fail(WriteTexts::openFailed());
        return End::LinkNotOpened;
    }
    LinkGuard guard(link_);

    // The text path's set commands are counted from their list (fewer with addresses by DHCP); the
    // parameter block goes as one step. Clearing the debug log comes first on firmware 1.00 and later.
    const bool clearsLog = record_.FirmwareVersion() >= 100;
    const bool block = record_.FirmwareVersion() >= 102;
    const Steps steps = block ? Steps() : textSteps(*keyBytes);
    const int setSteps = block ? 1 : int(steps.size());
    Progress::plan(steps_, (clearsLog ? 1 : 0) + setSteps);

    if (clearsLog) {
        if (!clearDebugLog())
            missed(WriteTexts::debugLogFailed());
        // The last moment the engineer can still stop the write: nothing of the settings was sent.
        if (!Progress::stepDone(steps_)) {
            link_.Close();
            fail(OperationTexts::cancelled());
            return End::Cancelled;
        }
    }
    Progress::committed(steps_);

    if (block) {
        if (!WriteParameterBlock(record_, link_, status_))
            return End::Failed;
        Progress::stepDone(steps_);
        recordTheUnit();
        link_.Close();
        return written();
    }
    for (const auto &step : steps)
        if (!step())
            return End::Failed;
    return written();
}

} // namespace

// Builds five bytes: a flag byte in which a chosen setting clears its bit, then a little-endian
// word with the threshold in bits 0 to 9 and the averaging in bits 10 to 15. Throws
// ConversionError when either text is not a number.
QByteArray InputRecord(const ConfigRecord &record, int n) {
    const InputFields &in = inputFields(n);
    std::uint8_t flags = 0xFF;
    // The trigger state's index clears the bits set in it: "Разомкнут (1)" clears bit 0.
    flags &= static_cast<std::uint8_t>(~static_cast<std::uint8_t>(record.choice(in.InputBox)));
    if (record.flag(in.GPRS))
        flags &= ~0x04;
    if (n <= 2 && record.flag(analogFields(n).AnalogWrite))
        flags &= ~0x08;
    if (n <= 2 && record.choice(Field::AnalogMethod) == 0)
        flags &= ~0x10;
    if (record.flag(in.CheckBox))
        flags &= ~0x20;
    if (record.flag(in.TempBox))
        flags &= ~0x40;
    // Cleared for every input. Input 3 with trigger choice 1, GPRS and CheckBox set goes 0xFF,
    // 0xFE, 0xFA, 0xDA and ends here as 0x5A.
    flags &= ~0x80;

    // Inputs 3 and 4 have no analog fields of their own and carry those of input 2, so a change to
    // input 2 changes three records.
    const AnalogFields &an = analogFields(n <= 2 ? n : 2);
    // The masks keep each number inside its own bits, so a threshold of 1024 would become 0 and
    // not spill into the averaging. Threshold 512 with averaging 10 gives 0x2A00, sent as 00 2A 00
    // 00.
    const auto threshold = static_cast<std::uint32_t>(StrToInt(record.text(an.Ain), an.Ain)) & 0x3FFu;
    const auto averaging = static_cast<std::uint32_t>(StrToInt(record.text(an.Usr), an.Usr)) & 0x3Fu;
    QByteArray bytes(1, static_cast<char>(flags));
    appendLe32(bytes, threshold | (averaging << 10));
    return bytes;
}

// Gives nothing when the point cannot be encoded and drops the encoder's error text, so a caller
// that reports the failure must get its text elsewhere.
std::optional<QByteArray> ControlPointRecord(ConfigRecord &record, int n) {
    ControlPointBytes point = EncodeControlPoint(record, n, PointNumbers::Strict, FractionFill::BothFirst);
    if (!point.error.isEmpty())
        return std::nullopt;
    return point.bytes;
}

WriteOutcome WriteSettings(Session &session, const RecordUnitCallback &recordUnit, SuccessText success) {
    SettingsWriter writer(session, recordUnit, success);
    WriteOutcome outcome;
    outcome.end = writer.run();
    outcome.note = writer.note();
    return outcome;
}

void ShowWritten(CommandInfo &status, const WriteOutcome &outcome) {
    // One change of the line, text and note together, as the write's own last one would read.
    CommandInfo::State state = status.state();
    state.text = WriteTexts::success();
    state.note = outcome.note;
    state.red = false;
    state.green = false;
    status.setState(state);
}
