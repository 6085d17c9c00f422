/*
 * A line edit whose kind selects a typing filter, while a separate check parses the finished text,
 * since the filter has to let incomplete input through.
 */
#include "host/TKyEdit.h"

#include <QRegularExpressionValidator>

TKyEdit::TKyEdit(QWidget* parent) : QLineEdit(parent) {}

void TKyEdit::SetKind(Kind kind)
{
    m_kind = kind;
    // The edit does not own its validator, so one created here is deleted once replaced.
    const QValidator* old = validator();
    switch (kind) {
    case Kind::String:
        setValidator(nullptr);
        break;
    case Kind::Integer:
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), this));
        break;
    case Kind::Float:
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), this));
        break;
    }
    if (old && old->parent() == this)
        delete old;
}

bool TKyEdit::IsValueValid() const
{
    const QString t = text().trimmed();
    if (t.isEmpty())
        return m_allowEmpty;
    // A lone "-" passes the filter but fails here, as does an integer beyond 64 bits.
    bool ok = true;
    if (m_kind == Kind::Integer)
        t.toLongLong(&ok);
    else if (m_kind == Kind::Float)
        t.toDouble(&ok);
    return ok;
}

void TKyEdit::SetColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

QColor TKyEdit::Color() const
{
    return palette().color(QPalette::Base);
}
