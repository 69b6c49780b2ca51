// Writes the seed corpora: for the protocol targets the replies of the virtual unit to real
// operations, recorded at the bridge and encoded as the targets' scripts; for the file targets
// files the program writes and files edited by hand. Usage: lumivane_fuzz_seeds OUTPUT_FOLDER
// (one folder per target inside it). scripts/fuzz seeds refreshes fuzz/corpus with it.
#include "config/read_settings.h"
#include "config/service_commands.h"
#include "config/write_settings.h"
#include "fuzz/targets/harness.h"
#include "registry/device_database.h"
#include "registry/device_register.h"
#include "settings/program_settings.h"
#include "sim/sample_unit.h"
#include "sim/virtual_d2xx.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>

namespace {

// Passes every call to the virtual bridge and keeps what the unit answered to each request, cut
// the way ScriptedBridge hands replies out: a reply starts with the first read after a write.
class RecordingBridge final : public D2xx {
public:
    explicit RecordingBridge(VirtualD2xx &inner) : inner_(inner) {}

    // The replies encoded as a script.
    QByteArray script() const { return script_ + current(); }

    // The calls that move no reply bytes go straight through; only purge, write and read below
    // touch the recording.
    FT_STATUS FT_ListDevices(void *a, void *b, FT_DWORD f) override { return inner_.FT_ListDevices(a, b, f); }
    FT_STATUS FT_Open(int i, FT_HANDLE *h) override { return inner_.FT_Open(i, h); }
    FT_STATUS FT_OpenEx(void *a, FT_DWORD f, FT_HANDLE *h) override { return inner_.FT_OpenEx(a, f, h); }
    FT_STATUS FT_SetDivisor(FT_HANDLE h, std::uint16_t d) override { return inner_.FT_SetDivisor(h, d); }
    FT_STATUS FT_SetTimeouts(FT_HANDLE h, FT_DWORD r, FT_DWORD w) override {
        return inner_.FT_SetTimeouts(h, r, w);
    }
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, std::uint8_t w, std::uint8_t s,
                                        std::uint8_t p) override {
        return inner_.FT_SetDataCharacteristics(h, w, s, p);
    }
    FT_STATUS FT_SetFlowControl(FT_HANDLE h, std::uint16_t f, std::uint8_t on, std::uint8_t off) override {
        return inner_.FT_SetFlowControl(h, f, on, off);
    }
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, std::uint8_t l) override {
        return inner_.FT_SetLatencyTimer(h, l);
    }
    // Bytes dropped by a transmit purge no longer count as a request, so the next read does not
    // start a new reply for them. ScriptedBridge clears its request on the same mask, which keeps
    // recording and replay in step.
    FT_STATUS FT_Purge(FT_HANDLE h, FT_DWORD m) override {
        if (m & FT_PURGE_TX)
            request_.clear();
        return inner_.FT_Purge(h, m);
    }
    // A request may arrive in several writes; they gather here until a read closes it, because the
    // start of the whole request decides how its reply is encoded.
    FT_STATUS FT_Write(FT_HANDLE h, const void *b, FT_DWORD n, FT_DWORD *w) override {
        request_.append(static_cast<const char *>(b), static_cast<qsizetype>(n));
        return inner_.FT_Write(h, b, n, w);
    }
    // The first read after a write ends the previous reply and opens a new one; further reads
    // extend it. A write followed by reads that return 4 and 2 bytes thus gives one piece of 6
    // bytes.
    FT_STATUS FT_Read(FT_HANDLE h, void *b, FT_DWORD n, FT_DWORD *r) override {
        if (!request_.isEmpty()) {
            // The previous reply must be encoded before the next lines change frame_ and reply_,
            // which current() uses. On the first read open_ is still false and nothing is added.
            script_ += current();
            frame_ = request_.startsWith("HDRV");
            reply_.clear();
            open_ = true;
            request_.clear();
        }
        // Counted in a local variable, so that the reply is recorded even when the caller passes
        // no counter. A request that gets no bytes still leaves an empty piece, which keeps later
        // replies lined up with their requests.
        FT_DWORD received = 0;
        const FT_STATUS status = inner_.FT_Read(h, b, n, &received);
        reply_.append(static_cast<const char *>(b), static_cast<qsizetype>(received));
        if (r)
            *r = received;
        return status;
    }
    FT_STATUS FT_ResetDevice(FT_HANDLE h) override { return inner_.FT_ResetDevice(h); }
    FT_STATUS FT_Close(FT_HANDLE h) override { return inner_.FT_Close(h); }

