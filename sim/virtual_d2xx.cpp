#include "sim/virtual_d2xx.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

VirtualD2xx::~VirtualD2xx() = default;

// Each Device is allocated on its own, so the returned reference, the pointer held by the lambda
// and the handles given out stay valid when devices_ grows.
VirtualUnit &VirtualD2xx::addDevice(const QByteArray &description, const QByteArray &serial) {
    auto device = std::make_unique<Device>();
    device->description = description;
    device->serial = serial;
    Device *raw = device.get();
    // Runs when the unit drops off by itself. `open` stays set, so the host's handle is still
    // known and its calls get FT_IO_ERROR until it is closed.
    device->unit.onUnplug = [this, raw] {
        raw->plugged = false;
        raw->toHost.clear();
        raw->dropWire();
        if (onDeviceChange)
            onDeviceChange();
    };
    devices_.push_back(std::move(device));
    return raw->unit;
}

void VirtualD2xx::setDescription(int device, const QByteArray &description) {
    devices_.at(static_cast<std::size_t>(device))->description = description;
}

void VirtualD2xx::setSerial(int device, const QByteArray &serial) {
    devices_.at(static_cast<std::size_t>(device))->serial = serial;
}

// `device` counts all devices in the order they were added, plugged or not, and at() throws for an
// index out of range. The callback comes last, so a listener that lists devices already sees the
// new state.
void VirtualD2xx::setPlugged(int device, bool plugged) {
    Device &d = *devices_.at(static_cast<std::size_t>(device));
    d.plugged = plugged;
    if (!plugged) {
        d.toHost.clear();
        d.dropWire();
        d.unit.discardPending();
    }
    if (onDeviceChange)
        onDeviceChange();
}

// With times = 2 the next two matching calls fail and the third goes through; a negative number
// fails every one.
void VirtualD2xx::failCall(const QByteArray &call, FT_STATUS status, int times) {
    failures_.append({call, status, times});
}

// The first rule for the call with uses left answers. Used-up rules stay in the list and are
// skipped, so two rules for one call, each with times = 1, fail two calls in the order they were
// added.
FT_STATUS VirtualD2xx::injected(const QByteArray &call) {
    for (FailRule &rule : failures_) {
        if (rule.call != call || rule.remaining == 0)
            continue;
        if (rule.remaining > 0)
            --rule.remaining;
        return rule.status;
    }
    return FT_OK;
}

// The index counts plugged devices only, as the host sees them: with the second of three
// unplugged, index 1 is the third.
VirtualD2xx::Device *VirtualD2xx::plugged(int index) {
    int seen = 0;
    for (auto &device : devices_) {
        if (!device->plugged)
            continue;
        if (seen++ == index)
            return device.get();
    }
    return nullptr;
}

// The handle is only compared with the devices' addresses, never followed, so an unknown one is
// harmless to look up. An unknown or closed handle gives FT_INVALID_HANDLE, an open one whose
// device is unplugged FT_IO_ERROR. `status` is set on each path, which is why callers leave it
// uninitialised.
VirtualD2xx::Device *VirtualD2xx::device(FT_HANDLE handle, FT_STATUS &status) {
    for (auto &device : devices_) {
        if (device.get() != handle)
            continue;
        if (!device->open)
            break;
        status = device->plugged ? FT_OK : FT_IO_ERROR;
        return device->plugged ? device.get() : nullptr;
    }
    status = FT_INVALID_HANDLE;
    return nullptr;
}

FT_STATUS VirtualD2xx::FT_ListDevices(void *arg1, void *arg2, FT_DWORD flags) {
    if (flags & FT_LIST_NUMBER_ONLY) {
        log("FT_ListDevices count");
        if (const FT_STATUS status = injected("FT_ListDevices:count"); status != FT_OK)
            return status;
        if (!arg1)
            return FT_INVALID_PARAMETER;
        *static_cast<FT_DWORD *>(arg1) = static_cast<FT_DWORD>(
            std::count_if(devices_.begin(), devices_.end(), [](const auto &d) { return d->plugged; }));
        return FT_OK;
    }
    if (!(flags & FT_LIST_BY_INDEX) || !arg2)
        return FT_INVALID_PARAMETER;
    const int index = static_cast<int>(reinterpret_cast<std::uintptr_t>(arg1));
    const bool wantsSerial = (flags & FT_OPEN_BY_SERIAL_NUMBER) != 0;
    log((wantsSerial ? "FT_ListDevices serial " : "FT_ListDevices description ") + QByteArray::number(index));
    if (const FT_STATUS status =
            injected(wantsSerial ? "FT_ListDevices:serial" : "FT_ListDevices:description");
        status != FT_OK)
        return status;
    Device *d = plugged(index);
    if (!d)
        return FT_DEVICE_NOT_FOUND;
    const QByteArray text = (wantsSerial ? d->serial : d->description).left(FT_LIST_STRING_SIZE - 1);
    std::memcpy(arg2, text.constData(), static_cast<std::size_t>(text.size()));
    static_cast<char *>(arg2)[text.size()] = '\0';
    return FT_OK;
}

