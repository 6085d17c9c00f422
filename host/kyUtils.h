#pragma once

// Small helpers of the host kit.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>

// a when the condition holds, else b.
QVariant IIF(bool condition, const QVariant& a, const QVariant& b);
template <typename T>
T IIF(bool condition, const T& a, const T& b)
{
    return condition ? a : b;
}

// The pieces of `text` between delimiters, in order (empty pieces kept; empty text: none).
QStringList StrToArray(const QString& text, const QString& delimiter = QStringLiteral("|"));

// True when the text is a plain decimal number: digits with an optional sign and one decimal
// point. A one-character text is a number exactly when it is a digit.
bool isNumeric(const QString& text);

// Sorts the list ascending in place by `compare` (negative, 0 or positive), keeping the order
// of equal elements.
template <typename List, typename Compare>
void doListSort(List& list, Compare compare)
{
    std::stable_sort(list.begin(), list.end(),
                     [&](const auto& a, const auto& b) { return compare(a, b) < 0; });
}
