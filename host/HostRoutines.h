#pragma once

// The routines of the host libraries that modules look up by name ("kyCommon.dll",
// "kySkin.dll") with GetLibProcAddress, and the date-time number they exchange.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cmath>

class QWidget;
class TStrings;

extern "C" {
using TGetSysInfo = int (*)(int a, int b, QVariant* reply, QString* error);
using TFillDictionaryToItems = int (*)(const QString* key, TStrings* values, TStrings* names);
using TGetDatabaseDate = double (*)();
using TSkinDialogForm = void (*)(QWidget* dialog, int option);
}

// Date-times cross library borders as a number of days since 1899-12-30 whose fraction is the
// time of day.
inline double DateTimeToDays(const QDateTime& value)
{
    const QDate epoch(1899, 12, 30);
    const qint64 days = epoch.daysTo(value.date());
    const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
    return static_cast<double>(days) + fraction;
}

inline QDateTime DaysToDateTime(double value)
{
    const QDate epoch(1899, 12, 30);
    const double whole = std::floor(value);
    const int msecs = static_cast<int>(std::llround((value - whole) * 86400000.0));
    QDateTime result(epoch.addDays(static_cast<qint64>(whole)), QTime(0, 0));
    return result.addMSecs(msecs);
}
