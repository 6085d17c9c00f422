#pragma once

#include <QLineEdit>

// A number editor with the display format ",0.00;-,0.00": thousands separators, two decimals
// and a leading minus for negatives, also while typing. At most 21 characters.
class TCurrencyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCurrencyEdit(QWidget* parent = nullptr);

    double Value() const;          // 0 for an empty text
    void SetValue(double value);
    QString Text() const { return text(); }  // as shown, e.g. "1,234.50"

    static QString FormatValue(double value);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Reformat(const QString& typed);
};
