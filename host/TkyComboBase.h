#pragma once

#include <QColor>
#include <QComboBox>

// What the kit's two drop-down boxes share: a list of DropDownCount rows under the box,
// the item index, the background colour, and the read-only state (no drop-down, no key or
// mouse changes; still focusable).
class TkyComboBase : public QComboBox {
    Q_OBJECT
public:
    explicit TkyComboBase(QWidget* parent = nullptr);

    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index);  // out of range: no selection

    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool ReadOnly() const { return m_readOnly; }

    // Background colour (white normally, RGB 240,240,240 for read-only boxes).
    void SetColor(const QColor& color);
    QColor Color() const;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_readOnly = false;
};
