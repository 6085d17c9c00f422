#pragma once

#include <QColor>
#include <QLineEdit>

// A one-line edit of a kind: any text, an integer or a decimal number. The kind only limits
// what can be typed; reading and writing the text are plain.
class TKyEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class Kind { String, Integer, Float };

    explicit TKyEdit(QWidget* parent = nullptr);

    void SetKind(Kind kind);
    Kind GetKind() const { return m_kind; }
    // Whether an empty text counts as a value (IsValueValid).
    void SetAllowEmpty(bool allow) { m_allowEmpty = allow; }
    bool AllowEmpty() const { return m_allowEmpty; }
    bool IsValueValid() const;

    QString Text() const { return text(); }
    void SetText(const QString& text) { setText(text); }

    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    bool ReadOnly() const { return isReadOnly(); }
    // Background colour (white normally, RGB 240,240,240 for read-only edits).
    void SetColor(const QColor& color);
    QColor Color() const;

private:
    Kind m_kind = Kind::String;
    bool m_allowEmpty = true;
};
