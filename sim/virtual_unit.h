#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// What a test can make the unit do wrong, per command. Text replies and frames alike:
//   NoReply      the command is lost: no effect, nothing comes back
//   ShortReply   the reply without its last byte
//   ExtraBytes   the reply followed by two more bytes
//   WrongEcho    a reply of the right size whose first byte differs (an echo or "SET_OK" that is wrong)
//   Empty        "EMPTY", padded with spaces to the reply's size
//   AllOnes      the reply's size in 0xFF bytes
//   Unplugged    the command is lost and the unit drops off the bus
//   Ignored      a set command or a record write is answered as if taken, but the unit keeps what
//                it held (a unit that silently ignores a setting)
// Frames only (the reply frame is otherwise correct, checksum recomputed unless said):
//   ErrorReply   a 20-byte error reply (code 192) with the rule's error index
//   BadChecksum  one payload bit (or, without payload, one checksum bit) flipped
//   WrongLength  total-length field one too large
//   UnderstatedLength total-length field 16, as if the frame were its header alone
//   WrongHeaderSize header-size field 12
//   WrongCode    code field one higher than the request's
//   Truncated    only the first half of the reply frame
enum class Fault {
    NoReply,
    ShortReply,
    ExtraBytes,
    WrongEcho,
    Empty,
    AllOnes,
    Unplugged,
    ErrorReply,
    BadChecksum,
    WrongLength,
    UnderstatedLength,
    WrongHeaderSize,
    WrongCode,
    Truncated,
    Ignored,
};

// The unit's one configuration memory. The text commands read and change it directly; the four
// records of the framed exchange are built from it and stored into it (VirtualUnit::record), so
// whichever protocol wrote a setting, either reads it back. Tests set and inspect it directly; a
// set command followed by its query returns what was set.
struct UnitSettings {
    std::uint32_t rate = 30;              // FL_GET_RATE / FL_SET_RATE
    std::uint32_t periodSend = 60;        // GSM_GET_PERIODSEND / GSM_SET_PERIODSEND
    std::uint16_t analogPeriod = 10;      // FL_GET_ADD_R / FL_SET_ADD_R
    std::uint32_t counterPeriods = 3600;  // FL_GET_COUNT_R / FL_SET_COUNT_R (inputs 3, 4 in the high half)
    QByteArray password = "ABCD1234";     // GSM_GET_PASSWORD: 8 bytes as stored ("EMPTY..." when unset)
    int ndist = 1;                        // FL_GET_NDIST "NDIST=%d" / FL_CHANGE_NDIST
    int mode = 1;                         // FL_GET_MODE "MODE=%d" / FL_SET_MODE
    int wide = 1;                         // FL_GET_WIDE "RWIDE=%d" / FL_CHANGE_WIDE
    std::array<QByteArray, 4> inputs;     // GSM_GET_SMS,n: 5 bytes each; empty answers "EMPTY"
    std::array<QByteArray, 4> inputTails; // the 16 bytes sent behind each input record
    std::array<QByteArray, 3> points;     // GSM_GET_CPOINTn: 20 bytes each; empty answers "EMPTY"
    QByteArray serialNumber;              // last GSM_SET_SERNUM argument
    // Network module: key -> value as it travels between "=" and ";" ("DHCP" -> "1",
    // "WKEY" -> "1:" followed by the key bytes, "DEVMAC" -> "00 50 25 01 0a ff").
    QMap<QByteArray, QByteArray> network = {
        {"DHCP", "1"},
        {"AUTH", "0"},
        {"SERIP", "192.168.0.10"},
        {"SERPORT", "2224"},
        {"DEVIP", "192.168.0.50"},
        {"NETMASK", "255.255.255.0"},
        {"DEFGW", "192.168.0.1"},
        {"WKEY", "0:"},
        {"WFPOINT", "fleet"},
    };
    // What only the framed records carry (record 1): the network type, the sending method, the
    // three send times in UTC (hour * 256 + minute) and their on-times in seconds.
    std::uint8_t networkType = 0;
    std::uint8_t sendMethod = 0;
    std::array<std::uint16_t, 3> sendTimes{};
    std::array<std::uint32_t, 3> onTimes{60, 60, 60};
};

