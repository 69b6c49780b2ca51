/*
 * Builds the report's quoted cells, adding the apostrophe before the quotes go round the text: =1
 * becomes "'=1", and empty text becomes "".
 */
#include "station/report_cell.h"

QString SpreadsheetSafeCell(const QString &text) {
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
        return QLatin1Char('\'') + text;
    return text;
}

QByteArray ReportCsvCell(const QString &text) {
    QByteArray bytes = SpreadsheetSafeCell(text).toUtf8();
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}