FT_STATUS VirtualD2xx::openDevice(Device *device, FT_HANDLE *handle) {
    if (!device)
        return FT_DEVICE_NOT_FOUND;
    // A bridge serves one program at a time.
    if (device->open)
        return FT_DEVICE_NOT_OPENED;
    // A new session inherits nothing from the last one: neither its read time-out, nor unread or
    // travelling bytes, nor input pending in the unit.
    device->open = true;
    device->readTimeoutMs = 500;
    device->toHost.clear();
    device->dropWire();
    device->unit.discardPending();
    *handle = device;
    return FT_OK;
}

FT_STATUS VirtualD2xx::FT_Open(int deviceIndex, FT_HANDLE *handle) {
    log("FT_Open " + QByteArray::number(deviceIndex));
    // A scripted failure returns before the device is marked open, so a retry can succeed.
    if (const FT_STATUS status = injected("FT_Open"); status != FT_OK)
        return status;
    return openDevice(plugged(deviceIndex), handle);
}

FT_STATUS VirtualD2xx::FT_OpenEx(void *arg, FT_DWORD flags, FT_HANDLE *handle) {
    const QByteArray wanted(static_cast<const char *>(arg));
    log("FT_OpenEx " + wanted);
    if (const FT_STATUS status = injected("FT_OpenEx"); status != FT_OK)
        return status;
    if (flags != FT_OPEN_BY_SERIAL_NUMBER && flags != FT_OPEN_BY_DESCRIPTION)
        return FT_INVALID_PARAMETER;
    for (auto &device : devices_) {
        const QByteArray &name = flags == FT_OPEN_BY_SERIAL_NUMBER ? device->serial : device->description;
        if (device->plugged && name == wanted)
            return openDevice(device.get(), handle);
    }
    return FT_DEVICE_NOT_FOUND;
}

// The divisor is logged and has no effect on timing, which comes from the wire model. The handle
// is checked first, so a call on a bad handle does not use up a scripted failure.
FT_STATUS VirtualD2xx::FT_SetDivisor(FT_HANDLE handle, std::uint16_t divisor) {
    log("FT_SetDivisor " + QByteArray::number(divisor));
    FT_STATUS status;
    if (!device(handle, status))
        return status;
    return injected("FT_SetDivisor");
}

FT_STATUS VirtualD2xx::FT_SetTimeouts(FT_HANDLE handle, FT_DWORD readTimeoutMs, FT_DWORD writeTimeoutMs) {
    log("FT_SetTimeouts " + QByteArray::number(readTimeoutMs) + ' ' + QByteArray::number(writeTimeoutMs));
    FT_STATUS status;
    Device *d = device(handle, status);
    if (!d)
        return status;
    if (const FT_STATUS failure = injected("FT_SetTimeouts"); failure != FT_OK)
        return failure;
    d->readTimeoutMs = readTimeoutMs;
    return FT_OK;
}

FT_STATUS VirtualD2xx::FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength,
                                                 std::uint8_t stopBits, std::uint8_t parity) {
    log("FT_SetDataCharacteristics " + QByteArray::number(wordLength) + ' ' + QByteArray::number(stopBits) +
        ' ' + QByteArray::number(parity));
    FT_STATUS status;
    if (!device(handle, status))
        return status;
    return injected("FT_SetDataCharacteristics");
}

FT_STATUS VirtualD2xx::FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                                         std::uint8_t xoff) {
    log("FT_SetFlowControl " + QByteArray::number(flowControl) + ' ' + QByteArray::number(xon) + ' ' +
        QByteArray::number(xoff));
    FT_STATUS status;
    if (!device(handle, status))
        return status;
    return injected("FT_SetFlowControl");
}