// The records of the framed exchange: read codes 0-3, write codes 128-131.
constexpr std::array<int, 4> ParameterRecordSizes = {28, 124, 20, 60};

// The mapping between the unit's memory and the framed records (sim/unit_records.cpp). A record
// that is not the size of its index is not stored.
QByteArray BuildParameterRecord(const UnitSettings &settings, int index);
void StoreParameterRecord(UnitSettings &settings, int index, const QByteArray &bytes);

// One unit as it answers over its serial line: text commands and frames. It knows nothing of USB;
// VirtualD2xx carries its bytes.
class VirtualUnit {
public:
    VirtualUnit();

    // The version reply is "WIFI-" followed by this text ("1.02").
    QByteArray firmwareVersion = "1.01";
    UnitSettings settings;
    // Parameter record 0..3 as the framed read returns it, built from the settings; and a record
    // as the framed write stores it into them. Reserved bytes are not kept.
    QByteArray record(int index) const { return BuildParameterRecord(settings, index); }
    void setRecord(int index, const QByteArray &bytes) { StoreParameterRecord(settings, index, bytes); }
    // The debug log. DEBUG_LOG_SIZE answers reportedLogSize when set, else the log's size;
    // DEBUG_GET_PTR answers debugPointer when set, else 0x40000000 for an empty log and
    // 0x40001000 + size otherwise (a pointer outside the first 4 KiB means the log holds data).
    QByteArray debugLog;
    std::optional<std::uint32_t> reportedLogSize;
    std::optional<std::uint32_t> debugPointer;

    // A fault for the requests `command` names: the exact request text ("GSM_GET_SMS,1$"), or a
    // leading part of it up to a ",", "=", ":", "$" or a number ("GSM_GET_SMS", "GSM_SET_SMS,2",
    // "DHCP", "GSM_GET_CPOINT"), or
    // "*" for every text command. times < 0: every time; otherwise that many times.
    void setFault(const QByteArray &command, Fault fault, int times = -1);
    // Answers `command` with exactly these bytes instead (no effect on the settings).
    void setReply(const QByteArray &command, const QByteArray &reply, int times = -1);
    // A fault for frames with this request code (-1: every frame).
    void setFrameFault(int code, Fault fault, int times = -1, std::uint32_t errorIndex = 0);
    void clearFaults() { rules_.clear(); }

    // Everything the unit was sent, one entry per complete request (bytes exactly as sent).
    const QList<QByteArray> &requests() const { return requests_; }
    // Only the text commands, in order.
    QList<QByteArray> textRequests() const;
    // Requests the unit did not recognise; a test expects none.
    const QList<QByteArray> &unexpected() const { return unexpected_; }
    int countOf(const QByteArray &request) const { return static_cast<int>(requests_.count(request)); }
    void clearLog() {
        requests_.clear();
        unexpected_.clear();
    }

    // Called by the bridge with bytes from the host; returns the replies to every request they
    // completed. Partial requests wait for more bytes.
    QByteArray receive(const QByteArray &bytes);
    // The host purged: a half-received request is dropped.
    void discardPending() { pending_.clear(); }

    // Set by the bridge: the unit dropped off the bus (Fault::Unplugged).
    std::function<void()> onUnplug;

    static std::uint16_t checksum(const QByteArray &bytes);

private:
    struct Rule {
        QByteArray command; // text commands
        int frameCode = -2; // frames: -1 any, else the code; -2 for a text rule
        Fault fault = Fault::NoReply;
        std::optional<QByteArray> reply;
        std::uint32_t errorIndex = 0;
        int remaining = -1;
    };

    int completeRequestLength() const;
    QByteArray answer(const QByteArray &request);
    QByteArray answerText(const QByteArray &request);
    QByteArray answerFrame(const QByteArray &request, Rule *rule);
    Rule *takeRule(const QByteArray &request, bool frame, int code);

    QByteArray pending_;
    QList<QByteArray> requests_;
    QList<QByteArray> unexpected_;
    QList<Rule> rules_;
};
