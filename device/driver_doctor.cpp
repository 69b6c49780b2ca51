/*
 * Finds out why a unit's bridge cannot be used through FTDI's driver library and says it in words.
 * ProbeDriver makes the driver calls and records each answer in DriverFacts; DiagnoseDriver only
 * reads those facts, so it also works on facts filled in by hand, as Ftd2xxDll does for its log
 * warning. The facts are filled in a fixed order: library, missing calls, device count, then each
 * bridge. Both diagnose and factsText test them in that same order and stop at a failed library or
 * count, because the fields behind it still hold defaults that look like success.
 */
#include "device/driver_doctor.h"

#include "device/detection.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// Both library findings put this address into their details as %2, which keeps it out of the
// translated texts.
const QString DriverPage = QStringLiteral("https://ftdichip.com/drivers/d2xx-drivers/");

// Latin-1 turns each byte into one character, so bytes that are not valid UTF-8 still show up one
// for one.
QString quoted(const QByteArray &text) {
    return QStringLiteral("«%1»").arg(QString::fromLatin1(text));
}

// A bridge without a serial number goes by its zero-based place in the driver's list, so the first
// one reads "№ 0". ProbeDriver makes the same choice when it opens the bridge, so the name also
// tells how it was opened.
QString bridgeName(const ListedBridge &bridge) {
    return bridge.serial.isEmpty() ? QStringLiteral("№ %1").arg(bridge.index) : quoted(bridge.serial);
}

// One line per fact, ending at the first step that failed. Going on would print defaults as
// answers: with no library loaded, listStatus still reads FT_OK.
QString factsText(const DriverFacts &facts) {
    QStringList lines;
    const DriverLibrary &library = facts.library;
    if (!library.loaded) {
        lines << QCoreApplication::translate("DriverDoctor", "Библиотека %1: не загружена: %2 (код %3)")
                     .arg(library.name, library.loadReason)
                     .arg(library.loadError);
        return lines.join(QLatin1Char('\n'));
    }
    lines << QCoreApplication::translate("DriverDoctor", "Библиотека %1: %2").arg(library.name, library.path);
    if (!library.missingCalls.isEmpty()) {
        lines << QCoreApplication::translate("DriverDoctor", "Нет функций: %1")
                     .arg(library.missingCalls.join(QStringLiteral(", ")));
        return lines.join(QLatin1Char('\n'));
    }
    if (facts.listStatus != FT_OK) {
        lines << QStringLiteral("FT_ListDevices: %1").arg(StatusName(facts.listStatus));
        return lines.join(QLatin1Char('\n'));
    }
    // This counts every device the driver lists, while the lines below cover only the bridges
    // ProbeDriver kept. With three devices, one of them known not to be a unit, it says 3 and two
    // lines follow.
    lines << QCoreApplication::translate("DriverDoctor", "Устройств FTDI в списке драйвера: %1")
                 .arg(facts.listed);
    for (const ListedBridge &bridge : facts.bridges) {
        // Such a bridge was never opened and its openStatus is still the default FT_OK, so the
        // line below would report a successful opening.
        if (!bridge.listed) {
            lines << QCoreApplication::translate("DriverDoctor",
                                                 "Устройство %1: описание и серийный номер не получены")
                         .arg(bridge.index);
            continue;
        }
        // The index takes %1, then the three strings fill %2, %3 and %4 in a single pass, so a
        // percent sign inside a device's description is not mistaken for a place marker.
        lines << QCoreApplication::translate("DriverDoctor",
                                             "Устройство %1: %2, серийный номер %3; открытие: %4")
                     .arg(bridge.index)
                     .arg(quoted(bridge.description), quoted(bridge.serial),
                          bridge.openStatus == FT_OK ? QCoreApplication::translate("DriverDoctor", "успешно")
                                                     : StatusName(bridge.openStatus));
    }
    return lines.join(QLatin1Char('\n'));
}