FT_STATUS VirtualD2xx::FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs) {
    log("FT_SetLatencyTimer " + QByteArray::number(latencyMs));
    FT_STATUS status;
    if (!device(handle, status))
        return status;
    return injected("FT_SetLatencyTimer");
}

FT_STATUS VirtualD2xx::FT_Purge(FT_HANDLE handle, FT_DWORD mask) {
    log("FT_Purge " + QByteArray::number(mask));
    FT_STATUS status;
    Device *d = device(handle, status);
    if (!d)
        return status;
    if (const FT_STATUS failure = injected("FT_Purge"); failure != FT_OK)
        return failure;
    if (mask & FT_PURGE_RX) {
        d->toHost.clear();
        // What has reached the bridge goes with it; bytes the unit has yet to send still come.
        const std::int64_t now = clock_.nowMicros();
        while (!d->inFlight.empty() && d->inFlight.front().firstByteAt <= now)
            d->inFlight.pop_front();
    }
    if (mask & FT_PURGE_TX)
        d->unit.discardPending();
    return FT_OK;
}

FT_STATUS VirtualD2xx::FT_Write(FT_HANDLE handle, const void *buffer, FT_DWORD length, FT_DWORD *written) {
    log("FT_Write " + QByteArray::number(length));
    if (written)
        *written = 0;
    FT_STATUS status;
    Device *d = device(handle, status);
    if (!d)
        return status;
    if (const FT_STATUS failure = injected("FT_Write"); failure != FT_OK)
        return failure;
    if (written)
        *written = length;
    const qsizetype before = d->unit.requests().size();
    const QByteArray replies = d->unit.receive(QByteArray(static_cast<const char *>(buffer), length));
    if (!d->plugged)
        return FT_OK;
    if (wire_)
        carry(*d, length, replies, static_cast<int>(d->unit.requests().size() - before));
    else
        handOver(*d, replies);
    return FT_OK;
}

// Delivery without a wire model: replies are there at once unless a split holds part of them back.
// All that one write yields counts as a single reply for splits_. A 10-byte reply split at 4 with
// a 2000 µs pause puts 4 bytes in toHost and queues 6 for now + 2000.
void VirtualD2xx::handOver(Device &d, const QByteArray &replies) {
    if (replies.isEmpty())
        return;
    const std::int64_t now = clock_.nowMicros();
    const std::optional<ReplySplit> split = splits_.next(replies);
    const QByteArray first = split ? replies.left(split->at) : replies;
    // Bytes keep their order on the line: nothing overtakes the rest of an earlier reply.
    if (d.inFlight.empty()) {
        d.toHost += first;
    } else {
        // The last queued packet may already be overdue but not yet collected, so the time is
        // never set before now.
        const std::int64_t at = std::max(now, d.inFlight.back().deliveredAt);
        d.inFlight.push_back({at, at, first});
    }
    if (split) {
        // The pause runs from the moment the first part is delivered, which is later than now if
        // that part had to queue.
        const std::int64_t at =
            std::max(now, d.inFlight.empty() ? now : d.inFlight.back().deliveredAt) + split->pauseMicros;
        d.inFlight.push_back({at, at, replies.mid(split->at)});
    }
}

void VirtualD2xx::carry(Device &d, FT_DWORD length, const QByteArray &replies, int requests) {
    const WireModel &w = *wire_;
    const std::int64_t now = clock_.nowMicros();
    // The command's bytes cross the line one after the other.
    const std::int64_t sent = std::max(now, d.toUnitFreeAt) + w.byteMicros * length;
    d.toUnitFreeAt = sent;
    wireMicros_ += w.byteMicros * length;
    if (requests == 0)
        return;
    wireMicros_ += w.thinkMicros * requests;
    if (replies.isEmpty())
        return;

    // The reply's bytes reach the bridge 10 µs apart; it sends a packet when it is full or when
    // the latency timer has run since the packet's first byte. A reply that breaks in two sends
    // its rest after the pause, never in the packet before it.
    const std::int64_t start = std::max(sent + w.thinkMicros * requests, d.toHostFreeAt);
    const std::optional<ReplySplit> split = splits_.next(replies);
    Device::Packet packet{0, 0, {}};
    std::int64_t last = start;
    for (int i = 0; i < replies.size(); ++i) {
        const bool behindBreak = split && i >= split->at;
        const std::int64_t arrives = start + w.byteMicros * (i + 1) + (behindBreak ? split->pauseMicros : 0);
        if (!packet.bytes.isEmpty() &&
            (arrives > packet.firstByteAt + w.latencyMicros || (split && i == split->at))) {
            packet.deliveredAt = packet.firstByteAt + w.latencyMicros;
            d.inFlight.push_back(packet);
            packet.bytes.clear();
        }
        if (packet.bytes.isEmpty())
            packet.firstByteAt = arrives;
        packet.bytes.append(replies[i]);
        if (packet.bytes.size() == w.packetBytes) {
            packet.deliveredAt = arrives;
            d.inFlight.push_back(packet);
            packet.bytes.clear();
        }
        last = arrives;
    }
    if (!packet.bytes.isEmpty()) {
        packet.deliveredAt = packet.firstByteAt + w.latencyMicros;
        d.inFlight.push_back(packet);
    }
    d.toHostFreeAt = last;
    wireMicros_ += d.inFlight.back().deliveredAt - start;
}

