#pragma once

#include <QDateTime>
#include <QString>

// The kit's text form of dates: "yyyy-MM-dd" (empty for an invalid date).
QString kyDateToStr(const QDateTime& date);
// Reads "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" (blanks around ignored); false on anything else.
bool kyTryStrToDateTime(const QString& text, QDateTime& date);
// As kyTryStrToDateTime, with `fallback` for a text that is not a date.
QDateTime kyStrToDateTime(const QString& text, const QDateTime& fallback);
