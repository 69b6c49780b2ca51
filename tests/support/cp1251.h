#pragma once

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

// Text in the code page the unit's older settings files and the Windows-era tools write.
inline QByteArray cp1251(const QString &text) {
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}
