#include "config/read_settings.h"
#include "config/service_commands.h"
#include "config/write_settings.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/harness.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Every operation closes the link on each way out and says how it ended.
void requireClosedAndTold(const ScriptedSession &s) {
    FuzzRequire(!s.bridge.isOpen(), "link left open");
    FuzzRequire(!s.link.isOpen(), "link object still open");
}

// A framed operation ends with a text, save one way: the unit's error reply with index 0, whose
// text in the unit's table is empty, fails it with an empty red status line.
void requireToldFailure(const ScriptedSession &s, bool succeeded, const char *promise) {
    FuzzRequire(!s.status.text().isEmpty() || (!succeeded && s.status.isRed()), promise);
}

} // namespace

int FuzzTextRead(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    ScriptedSession s(data + 1, size - 1, flags & 1);
    s.record.setFlag(Field::UnReadBox, (flags & 2) != 0);
    // A version reply of 1.02 or later takes the framed way.
    const bool read = ReadSettings(s.session) == ReadOutcome::Read;
    requireClosedAndTold(s);
    requireToldFailure(s, read, "read ended without a text");
    return 0;
}

int FuzzFrameRead(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    // The version reply is given, so that all of the input goes into the frames.
    QByteArray script = ScriptedBridge::rawPiece("WIFI-1.0" + QByteArray::number(2 + (flags >> 1) % 8));
    script.append(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    ScriptedSession s(reinterpret_cast<const std::uint8_t *>(script.constData()),
                      static_cast<std::size_t>(script.size()), flags & 1);
    const bool read = ReadSettings(s.session) == ReadOutcome::Read;
    requireClosedAndTold(s);
    requireToldFailure(s, read, "read ended without a text");
    // Success took one version query and four frames.
    FuzzRequire(!read || s.bridge.requestCount() >= 5, "read succeeded without its records");
    return 0;
}

int FuzzWrite(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    ScriptedSession s(data + 1, size - 1, flags & 1);
    // The firmware decides the way of writing: 0.99 text without the debug log, 1.00 and 1.01
    // text, 1.02 framed.
    static constexpr int kVersions[][2] = {{0, 99}, {1, 0}, {1, 1}, {1, 2}};
    const auto &version = kVersions[(flags >> 1) & 3];
    s.record.setFirmwareVersion(version[0], version[1]);
    s.record.setText(Field::edPassword, QStringLiteral("ABCD1234"));
    s.record.setText(Field::ip, QStringLiteral("10.0.0.1"));
    s.record.showUnitNumber(12345);
    s.record.ShowDeviceMac(12345);

    int recorded = 0;
    const bool written = WriteSettings(s.session, [&recorded]() -> std::optional<QString> {
                             ++recorded;
                             return std::nullopt;
                         }).written();
    requireClosedAndTold(s);
    requireToldFailure(s, written, "write ended without a text");
    // A write that went through records the unit once. One that failed records it only when the
    // unit took its new password and just the last text step (the write method) failed after it.
    FuzzRequire(recorded == (written ? 1 : 0) ||
                    (recorded == 1 && s.bridge.lastRequest().startsWith("FL_CHANGE_NDIST")),
                "database entry does not match the write's outcome");
    return 0;
}

int FuzzDebugLog(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    ScriptedSession s(data + 1, size - 1, flags & 1);
    const QString path = FuzzFolder().filePath(QStringLiteral("debug.bin"));
    QFile::remove(path);
    s.prompts.savePath = path;
    ServiceCommands commands(s.session);
    if (flags & 4) {
        s.prompts.confirm = (flags & 8) ? Prompts::Answer::No : Prompts::Answer::Yes;
        commands.ClearDebugLog();
    } else {
        commands.ReadDebugLog((flags & 2) != 0);
        const qint64 written = QFileInfo(path).size();
        FuzzRequire(written <= ServiceCommands::MaxLogSize, "more log bytes than asked for");
    }
    requireClosedAndTold(s);
    FuzzRequire(s.prompts.messages >= 1, "no message told the outcome");
    return 0;
}
