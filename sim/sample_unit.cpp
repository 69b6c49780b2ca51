#include "sim/sample_unit.h"

#include "sim/virtual_d2xx.h"
#include "sim/virtual_unit.h"

#include <cstdint>

namespace {

void put32(QByteArray &bytes, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

QByteArray le32(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    put32(bytes, 0, value);
    return bytes;
}

// Degrees * 10 000 000 + minutes * 100 000 + the fraction; north and east leave bit 31 clear.
std::uint32_t coordinate(int degrees, int minutes, int fraction) {
    return static_cast<std::uint32_t>(degrees) * 10000000u + static_cast<std::uint32_t>(minutes) * 100000u +
           static_cast<std::uint32_t>(fraction);
}

// A point record as both protocols carry it: flags (a cleared bit 1 sends on entry), latitude,
// longitude, radius and the on-time in seconds (60 when the point sends nothing).
QByteArray pointRecord(const SampleUnit::Point &p) {
    QByteArray bytes = le32(p.sendsOnEntry ? 0xFFFFFFFDu : 0xFFFFFFFFu);
    bytes += le32(coordinate(p.latDegrees, p.latMinutes, p.latFraction));
    bytes += le32(coordinate(p.lonDegrees, p.lonMinutes, p.lonFraction));
    bytes += le32(static_cast<std::uint32_t>(p.radius));
    bytes += le32(p.sendsOnEntry ? static_cast<std::uint32_t>(p.onMinutes) * 60u : 60u);
    return bytes;
}

constexpr std::uint16_t RecordPeriod = 30;    // seconds
constexpr std::uint32_t SendPeriod = 60;      // seconds
constexpr std::uint16_t AnalogPeriod = 60;    // seconds
constexpr std::uint16_t CounterPeriod = 3600; // inputs 1 and 2
constexpr std::uint16_t CounterPeriod34 = 1800;
constexpr std::uint32_t Threshold1 = 512, Averaging1 = 1;
constexpr std::uint32_t Threshold2 = 300, Averaging2 = 5;

} // namespace

void LoadSampleConfiguration(VirtualUnit &unit) {
    using namespace SampleUnit;
    UnitSettings &s = unit.settings;
    const std::uint32_t analog1 = Threshold1 | Averaging1 << 10;
    const std::uint32_t analog2 = Threshold2 | Averaging2 << 10;

    // One memory: the framed records are built from it (sim/unit_records.cpp). Sending
    // periodically: send times 00:00 UTC, on-times one minute, as UnitSettings starts.
    s.rate = RecordPeriod;
    s.periodSend = SendPeriod;
    s.analogPeriod = AnalogPeriod;
    s.counterPeriods = CounterPeriod | static_cast<std::uint32_t>(CounterPeriod34) << 16;
    s.password = Password;
    s.ndist = 1; // recording by time
    s.mode = 1;  // no static navigation
    s.wide = 1;  // no wide recording
    // Input flags, mostly a cleared bit for "on": 0x01 / 0x02 the trigger state's index, 0x04 sends
    // on change, 0x08 records the analog input, 0x10 the first analog method, 0x20 counts, 0x40 the
    // input's third mode, 0x80 always cleared.
    // Input 1: sends on change, records its analog input. Input 2: counts. Inputs 3 and 4 are plain
    // inputs, 4 sending on change; as the text write sends them, they carry input 2's analog word.
    s.inputs[0] = QByteArray(1, '\x63') + le32(analog1);
    s.inputs[1] = QByteArray(1, '\x4E') + le32(analog2);
    s.inputs[2] = QByteArray(1, '\x7F') + le32(analog2);
    s.inputs[3] = QByteArray(1, '\x7B') + le32(analog2);
    for (auto &tail : s.inputTails)
        tail = QByteArray(16, '\0');
    for (int n = 0; n < 3; ++n)
        s.points[static_cast<std::size_t>(n)] = pointRecord(Points[n]);
    s.network = {
        {"DHCP", "0"},
        {"AUTH", "0"},
        {"SERIP", ServerAddress},
        {"SERPORT", ServerPort},
        {"DEVIP", DeviceAddress},
        {"NETMASK", Netmask},
        {"DEFGW", Gateway},
        {"WKEY", QByteArray("2:") + NetworkKey},
        {"WFPOINT", NetworkName},
    };
}

int PlugNextSampleUnit(VirtualD2xx &driver, int device) {
    VirtualUnit &unit = driver.unit(device);
    driver.setPlugged(device, false);
    // The numbers stay in the units' range: after 99999 the line starts again at 1.
    bool ok = false;
    const int last = driver.serial(device).toInt(&ok);
    const int next = ok && last >= 1 && last < 99999 ? last + 1 : 1;
    driver.setSerial(device, QByteArray::number(next));
    unit.settings = UnitSettings{};
    unit.clearFaults();
    LoadSampleConfiguration(unit);
    driver.setPlugged(device, true);
    return next;
}
