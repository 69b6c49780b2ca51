#include "sim/unit_description.h"

#include "sim/sample_unit.h"
#include "sim/virtual_d2xx.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

const QSet<QString> DeviceKeys = {"description", "serial", "firmware", "sample", "plugged"};
const QSet<QString> Calls = {"FT_Open",
                             "FT_OpenEx",
                             "FT_SetDivisor",
                             "FT_SetTimeouts",
                             "FT_SetDataCharacteristics",
                             "FT_SetFlowControl",
                             "FT_SetLatencyTimer",
                             "FT_Purge",
                             "FT_Write",
                             "FT_Read",
                             "FT_GetQueueStatus",
                             "FT_ResetDevice",
                             "FT_Close",
                             "FT_ListDevices:count",
                             "FT_ListDevices:description",
                             "FT_ListDevices:serial"};

QString checkDevice(const QJsonValue &value, int index) {
    if (!value.isObject())
        return QStringLiteral("devices[%1] is not an object").arg(index);
    const QJsonObject device = value.toObject();
    for (auto it = device.begin(); it != device.end(); ++it) {
        if (!DeviceKeys.contains(it.key()))
            return QStringLiteral("devices[%1]: unknown key \"%2\"").arg(index).arg(it.key());
        const bool flag = it.key() == QLatin1String("sample") || it.key() == QLatin1String("plugged");
        if (flag ? !it->isBool() : !it->isString())
            return QStringLiteral("devices[%1].%2 is not a %3")
                .arg(index)
                .arg(it.key(), flag ? QStringLiteral("boolean") : QStringLiteral("string"));
    }
    return {};
}

QString check(const QJsonObject &root) {
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != QLatin1String("devices") && it.key() != QLatin1String("fail") &&
            it.key() != QLatin1String("log"))
            return QStringLiteral("unknown key \"%1\"").arg(it.key());
    if (root.contains("devices") && !root["devices"].isArray())
        return QStringLiteral("devices is not an array");
    const QJsonArray devices = root["devices"].toArray();
    for (int i = 0; i < devices.size(); ++i)
        if (QString why = checkDevice(devices[i], i); !why.isEmpty())
            return why;
    if (root.contains("fail") && !root["fail"].isObject())
        return QStringLiteral("fail is not an object");
    const QJsonObject fail = root["fail"].toObject();
    for (auto it = fail.begin(); it != fail.end(); ++it) {
        if (!Calls.contains(it.key()))
            return QStringLiteral("fail: unknown call \"%1\"").arg(it.key());
        if (!it->isDouble() || it->toDouble() < 1 || it->toDouble() != static_cast<double>(it->toInt()))
            return QStringLiteral("fail.%1 is not a status above 0").arg(it.key());
    }
    if (root.contains("log") && !root["log"].isString())
        return QStringLiteral("log is not a string");
    return {};
}

} // namespace

QString ApplyUnitDescription(const QByteArray &json, VirtualD2xx &driver, UnitBench &bench) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("not JSON: %1 at %2").arg(error.errorString()).arg(error.offset);
    if (!document.isObject())
        return QStringLiteral("not a JSON object");
    const QJsonObject root = document.object();
    if (QString why = check(root); !why.isEmpty())
        return why;

    for (const QJsonValue &value : root["devices"].toArray()) {
        const QJsonObject device = value.toObject();
        VirtualUnit &unit = driver.addDevice(device["description"].toString("Quorvatex").toLatin1(),
                                             device["serial"].toString("12345").toLatin1());
        if (device["sample"].toBool(false))
            LoadSampleConfiguration(unit);
        if (device.contains("firmware"))
            unit.firmwareVersion = device["firmware"].toString().toLatin1();
        if (!device["plugged"].toBool(true))
            driver.setPlugged(driver.deviceCount() - 1, false);
    }
    const QJsonObject fail = root["fail"].toObject();
    for (auto it = fail.begin(); it != fail.end(); ++it)
        driver.failCall(it.key().toLatin1(), static_cast<FT_STATUS>(it->toInt()));
    bench.log = root["log"].toString();
    return {};
}