// The first failure decides the finding. Only the two library cases fill in details here;
// DiagnoseDriver puts the sentence and the facts around them.
Diagnosis diagnose(const DriverFacts &facts) {
    Diagnosis d;
    const DriverLibrary &library = facts.library;
    // Must come first: a library that did not load has an empty missingCalls and an FT_OK
    // listStatus, and would end up below as "no bridge found".
    if (!library.loaded) {
        d.finding = Finding::NoDriver;
        d.sentence =
            QCoreApplication::translate(
                "DriverDoctor", "Не найдена библиотека %1: установите драйвер FTDI D2XX (CDM) с сайта "
                                "ftdichip.com и переподключите устройство.")
                .arg(library.name);
        d.details =
            QCoreApplication::translate(
                "DriverDoctor", "Программа работает с USB-переходником через библиотеку %1, которую "
                                "устанавливает драйвер FTDI D2XX (пакет CDM). Библиотеку ищут только в "
                                "папке программы и в системной папке Windows.\n\nСкачайте установщик "
                                "драйвера CDM для Windows на %2, установите его и переподключите "
                                "устройство.")
                .arg(library.name, DriverPage);
        return d;
    }
    // The sentence gives the path rather than the bare name, which shows whether the file came
    // from the program's folder or from the system's.
    if (!library.missingCalls.isEmpty()) {
        d.finding = Finding::NoDriver;
        d.sentence = (library.missingCalls.size() == 1
                          ? QCoreApplication::translate("DriverDoctor",
                                                        "В библиотеке %1 нет функции %2: установите драйвер "
                                                        "FTDI D2XX (CDM) заново с сайта ftdichip.com.")
                          : QCoreApplication::translate("DriverDoctor",
                                                        "В библиотеке %1 нет функций %2: установите драйвер "
                                                        "FTDI D2XX (CDM) заново с сайта ftdichip.com."))
                         .arg(library.path, library.missingCalls.join(QStringLiteral(", ")));
        d.details =
            QCoreApplication::translate(
                "DriverDoctor", "Эта библиотека %1 не от драйвера FTDI D2XX или от слишком старого. "
                                "Скачайте установщик драйвера CDM для Windows на %2 и установите его; "
                                "другую библиотеку с этим именем в папке программы удалите.")
                .arg(library.name, DriverPage);
        return d;
    }
    // Tested before the empty list, since a failed count leaves bridges empty too and would pass
    // for an unplugged cable.
    if (facts.listStatus != FT_OK) {
        d.finding = Finding::UsbError;
        d.sentence = QCoreApplication::translate(
                         "DriverDoctor", "Драйвер FTDI не выдал список USB-устройств (%1): переподключите "
                                         "устройство.")
                         .arg(StatusName(facts.listStatus));
        return d;
    }
    // Empty does not mean that the driver lists nothing: devices known not to be units are left
    // out of bridges, so facts.listed may be above zero here.
    if (facts.bridges.empty()) {
        d.finding = Finding::NoBridge;
        d.sentence = QCoreApplication::translate(
            "DriverDoctor", "USB-переходник FTDI не найден: подключите устройство кабелем USB.");
        return d;
    }
    // The first bridge in trouble, in the driver's order, gives the answer. If bridge 0 opens and
    // bridge 1 is held elsewhere, the finding is Busy and names bridge 1; the others appear only
    // in the facts text.
    for (const ListedBridge &bridge : facts.bridges) {
        // Has to precede the openStatus tests, which a bridge that was never opened would pass
        // with its default FT_OK.
        if (!bridge.listed) {
            d.finding = Finding::UsbError;
            d.sentence = QCoreApplication::translate(
                             "DriverDoctor", "Драйвер FTDI не выдал описание устройства %1: переподключите "
                                             "устройство.")
                             .arg(bridge.index);
            return d;
        }
        if (bridge.openStatus == FT_DEVICE_NOT_OPENED) {
            // The driver lets one program at a time have a bridge.
            d.finding = Finding::Busy;
            d.sentence =
                QCoreApplication::translate(
                    "DriverDoctor", "USB-переходник %1 занят другой программой: закройте её и повторите.")
                    .arg(bridgeName(bridge));
            return d;
        }
        if (bridge.openStatus != FT_OK) {
            d.finding = Finding::UsbError;
            d.sentence = QCoreApplication::translate(
                             "DriverDoctor", "Драйвер FTDI не открыл USB-переходник %1 (%2): переподключите "
                                             "устройство.")
                             .arg(bridgeName(bridge), StatusName(bridge.openStatus));
            return d;
        }
    }
    // Reached only when there is at least one bridge and every one of them opened. ProbeDriver has
    // closed them again, so trying the operation once more is all there is to advise.
    d.finding = Finding::Opens;
    d.sentence =
        QCoreApplication::translate("DriverDoctor", "USB-переходник сейчас открывается: повторите операцию.");
    return d;
}

} // namespace

