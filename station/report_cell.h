#pragma once

#include <QString>

// A report cell as a spreadsheet may open it: a text that begins with "=", "+", "-" or "@" (or a
// tab or a carriage return before one) would be run as a formula, and a unit's reply or a serial
// number can say anything. Such a text gets a leading "'", which spreadsheets show as text and
// hide; every other text stays as it is.
QString SpreadsheetSafeCell(const QString &text);
