#pragma once

#include <QByteArray>
#include <QString>

// A report cell as a spreadsheet may open it: a text that begins with "=", "+", "-" or "@" (or a
// tab or a carriage return before one) would be run as a formula, and a unit's reply or a serial
// number can say anything. Such a text gets a leading "'", which spreadsheets show as text and
// hide; every other text stays as it is.
QString SpreadsheetSafeCell(const QString &text);

// One cell of the CSV report: always in quotes (inner quotes doubled), after the prefix above. A
// spreadsheet set to split on "," rather than ";" would otherwise cut "90042,=2+3*7," into cells of
// which the second begins with "=" and runs; inside quotes no separator cuts the text.
QByteArray ReportCsvCell(const QString &text);