// The status value is the index into the table, so the order of the names is part of its meaning:
// 3 gives "FT_DEVICE_NOT_OPENED (3)". The last entry is 18, and a status of 40 comes out as "код
// 40".
QString StatusName(FT_STATUS status) {
    static const char *const names[] = {"FT_OK",
                                        "FT_INVALID_HANDLE",
                                        "FT_DEVICE_NOT_FOUND",
                                        "FT_DEVICE_NOT_OPENED",
                                        "FT_IO_ERROR",
                                        "FT_INSUFFICIENT_RESOURCES",
                                        "FT_INVALID_PARAMETER",
                                        "FT_INVALID_BAUD_RATE",
                                        "FT_DEVICE_NOT_OPENED_FOR_ERASE",
                                        "FT_DEVICE_NOT_OPENED_FOR_WRITE",
                                        "FT_FAILED_TO_WRITE_DEVICE",
                                        "FT_EEPROM_READ_FAILED",
                                        "FT_EEPROM_WRITE_FAILED",
                                        "FT_EEPROM_ERASE_FAILED",
                                        "FT_EEPROM_NOT_PRESENT",
                                        "FT_EEPROM_NOT_PROGRAMMED",
                                        "FT_INVALID_ARGS",
                                        "FT_NOT_SUPPORTED",
                                        "FT_OTHER_ERROR"};
    const QString code = QString::number(status);
    // Ftd2xxDll casts the library's number to FT_STATUS without a range check, so a value past the
    // end of the table can arrive here.
    if (status < std::size(names))
        return QStringLiteral("%1 (%2)").arg(QLatin1String(names[status]), code);
    return QCoreApplication::translate("DriverDoctor", "код %1").arg(code);
}

DriverFacts ProbeDriver(D2xx &driver, const DriverLibrary &library) {
    DriverFacts facts;
    facts.library = library;
    // The other fields keep their defaults, which is why readers of the facts must look at the
    // library first.
    if (!library.usable())
        return facts;
    FT_DWORD count = 0;
    // With FT_LIST_NUMBER_ONLY the first argument receives the count and the second is not used.
    facts.listStatus = driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY);
    if (facts.listStatus != FT_OK)
        return facts;
    facts.listed = static_cast<int>(count);
    for (FT_DWORD i = 0; i < count; ++i) {
        ListedBridge bridge;
        bridge.index = static_cast<int>(i);
        const auto description = ListDeviceString(driver, i, FT_OPEN_BY_DESCRIPTION);
        const auto serial = ListDeviceString(driver, i, FT_OPEN_BY_SERIAL_NUMBER);
        // If either string is lacking, the bridge is still recorded, unopened and with both
        // strings empty, because it might be a unit. A device whose description was read and is
        // not a unit's is skipped below.
        bridge.listed = description && serial;
        if (bridge.listed) {
            // Another FTDI device (a programmer, a console cable) is none of the doctor's business.
            if (!DeviceDetection::isUnitDescription(description->constData()))
                continue;
            bridge.description = *description;
            bridge.serial = *serial;
            FT_HANDLE handle = nullptr;
            // The driver's call wants a writable buffer. This copy supplies one, zero-terminated,
            // and leaves bridge.serial untouched for the report.
            QByteArray wanted = bridge.serial;
            // The serial number stays with the device, while an index can shift when something is
            // plugged in or out after the count, so the index serves only when there is no serial
            // number.
            bridge.openStatus = bridge.serial.isEmpty()
                                    ? driver.FT_Open(bridge.index, &handle)
                                    : driver.FT_OpenEx(wanted.data(), FT_OPEN_BY_SERIAL_NUMBER, &handle);
            // Closed before the next bridge is tried, since an open handle would keep the bridge
            // from the operation the user is told to repeat. A failed open leaves nothing to
            // close.
            if (bridge.openStatus == FT_OK)
                driver.FT_Close(handle);
        }
        facts.bridges.push_back(bridge);
    }
    return facts;
}

// Leaves d.sentence as it is for short messages and rebuilds d.details as the full report, its
// parts separated by blank lines. A busy bridge gives two parts, a missing library three.
Diagnosis DiagnoseDriver(const DriverFacts &facts) {
    Diagnosis d = diagnose(facts);
    // The sentence, the fix spelt out where it needs more room, then every fact it rests on.
    QStringList parts{d.sentence};
    if (!d.details.isEmpty())
        parts << d.details;
    parts << factsText(facts);
    d.details = parts.join(QStringLiteral("\n\n"));
    return d;
}
