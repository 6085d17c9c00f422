/*
 * Small value helpers: a conditional pick, a split into pieces and a character-by-character test
 * for plain decimal numbers.
 */
#include "host/kyUtils.h"

QVariant IIF(bool condition, const QVariant& a, const QVariant& b)
{
    return condition ? a : b;
}

QStringList StrToArray(const QString& text, const QString& delimiter)
{
    // Without this, split would give one empty piece for an empty text.
    if (text.isEmpty())
        return {};
    if (delimiter.isEmpty())
        return {text};
    return text.split(delimiter, Qt::KeepEmptyParts);
}

bool isNumeric(const QString& text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    // At least one digit is required: "-" and "." fail, while "5." and ".5" pass.
    bool digits = false, dot = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !dot)
            dot = true;
        else
            return false;
    }
    return digits;
}
