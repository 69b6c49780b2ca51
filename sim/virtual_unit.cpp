/*
 * Plays the unit's end of the serial protocol: bytes from the host go in through receive, and the
 * replies come back as one byte array. Incoming bytes gather in pending_ until
 * completeRequestLength finds a whole request, which answer passes to answerFrame when it starts
 * with "HDRV" and otherwise to answerText. Both work on the shared settings, so a later read shows
 * what an earlier write changed. Rules for faults and canned replies sit in one list, and the
 * first match with uses left alters or replaces the normal answer.
 */
#include "sim/virtual_unit.h"

#include <QRegularExpression>

namespace {

// Puts the lowest byte first, so 0x0110 at width 2 becomes 10 01. Bits above the width are dropped
// without notice.
QByteArray littleEndian(std::uint32_t value, int width) {
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

// The casts to unsigned keep a byte above 0x7F from spreading its sign into the high half. The
// caller must make sure that offset + 1 lies inside the array.
std::uint16_t readU16(const QByteArray &bytes, int offset) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                      (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}

// The explicit length keeps the closing zero byte, which puts the length field at offset 8.
const QByteArray FrameMagic("HDRV1.0\0", 8);
constexpr int HeaderSize = 16;
constexpr int ErrorCode = 192;

// The length field counts header and payload, so a 4-byte payload gives 20. headerSize and
// extraLength change only what the fields claim, never the bytes sent, which lets answerFrame
// build frames that lie about their size but still carry a matching checksum.
QByteArray buildFrame(int code, const QByteArray &payload, int headerSize = HeaderSize, int extraLength = 0) {
    QByteArray frame = FrameMagic;
    frame += littleEndian(static_cast<std::uint32_t>(HeaderSize + payload.size() + extraLength), 2);
    frame += littleEndian(static_cast<std::uint32_t>(headerSize), 2);
    frame += littleEndian(static_cast<std::uint32_t>(code), 2);
    frame += littleEndian(0, 2);
    frame += payload;
    // The sum is taken while the checksum field is still zero, and its complement is stored there.
    // A sum of 0x1234 stores 0xEDCB, so summing the finished frame gives 0xFFFF, the value
    // answerFrame expects of a request.
    const std::uint16_t sum = static_cast<std::uint16_t>(~VirtualUnit::checksum(frame));
    frame[14] = static_cast<char>(sum & 0xFF);
    frame[15] = static_cast<char>(sum >> 8);
    return frame;
}

QByteArray errorFrame(std::uint32_t index) {
    return buildFrame(ErrorCode, littleEndian(index, 4));
}

// A rule names a request by all of it or by a leading part that ends where a name does.
bool ruleMatches(const QByteArray &rule, const QByteArray &request) {
    if (rule == "*" || rule == request)
        return true;
    if (!request.startsWith(rule))
        return false;
    // The request starts with the rule and differs from it, so it is longer and this index exists.
    const char next = request[rule.size()];
    // "GSM_GET_CPOINT" names every point; "GSM_GET_SMS,1" must not name "GSM_GET_SMS,12".
    const bool numbered = next >= '0' && next <= '9' && rule.back() >= 'A' && rule.back() <= 'Z';
    // A rule "FL_GET" does not match "FL_GET_RATE$", because the next character is "_".
    return numbered || next == ',' || next == '=' || next == ':' || next == '$';
}

// Damages the finished bytes and leaves any checksum as it was. Faults without a case here return
// the reply unchanged.
QByteArray withFault(QByteArray reply, Fault fault) {
    switch (fault) {
    case Fault::ShortReply:
        reply.chop(1);
        return reply;
    case Fault::ExtraBytes:
        return reply + "\x5A\xA5";
    case Fault::WrongEcho:
        // Two candidates make sure the first byte really changes, even if it was already an "X".
        if (!reply.isEmpty())
            reply[0] = reply[0] == 'X' ? 'Y' : 'X';
        return reply;
    case Fault::Empty: {
        QByteArray empty = "EMPTY";
        // Padding keeps the length of the normal reply: 20 bytes become "EMPTY" and 15 spaces. A
        // reply shorter than five bytes grows to five.
        if (reply.size() > empty.size())
            empty.append(QByteArray(reply.size() - empty.size(), ' '));
        return empty;
    }
    case Fault::AllOnes:
        return QByteArray(reply.size(), '\xFF');
    case Fault::Truncated:
        return reply.left(reply.size() / 2);
    default:
        return reply;
    }
}

const QStringList NetworkKeys = {"DHCP",    "AUTH",  "SERIP", "SERPORT", "DEVIP",
                                 "NETMASK", "DEFGW", "WKEY",  "WFPOINT", "DEVMAC"};

} // namespace

VirtualUnit::VirtualUnit() {
    // Inputs 1 and 2 on, ordinary inputs; 3 and 4 likewise; WiFi sending off.
    for (auto &input : settings.inputs)
        input = QByteArray("\xFF\x0A\x04\x00\x00", 5);
    for (auto &tail : settings.inputTails)
        tail = QByteArray(16, '\0');
    // These points count as set: GSM_GET_CPOINT returns the twenty 0xFF bytes, and its "EMPTY"
    // form needs an empty array here.
    for (auto &point : settings.points)
        point = QByteArray(20, '\xFF');
}

// Adds the bytes as little-endian 16-bit words; an odd last byte counts as a low byte with a zero
// above it.
std::uint16_t VirtualUnit::checksum(const QByteArray &bytes) {
    std::uint32_t sum = 0;
    for (int i = 0; i < bytes.size(); i += 2) {
        std::uint32_t word = static_cast<std::uint8_t>(bytes[i]);
        if (i + 1 < bytes.size())
            word |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
        sum += word;
        // The carry is added back in at each step, so the sum stays within 16 bits: 0xFFFF +
        // 0x0002 = 0x10001 becomes 0x0002.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(sum);
}

// A negative count never runs out, and zero makes a rule that is never used. Rules are tried in
// the order added, so a second one for the same command waits until the first is used up.
void VirtualUnit::setFault(const QByteArray &command, Fault fault, int times) {
    Rule rule;
    rule.command = command;
    rule.fault = fault;
    rule.remaining = times;
    rules_.append(rule);
}

// The canned reply goes out instead of carrying out the request, so a set command answered this
// way leaves the settings alone.
void VirtualUnit::setReply(const QByteArray &command, const QByteArray &reply, int times) {
    Rule rule;
    rule.command = command;
    rule.reply = reply;
    rule.remaining = times;
    rules_.append(rule);
}

// Code -1 matches every frame. errorIndex matters only for Fault::ErrorReply.
void VirtualUnit::setFrameFault(int code, Fault fault, int times, std::uint32_t errorIndex) {
    Rule rule;
    rule.frameCode = code;
    rule.fault = fault;
    rule.errorIndex = errorIndex;
    rule.remaining = times;
    rules_.append(rule);
}

QList<QByteArray> VirtualUnit::textRequests() const {
    QList<QByteArray> texts;
    for (const QByteArray &request : requests_)
        if (!request.startsWith("HDRV"))
            texts.append(request);
    return texts;
}

// Finding a rule spends one of its uses, whatever the caller then does with it. The pointer leads
// into rules_, so it must not be kept while rules are added.
VirtualUnit::Rule *VirtualUnit::takeRule(const QByteArray &request, bool frame, int code) {
    for (Rule &rule : rules_) {
        if (rule.remaining == 0)
            continue;
        // A frameCode of -2 marks a text rule, so text rules never touch frames, nor frame rules
        // text.
        const bool matches = frame ? rule.frameCode != -2 && (rule.frameCode == -1 || rule.frameCode == code)
                                   : rule.frameCode == -2 && ruleMatches(rule.command, request);
        if (!matches)
            continue;
        if (rule.remaining > 0)
            --rule.remaining;
        return &rule;
    }
    return nullptr;
}

// Returns 0 while the request is incomplete, which tells receive to wait for more bytes.
int VirtualUnit::completeRequestLength() const {
    // The test runs this way round so that even a lone "H" counts as the start of a frame. The
    // length field ends at byte 10, so nothing can be measured before that.
    if (QByteArray("HDRV").startsWith(pending_.left(4))) {
        if (pending_.size() < 10)
            return 0;
        // A length field below 16 still takes 16 bytes, so answerFrame can read the whole header.
        const int total = std::max<int>(readU16(pending_, 8), HeaderSize);
        return pending_.size() >= total ? total : 0;
    }

    // Commands that carry raw bytes are measured by their head, since the bytes may hold a "$".
    static const QRegularExpression recordHead("^(GSM_SET_SMS,\\d+,|GSM_SET_CPOINT\\d+,|WKEY=(\\d+):)");
    // Latin-1 turns each byte into one character, so the captured lengths are byte counts.
    const QRegularExpressionMatch head = recordHead.match(QLatin1String(pending_));
    if (head.hasMatch()) {
        int raw;
        int tail = 1; // "$"
        if (head.captured(1).startsWith("GSM_SET_SMS"))
            raw = 21;
        else if (head.captured(1).startsWith("GSM_SET_CPOINT"))
            raw = 20;
        else {
            const int type = head.captured(2).toInt();
            raw = type == 0 ? 0 : type == 1 ? 5 : 13;
            tail = 2; // ";$"
        }
        // "GSM_SET_SMS,2," has 14 bytes, so the request takes 14 + 21 + 1 = 36; "WKEY=1:" takes 7
        // + 5 + 2 = 14.
        const int total = static_cast<int>(head.capturedLength(1)) + raw + tail;
        return pending_.size() >= total ? total : 0;
    }
    // A record head that is only partly in has no "$" yet, so it waits here as well.
    const int end = pending_.indexOf('$');
    return end < 0 ? 0 : end + 1;
}

// One call may bring several requests or a piece of one. Replies are joined in request order, and
// an unfinished rest stays in pending_ for the next call.
QByteArray VirtualUnit::receive(const QByteArray &bytes) {
    pending_ += bytes;
    QByteArray replies;
    while (!pending_.isEmpty()) {
        const int length = completeRequestLength();
        if (length == 0)
            break;
        const QByteArray request = pending_.left(length);
        pending_.remove(0, length);
        requests_.append(request);
        replies += answer(request);
    }
    return replies;
}

QByteArray VirtualUnit::answer(const QByteArray &request) {
    const bool frame = request.startsWith("HDRV");
    const int code = frame && request.size() >= 14 ? readU16(request, 12) : -1;
    Rule *rule = takeRule(request, frame, code);
    // These faults return before the request is carried out, so the settings do not change.
    if (rule && !rule->reply && (rule->fault == Fault::NoReply || rule->fault == Fault::Unplugged)) {
        if (rule->fault == Fault::Unplugged && onUnplug)
            onUnplug();
        return {};
    }
    if (rule && rule->reply)
        return *rule->reply;
    // With a rate of 5, "FL_SET_RATE,9$" still answers 9, but the next "FL_GET_RATE$" answers 5.
    if (rule && rule->fault == Fault::Ignored) {
        // The same answer as ever, from a memory that forgets what the request changed.
        const UnitSettings kept = settings;
        const QByteArray reply = frame ? answerFrame(request, nullptr) : answerText(request);
        settings = kept;
        return reply;
    }
    if (frame)
        return answerFrame(request, rule);
    // The request takes effect before its reply is damaged, so a set command changes the settings
    // even if the host sees a bad answer.
    const QByteArray reply = answerText(request);
    return rule ? withFault(reply, rule->fault) : reply;
}

// Checks run in the order checksum, sizes, code, and the first failure decides the error index.
// Codes 0 to 3 read a record; 128 to 131 write record code - 128 and are answered by a bare
// header.
QByteArray VirtualUnit::answerFrame(const QByteArray &request, Rule *rule) {
    const int total = readU16(request, 8);
    const int headerSize = readU16(request, 10);
    const int code = readU16(request, 12);

    int recordIndex = -1;
    QByteArray payload;
    QByteArray reply;
    if (checksum(request) != 0xFFFF) {
        reply = errorFrame(4);
    } else if (headerSize != HeaderSize || total != request.size()) {
        // completeRequestLength cut the request by its own length field, so the two differ only
        // when that field was below 16.
        reply = errorFrame(2);
    } else if (code >= 0 && code <= 3) {
        recordIndex = code;
        if (total != HeaderSize)
            reply = errorFrame(1);
        else
            payload = record(code);
    } else if (code >= 128 && code <= 131) {
        recordIndex = code - 128;
        // A payload of the wrong size is refused before setRecord, so the record keeps its old
        // contents.
        if (total - HeaderSize != ParameterRecordSizes[static_cast<std::size_t>(recordIndex)])
            reply = errorFrame(1);
        else
            setRecord(recordIndex, request.mid(HeaderSize));
    } else {
        reply = errorFrame(2);
        unexpected_.append(request);
    }
    // It takes precedence over a rule's fault, though the rule's use is already spent.
    if (!reply.isEmpty())
        return reply; // the unit's own error reply

    if (!rule)
        return buildFrame(code, payload);
    switch (rule->fault) {
    case Fault::ErrorReply:
        return errorFrame(rule->errorIndex);
    case Fault::BadChecksum: {
        QByteArray bad = buildFrame(code, payload);
        // One bit flips after the checksum was computed: in the first payload byte or, without a
        // payload, in the checksum itself.
        bad[bad.size() > HeaderSize ? HeaderSize : 14] ^= 0x01;
        return bad;
    }
    case Fault::WrongLength:
        return buildFrame(code, payload, HeaderSize, 1);
    case Fault::UnderstatedLength:
        // The frame claims 16 bytes however long the payload behind the header is.
        return buildFrame(code, payload, HeaderSize, -static_cast<int>(payload.size()));
    case Fault::WrongHeaderSize:
        return buildFrame(code, payload, 12);
    case Fault::WrongCode:
        return buildFrame(code + 1, payload);
    default:
        return withFault(buildFrame(code, payload), rule->fault);
    }
}

// Tries whole commands and network keys first, then splits the rest into name, number and
// arguments. A command with a bad index or size falls through to the end and is recorded as
// unexpected.
QByteArray VirtualUnit::answerText(const QByteArray &request) {
    UnitSettings &s = settings;
    // "GSM_GET_CPOINT2$" splits into the name "GSM_GET_CPOINT" and the number 2. The dot must
    // match line breaks too, since arguments may be raw bytes.
    static const QRegularExpression named("^([A-Z_]+[A-Z0-9_]*?)(\\d*)(?:,(.*))?\\$$",
                                          QRegularExpression::DotMatchesEverythingOption);

    if (request == "FL_READ_VERSION$")
        return "WIFI-" + firmwareVersion;

    // Network module: "Gkey$" asks, "key=value;$" sets and is echoed without its "$".
    if (request.startsWith('G') && request.endsWith('$')) {
        // "GDHCP$" gives "DHCP". Commands such as "GSM_GET_SMS,1$" pass through here too and go on
        // when the rest is not a stored key.
        const QByteArray key = request.mid(1, request.size() - 2);
        if (s.network.contains(key) && key != "DEVMAC")
            return key + '=' + s.network.value(key) + ';';
    }
    const int equals = request.indexOf('=');
    if (equals > 0 && request.endsWith(";$") &&
        NetworkKeys.contains(QString::fromLatin1(request.left(equals)))) {
        // The 3 stands for "=", ";" and "$": in "SERPORT=80;$", 12 - 7 - 3 leaves the two bytes
        // "80".
        s.network[request.left(equals)] = request.mid(equals + 1, request.size() - equals - 3);
        return request.left(request.size() - 1);
    }

    if (request == "FL_GET_RATE$")
        return littleEndian(s.rate, 4);
    if (request == "GSM_GET_PERIODSEND$")
        return littleEndian(s.periodSend, 4);
    if (request == "FL_GET_ADD_R$")
        return littleEndian(s.analogPeriod, 2);
    if (request == "FL_GET_COUNT_R$")
        return littleEndian(s.counterPeriods, 4);
    if (request == "GSM_GET_PASSWORD$")
        return s.password;
    if (request == "FL_GET_NDIST$")
        return "NDIST=" + QByteArray::number(s.ndist);
    if (request == "FL_GET_MODE$")
        return "MODE=" + QByteArray::number(s.mode);
    if (request == "FL_GET_WIDE$")
        return "RWIDE=" + QByteArray::number(s.wide);
    if (request == "DEBUG_GET_PTR$") {
        // A preset debugPointer wins. Otherwise an empty log gives 0x40000000 and one of 5 bytes
        // gives 0x40001005.
        const std::uint32_t pointer = debugPointer.value_or(
            debugLog.isEmpty() ? 0x40000000u : 0x40001000u + static_cast<std::uint32_t>(debugLog.size()));
        return littleEndian(pointer, 4);
    }
    if (request == "DEBUG_LOG_SIZE$")
        return littleEndian(reportedLogSize.value_or(static_cast<std::uint32_t>(debugLog.size())), 4);
    if (request == "DEBUG_CLEAR_LOG$") {
        debugLog.clear();
        // Dropping the preset values makes later size and pointer answers follow the emptied log.
        reportedLogSize.reset();
        debugPointer.reset();
        return "CLEARED\r\n";
    }

    const QRegularExpressionMatch match = named.match(QLatin1String(request));
    if (match.hasMatch()) {
        const QString name = match.captured(1);
        const int number = match.captured(2).isEmpty() ? 0 : match.captured(2).toInt();
        // Cut from the request itself, so raw bytes are stored as they came.
        const QByteArray args = request.mid(match.capturedStart(3), match.capturedLength(3));
        // The start is -1 without a comma, which tells a missing argument from an empty one.
        const bool hasArgs = match.capturedStart(3) >= 0;

        if (name == "GSM_GET_SMS" && hasArgs) {
            const int index = args.toInt();
            if (index >= 1 && index <= 4) {
                const QByteArray &input = s.inputs[static_cast<std::size_t>(index - 1)];
                return input.isEmpty() ? QByteArray("EMPTY") : input;
            }
        }
        if (name == "GSM_SET_SMS" && hasArgs) {
            // "n," then 21 raw bytes: the 5-byte record and 16 filler bytes.
            const int comma = args.indexOf(',');
            // Only the first comma separates, since the raw bytes may contain more.
            const int index = args.left(comma).toInt();
            const QByteArray raw = args.mid(comma + 1);
            if (comma > 0 && index >= 1 && index <= 4 && raw.size() == 21) {
                s.inputs[static_cast<std::size_t>(index - 1)] = raw.left(5);
                s.inputTails[static_cast<std::size_t>(index - 1)] = raw.mid(5);
                return "SET_OK";
            }
        }
        if (name == "GSM_GET_CPOINT" && !hasArgs && number >= 1 && number <= 3) {
            const QByteArray &point = s.points[static_cast<std::size_t>(number - 1)];
            // A point record is always 20 bytes; an unset one starts with "EMPTY".
            return point.isEmpty() ? QByteArray("EMPTY").leftJustified(20, ' ') : point;
        }
        if (name == "GSM_SET_CPOINT" && number >= 1 && number <= 3 && args.size() == 20) {
            s.points[static_cast<std::size_t>(number - 1)] = args;
            return "SET_OK";
        }
        if (name == "GSM_SET_SERNUM" && hasArgs) {
            s.serialNumber = args;
            return "SET_OK";
        }
        if (name == "GSM_SET_PASSWORD" && hasArgs) {
            s.password = args;
            return "SET_OK";
        }
        if (name == "FL_SET_RATE" && hasArgs) {
            s.rate = args.split(',').value(0).toUInt();
            return littleEndian(s.rate, 4);
        }
        if (name == "GSM_SET_PERIODSEND" && hasArgs) {
            s.periodSend = static_cast<std::uint32_t>(args.toLongLong());
            return littleEndian(s.periodSend, 4);
        }
        if (name == "FL_SET_ADD_R" && hasArgs) {
            // Keeps the low 16 bits, and the reply shows the stored value: 70000 is answered as
            // 4464.
            s.analogPeriod = static_cast<std::uint16_t>(args.toUInt());
            return littleEndian(s.analogPeriod, 2);
        }
        if (name == "FL_SET_COUNT_R" && hasArgs) {
            s.counterPeriods = static_cast<std::uint32_t>(args.toLongLong());
            return littleEndian(s.counterPeriods, 4);
        }
        if (name == "FL_CHANGE_WIDE" && hasArgs) {
            s.wide = args.toInt();
            return "RWIDE=" + QByteArray::number(s.wide);
        }
        if (name == "FL_SET_MODE" && hasArgs) {
            s.mode = args.toInt();
            return "MODE=" + QByteArray::number(s.mode);
        }
        if (name == "FL_CHANGE_NDIST" && hasArgs) {
            s.ndist = args.toInt();
            return "NDIST=" + QByteArray::number(s.ndist);
        }
        if (name == "DEBUG_READ_LOG" && hasArgs) {
            const QList<QByteArray> parts = args.split(',');
            const int offset = parts.value(0).toInt();
            const int length = parts.value(1).toInt();
            if (parts.size() == 2 && offset >= 0 && length >= 0) {
                // Beyond the log the unit reads erased memory.
                QByteArray chunk = debugLog.mid(offset, length);
                // The reply has the length asked for: with a 10-byte log, offset 8 and length 4
                // give two log bytes and two of 0xFF.
                chunk.append(QByteArray(length - chunk.size(), '\xFF'));
                return chunk;
            }
        }
    }

    // A command this unit does not know goes unanswered, as on the real unit.
    unexpected_.append(request);
    return {};
}
