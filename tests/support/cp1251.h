#pragma once

#include "record/code_page.h"

#include <QByteArray>
#include <QString>

// Text in the code page the unit's older settings files and the Windows-era tools write.
inline QByteArray cp1251(const QString &text) {
    return Encode1251(text);
}