// Stops at the first packet not yet due, so bytes reach toHost in the order they were queued.
// Readers must call it before they look at toHost.
void VirtualD2xx::deliver(Device &d) {
    const std::int64_t now = clock_.nowMicros();
    while (!d.inFlight.empty() && d.inFlight.front().deliveredAt <= now) {
        d.toHost += d.inFlight.front().bytes;
        d.inFlight.pop_front();
    }
}

FT_STATUS VirtualD2xx::FT_Read(FT_HANDLE handle, void *buffer, FT_DWORD length, FT_DWORD *received) {
    log("FT_Read " + QByteArray::number(length));
    if (received)
        *received = 0;
    FT_STATUS status;
    Device *d = device(handle, status);
    if (!d)
        return status;
    if (const FT_STATUS failure = injected("FT_Read"); failure != FT_OK)
        return failure;
    // Waits, like the driver, until `length` bytes are in or the time-out has passed.
    deliver(*d);
    const std::int64_t now = clock_.nowMicros();
    if (d->toHost.size() < static_cast<qsizetype>(length)) {
        std::int64_t until = now + static_cast<std::int64_t>(d->readTimeoutMs) * 1000;
        qsizetype coming = d->toHost.size();
        for (const Device::Packet &packet : d->inFlight) {
            coming += packet.bytes.size();
            if (coming >= static_cast<qsizetype>(length)) {
                until = std::min(until, packet.deliveredAt);
                break;
            }
        }
        clock_.sleepMicros(until - now);
        deliver(*d);
    }
    const FT_DWORD count = std::min<FT_DWORD>(length, static_cast<FT_DWORD>(d->toHost.size()));
    std::memcpy(buffer, d->toHost.constData(), count);
    // What the read did not ask for stays queued until the next purge.
    d->toHost.remove(0, count);
    if (received)
        *received = count;
    return FT_OK;
}

FT_STATUS VirtualD2xx::FT_GetQueueStatus(FT_HANDLE handle, FT_DWORD *rxBytes) {
    log("FT_GetQueueStatus");
    if (rxBytes)
        *rxBytes = 0;
    FT_STATUS status;
    Device *d = device(handle, status);
    if (!d)
        return status;
    if (const FT_STATUS failure = injected("FT_GetQueueStatus"); failure != FT_OK)
        return failure;
    deliver(*d);
    if (rxBytes)
        *rxBytes = static_cast<FT_DWORD>(d->toHost.size());
    return FT_OK;
}

// Leaves the queues, the time-out and the unit's pending input as they are.
FT_STATUS VirtualD2xx::FT_ResetDevice(FT_HANDLE handle) {
    log("FT_ResetDevice");
    FT_STATUS status;
    if (!device(handle, status))
        return status;
    return injected("FT_ResetDevice");
}

FT_STATUS VirtualD2xx::FT_Close(FT_HANDLE handle) {
    log("FT_Close");
    // Searches by itself because device() refuses an unplugged device, and closing has to work
    // there too: otherwise the device would stay open and could not be opened after it is plugged
    // in again. A second close gets FT_INVALID_HANDLE.
    for (auto &d : devices_) {
        if (d.get() == handle && d->open) {
            // The handle is released even when the call reports a failure.
            d->open = false;
            d->toHost.clear();
            d->dropWire();
            d->unit.discardPending();
            return injected("FT_Close");
        }
    }
    return FT_INVALID_HANDLE;
}
