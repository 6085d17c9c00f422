/*
 * Converts date-times to and from the kit's text form, reading by trial of three fixed patterns.
 */
#include "host/kyDateUtils.h"

QString kyDateToStr(const QDateTime& date)
{
    return date.isValid() ? date.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

bool kyTryStrToDateTime(const QString& text, QDateTime& date)
{
    const QString t = text.trimmed();
    for (const QString& format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                  QStringLiteral("yyyy-MM-dd HH:mm")}) {
        // The whole text must fit a pattern, so their order does not matter; "2024-05-06" alone
        // reads as midnight of that day.
        const QDateTime parsed = QDateTime::fromString(t, format);
        if (parsed.isValid()) {
            date = parsed;
            return true;
        }
    }
    return false;
}

QDateTime kyStrToDateTime(const QString& text, const QDateTime& fallback)
{
    QDateTime date;
    return kyTryStrToDateTime(text, date) ? date : fallback;
}
