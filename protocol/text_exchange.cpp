#include "protocol/text_exchange.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

std::uint32_t ExchangeText(DeviceLink &link, std::uint8_t *reply, std::uint32_t n, const ReplyEnd &end) {
    link.Purge();
    link.Send();
    return link.Read(reply, n, end);
}

ReplyEnd ReplyShape::end(std::uint32_t size) const {
    if (form != ReplyForm::KeyValue && form != ReplyForm::KeyNumber)
        return ReplyEnd::count(size);
    // The shortest whole reply is the key, "=" and ";".
    const auto least = static_cast<std::uint32_t>(key.size()) + 2;
    // A value that may hold ";" itself (the network name) has no end the reader can see: a ";" inside
    // it looks like the close, and no pause tells the unit's stop inside a reply from its end. Such a
    // reply is taken only at its full size or at the read time-out, as the plain read takes it.
    if (openValue)
        return ReplyEnd();
    if (key != "WKEY")
        return ReplyEnd::closedBy(';', least);
    // "WKEY=", the type, ":", the key bytes of that type and ";": the key may hold ";" too, but its
    // type tells how many bytes it has, so the reply's end is known by count. Until the type and its
    // colon are in, the reply's length is not known and the read waits as it always did.
    return ReplyEnd::when(8, [](const std::uint8_t *bytes, std::uint32_t received) {
        if (received < 8 || bytes[received - 1] != ';')
            return false;
        std::uint32_t i = 5; // behind "WKEY="
        bool negative = false;
        if (i < received && bytes[i] == '-') {
            negative = true;
            ++i;
        }
        long type = 0;
        const std::uint32_t digits = i;
        while (i < received && bytes[i] >= '0' && bytes[i] <= '9' && type < 1000)
            type = type * 10 + (bytes[i++] - '0');
        if (i == digits || i >= received || bytes[i] != ':')
            return false;
        const std::uint32_t keyBytes = negative || type == 0 ? 0 : type == 1 ? 5 : 13;
        return received >= i + 1 + keyBytes + 1;
    });
}

TextCommand TextCommand::format(const char *format, ...) {
    TextCommand command;
    va_list args;
    va_start(args, format);
    const std::optional<QByteArray> text = FormatCommandText(format, args);
    va_end(args);
    if (text) {
        command.bytes_ = *text;
        command.textLength_ = static_cast<int>(text->size());
    } else {
        command.formatted_ = false;
    }
    return command;
}

TextCommand &TextCommand::append(const void *bytes, std::uint32_t count) {
    bytes_.append(static_cast<const char *>(bytes), static_cast<qsizetype>(count));
    return *this;
}

TextCommand &TextCommand::append(const char *text) {
    bytes_.append(text);
    return *this;
}

bool TextCommand::composeInto(DeviceLink &link) const {
    if (!fits()) {
        link.FormatCommand("%s", "");
        return false;
    }
    const QByteArray text = bytes_.left(textLength_);
    if (!link.FormatCommand("%s", text.constData()))
        return false;
    link.AppendCommandBytes(bytes_.constData() + textLength_,
                            static_cast<std::uint32_t>(bytes_.size() - textLength_));
    return true;
}

namespace {

bool startsWithEmpty(const QByteArray &reply) {
    return reply.startsWith("EMPTY");
}

// Judges one reply. Returns Accepted, Mismatch, or Failed for "try again".
StepOutcome judge(const ReplyShape &shape, const QByteArray &expectedEcho, const QByteArray &reply,
                  std::uint32_t size, StepResult &result) {
    switch (shape.form) {
    case ReplyForm::Number: {
        if (static_cast<std::uint32_t>(reply.size()) != size)
            return StepOutcome::Failed;
        std::uint64_t value = 0;
        for (int i = reply.size() - 1; i >= 0; --i)
            value = (value << 8) | static_cast<std::uint8_t>(reply[i]);
        result.number = static_cast<std::int64_t>(value);
        result.noValue = size > 0 && value == ((std::uint64_t{1} << (8 * size)) - 1);
        return StepOutcome::Accepted;
    }
    case ReplyForm::Record:
    case ReplyForm::FixedText:
        if (static_cast<std::uint32_t>(reply.size()) != size)
            return StepOutcome::Failed;
        result.noValue = startsWithEmpty(reply);
        return StepOutcome::Accepted;
    case ReplyForm::KeyValue:
    case ReplyForm::KeyNumber: {
        // The reply closes with one byte, mostly ";", which the value leaves out whatever it is:
        // a unit that closes with a carriage return is read all the same.
        const QByteArray prefix = shape.key + '=';
        if (!reply.startsWith(prefix) || reply.size() <= prefix.size())
            return StepOutcome::Failed;
        const QByteArray value = reply.mid(prefix.size(), reply.size() - prefix.size() - 1);
        if (shape.form == ReplyForm::KeyNumber) {
            // The integer the unit put behind "key=", read as "%d" reads it, closing byte or not.
            const QByteArray text = reply.mid(prefix.size()); // zero-terminated copy
            char *end = nullptr;
            const long number = std::strtol(text.constData(), &end, 10);
            if (end == text.constData())
                return StepOutcome::Failed;
            result.number = number;
        }
        result.value = value;
        return StepOutcome::Accepted;
    }
    case ReplyForm::Echo:
        if (static_cast<std::uint32_t>(reply.size()) != size)
            return StepOutcome::Failed;
        return reply == expectedEcho ? StepOutcome::Accepted : StepOutcome::Mismatch;
    case ReplyForm::Acknowledge:
        if (static_cast<std::uint32_t>(reply.size()) != size)
            return StepOutcome::Failed;
        return reply == "SET_OK" ? StepOutcome::Accepted : StepOutcome::Mismatch;
    }
    return StepOutcome::Failed;
}

} // namespace

StepResult RunTextStep(DeviceLink &link, const TextCommand &command, const ReplyShape &shape) {
    StepResult result;
    if (!command.fits())
        return result;

    std::uint32_t size = shape.size;
    QByteArray expectedEcho;
    if (shape.form == ReplyForm::Echo) {
        const QByteArray &sent = command.bytes();
        if (!sent.endsWith('$'))
            return result;
        expectedEcho = sent.left(sent.size() - 1);
        size = static_cast<std::uint32_t>(expectedEcho.size());
        // The echo is read into the reply area; a longer one would not fit.
        if (size > ReplyAreaSize)
            return result;
    }

    if (!command.composeInto(link))
        return result;

    std::vector<std::uint8_t> area(std::max(size, ReplyAreaSize));
    for (int attempt = 1; attempt <= TextStepAttempts; ++attempt) {
        // Cleared before every attempt, so a missing reply can never match the previous one.
        std::fill(area.begin(), area.end(), 0);
        result.attempts = attempt;
        const std::uint32_t received = ExchangeText(link, area.data(), size, shape.end(size));
        result.reply =
            QByteArray(reinterpret_cast<const char *>(area.data()), static_cast<qsizetype>(received));
        result.noValue = false;
        result.number = 0;
        result.value.clear();

        const StepOutcome outcome = judge(shape, expectedEcho, result.reply, size, result);
        if (outcome != StepOutcome::Failed) {
            result.outcome = outcome;
            return result;
        }
        link.clock().sleep(TextStepPauseMs);
    }
    result.outcome = StepOutcome::Failed;
    return result;
}