private:
    // Encodes the reply still being gathered, so script() can be taken at any moment without
    // closing it. A 3-byte reply to a text request becomes 03 and its bytes; to an HDRV request it
    // becomes 01 03 and its bytes, where the odd mode byte makes ScriptedBridge hand the piece out
    // raw.
    QByteArray current() const {
        if (!open_)
            return {};
        return frame_ ? ScriptedBridge::rawFrameReply(reply_) : ScriptedBridge::rawPiece(reply_);
    }

    VirtualD2xx &inner_;
    QByteArray request_;
    QByteArray reply_;
    bool frame_ = false;
    bool open_ = false;
    QByteArray script_;
};

// A virtual unit behind a recording bridge, and what an operation works with around it.
struct RecordedSession {
    explicit RecordedSession(const QByteArray &firmware) : unit(driver.addDevice("Quorvatex", "12345")) {
        unit.firmwareVersion = firmware;
        // "1.02" gives 1 and 2, "0.99" gives 0 and 99. A missing part counts as 0.
        const QList<QByteArray> parts = firmware.split('.');
        record.setFirmwareVersion(parts.value(0).toInt(), parts.value(1).toInt());
    }
    // The order of these members matters: they are constructed from top to bottom, and the driver
    // needs the clock, the unit the driver, the bridge the driver, and the link and session what
    // stands above them.
    VirtualClock clock;
    VirtualD2xx driver{clock};
    VirtualUnit &unit;
    RecordingBridge bridge{driver};
    DeviceLink link{bridge, clock};
    ConfigRecord record;
    CommandInfo status;
    QuietPrompts prompts;
    Session session{record, link, status, prompts};
};

// Set by main() before the first seed is written; seed() builds its paths from it.
QString outputFolder;
int written = 0;

// Replaces a file of the same name and ends the whole program with code 1 at the first failure. A
// folder that could not be made shows up here as a file that does not open.
void seed(const char *target, const char *name, const QByteArray &bytes) {
    QDir().mkpath(outputFolder + "/" + target);
    QFile file(outputFolder + "/" + target + "/" + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
        std::exit(1);
    }
    ++written;
}

// Puts the flags byte in front that the protocol targets take off again as data[0]. Bit 0 is clear
// in the values passed here, so a replay that outlasts its script gets empty replies instead of an
// unplugged unit.
QByteArray flagged(std::uint8_t flags, const QByteArray &script) {
    return QByteArray(1, static_cast<char>(flags)) + script;
}

// FuzzWrite fills its record with the same values. Keep the two alike, so that the recorded
// replies belong to the requests the target sends.
void makeWritable(ConfigRecord &record) {
    record.setText(Field::edPassword, QStringLiteral("ABCD1234"));
    record.setText(Field::ip, QStringLiteral("10.0.0.1"));
    record.showUnitNumber(12345);
    record.ShowDeviceMac(12345);
}

void readSeeds() {
    for (const char *firmware : {"1.01", "0.99"}) {
        RecordedSession sample(firmware);
        LoadSampleConfiguration(sample.unit);
        ReadSettings(sample.session);
        seed("text_read", QByteArray("sample-") + firmware, flagged(0, sample.bridge.script()));
    }
    {
        // A unit fresh from the factory answers "EMPTY" to its inputs and points.
        RecordedSession fresh("1.01");
        ReadSettings(fresh.session);
        seed("text_read", "fresh-1.01", flagged(0, fresh.bridge.script()));
    }
    {
        RecordedSession framed("1.02");
        LoadSampleConfiguration(framed.unit);
        ReadSettings(framed.session);
        // The frame_read target answers the version query itself: its script starts behind it.
        QByteArray script = framed.bridge.script();
        ScriptReader reader(reinterpret_cast<const std::uint8_t *>(script.constData()),
                            static_cast<std::size_t>(script.size()));
        // piece() returns the content without its length byte, hence the 1 added: a 9-byte version
        // reply takes 10 bytes of script. This holds for replies under 254 bytes; longer ones
        // carry a 3-byte length.
        const int versionLength = static_cast<int>(reader.piece().size()) + 1;
        seed("frame_read", "sample-raw", flagged(0, script.mid(versionLength)));
        // The text_read target takes the version reply from its input, so here the script stays
        // whole and its version leads the replay to the frames.
        seed("text_read", "sample-1.02", flagged(0, script));

        // The same records as frames the bridge builds (mode 2: right size, true header).
        QByteArray built;
        for (int r = 0; r < 4; ++r)
            built += QByteArray(1, '\x02') + ScriptedBridge::rawPiece(framed.unit.record(r));
        seed("frame_read", "sample-built", flagged(0, built));
        // An error reply with index 4 to the first record.
        seed("frame_read", "error-reply", flagged(0, QByteArray("\x20\x00\x04\x00\x00\x00", 6)));
    }
}

