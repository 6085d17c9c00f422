/*
 * A line edit for amounts that shows two decimals and commas between thousands. The text is the
 * only store of the value: Value parses it and SetValue writes it in full format. While the user
 * types, Reformat only regroups the integer part, and the decimals are completed when focus
 * leaves.
 */
#include "host/TCurrencyEdit.h"

#include <QFocusEvent>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <cmath>

namespace {

QLocale GroupingLocale()
{
    // A fixed locale keeps the comma and point that Value and the validator expect, whatever the
    // system settings.
    QLocale locale(QLocale::English, QLocale::UnitedStates);
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale;
}

// The integer digits of a text grouped by three: "1234567" -> "1,234,567".
QString Grouped(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // With seven digits a comma goes before indexes 1 and 4, where six and three digits
        // remain.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

}  // namespace

TCurrencyEdit::TCurrencyEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(21);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9,]*\\.?[0-9]{0,2}")), this));
    // textEdited is not emitted for setText, so Reformat can replace the text without calling
    // itself.
    connect(this, &QLineEdit::textEdited, this, &TCurrencyEdit::Reformat);
    SetValue(0);
}

QString TCurrencyEdit::FormatValue(double value)
{
    if (std::abs(value) < 0.005)
        value = 0;  // no "-0.00"
    return GroupingLocale().toString(value, 'f', 2);
}

double TCurrencyEdit::Value() const
{
    QString plain = text();
    plain.remove(QLatin1Char(','));
    return plain.toDouble();  // 0 when empty or a lone "-"
}

void TCurrencyEdit::SetValue(double value)
{
    setText(FormatValue(value));
}

void TCurrencyEdit::focusOutEvent(QFocusEvent* event)
{
    // Runs before the base handler, which emits editingFinished, so listeners already see "1234.5"
    // as "1,234.50".
    SetValue(Value());
    QLineEdit::focusOutEvent(event);
}

void TCurrencyEdit::Reformat(const QString& typed)
{
    // Regroup the integer part as the user types; the cursor keeps its place among the digits.
    const int cursor = cursorPosition();
    int digitsRightOfCursor = 0;
    for (int i = cursor; i < typed.size(); ++i)
        if (typed[i] != QLatin1Char(','))
            ++digitsRightOfCursor;

    const bool negative = typed.startsWith(QLatin1Char('-'));
    QString body = negative ? typed.mid(1) : typed;
    body.remove(QLatin1Char(','));
    const qsizetype dot = body.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? body : body.left(dot);
    const QString fraction = dot < 0 ? QString() : body.mid(dot);
    // "007" becomes "7", while a single "0" stays.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    const QString formatted = (negative ? QStringLiteral("-") : QString()) + Grouped(whole) + fraction;
    // When added commas would exceed the maximum length, the typed text stays as it is, since
    // setText would cut off its end.
    if (formatted == typed || formatted.size() > maxLength())
        return;

    setText(formatted);
    int position = formatted.size();
    // Typing 5 before the last digit of "1,234" gives "1,2354" with one digit to the right; in
    // "12,354" the cursor steps back over the 4 to position 5.
    for (int seen = 0; position > 0 && seen < digitsRightOfCursor; --position)
        if (formatted[position - 1] != QLatin1Char(','))
            ++seen;
    setCursorPosition(position);
}