void writeSeeds() {
    const struct {
        const char *firmware;
        std::uint8_t flags; // bits 1-2 choose the firmware in the write target
    } versions[] = {{"0.99", 0}, {"1.00", 2}, {"1.01", 4}, {"1.02", 6}};
    // The flags must pick the same firmware in FuzzWrite as the one recorded here: 6 shifted right
    // by 1 is 3, the entry for 1.02 in its version table.
    for (const auto &v : versions) {
        RecordedSession s(v.firmware);
        LoadSampleConfiguration(s.unit);
        s.unit.debugLog = "some log";
        makeWritable(s.record);
        // The callback reports no failure, so the write can be recorded without a database.
        WriteSettings(s.session, [] { return std::optional<QString>(); });
        seed("write", QByteArray("sample-") + v.firmware, flagged(v.flags, s.bridge.script()));
    }
}

void debugLogSeeds() {
    QByteArray log;
    // The letters repeat every 26 bytes and the last of the 600 is 'B', so a missing or shifted
    // chunk is easy to see.
    for (int i = 0; i < 600; ++i)
        log.append(static_cast<char>('A' + i % 26));
    const QString dump = FuzzFolder().filePath(QStringLiteral("seed.bin"));
    {
        RecordedSession s("1.01");
        s.unit.debugLog = log;
        // Answers the save dialog. Only the replies on the wire become the seed, so both read
        // sessions can share the one file.
        s.prompts.savePath = dump;
        ServiceCommands(s.session).ReadDebugLog(false);
        seed("debug_log", "read-600", flagged(0, s.bridge.script()));
    }
    {
        RecordedSession s("1.01");
        s.unit.debugLog = log;
        s.prompts.savePath = dump;
        ServiceCommands(s.session).ReadDebugLog(true);
        // Flag 2 makes the target call ReadDebugLog(true), as was done here; flag 4 below selects
        // the clearing.
        seed("debug_log", "read-full", flagged(2, s.bridge.script()));
    }
    {
        RecordedSession s("1.01");
        s.unit.debugLog = log;
        // The question is answered with Yes by default, and the target answers Yes too while flag
        // 8 is clear.
        ServiceCommands(s.session).ClearDebugLog();
        seed("debug_log", "clear", flagged(4, s.bridge.script()));
    }
}

// The database and settings targets take their whole input as the file, so these seeds carry no
// flags byte.
void fileSeeds() {
    DeviceRegister units;
    DeviceEntry a;
    a.Number = 42;
    // The semicolons inside the password are also what ends a value in the file, so this entry
    // exercises telling the two apart.
    a.PASSWORD = "ab;cd;ef";
    a.PERIODWR = 5;
    a.PERIODSEND = 120;
    a.IP = "10.0.0.1";
    a.PORT = "2224";
    a.PIN = "1111";
    a.TELNUM = "+79001234567";
    a.APNAPN = "internet";
    a.USSD = "*100#";
    units.PutEntry(a);
    DeviceEntry b;
    b.Number = 7;
    b.PASSWORD = "Zz_-0909";
    units.PutEntry(b);
    seed("database", "written", units.DatabaseBytes());
    // Mixes line ends, leading blanks, a missing tab and different field orders, has passwords
    // with separators and of ten characters, and ends without a line break.
    seed("database", "hand-edited",
         "Quorvatex database 2.0\n3 records\n  00003:PASSWORD=abc;\tIP=1.2.3.4;\tPERIODWR=60\r\n"
         "00004:\tUSSD=*1#;\tPASSWORD=;x;y;z;w;\r\n00005:\tPASSWORD=abcdefghij;\tPIN=12345;");
    seed("database", "empty", "Quorvatex database 1.3\r\n0 records\r\n");

    const QString ini = FuzzFolder().filePath(QStringLiteral("seed.ini"));
    // Starts from no file, so that the seed holds just what this save writes.
    QFile::remove(ini);
    ProgramSettings settings(ini, FuzzFolder().path());
    ConfigRecord record;
    CommandInfo status;
    QuietPrompts prompts;
    DeviceDatabase database(record, status, prompts);
    makeWritable(record);
    settings.SaveProgramSettings(record, database, prompts);
    QFile file(ini);
    file.open(QIODevice::ReadOnly);
    seed("settings", "saved", file.readAll());
    // Comment lines stand before the first section and after the last, and CounterTime holds no
    // number.
    seed("settings", "hand-edited",
         "; kept\r\n[SERVER]\r\nIP=1.2.3.4\r\nPort=80\r\n[DEVICE]\r\nMode=7\r\nCounterTime=x\r\n"
         "[POINTS]\r\nLatd1=91\r\n[MISC]\r\nUnRead=1\r\n; closing\r\n");
}

} // namespace

// Returns 2 for wrong usage and 0 when all seeds are written; a failed write leaves through seed()
// with 1.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    outputFolder = QString::fromLocal8Bit(argv[1]);
    readSeeds();
    writeSeeds();
    debugLogSeeds();
    fileSeeds();
    std::printf("%d seed files written to %s\n", written, argv[1]);
    return 0;
}
