#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QSize>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;

// The common frame of the module's dialogs: a head strip with a description line, a foot strip
// with OK and Cancel, the tool image, a tab order computed from the children's positions, the
// host's dialog skin and an optional key filter.
//
// How a descendant is built:
//   - its constructor creates its own components (as direct children of the dialog, or inside
//     panels) and ends with Create();
//   - Create() runs FormCreate() once; a descendant overrides FormCreate() and calls
//     TBaseDialogForm::FormCreate() first, then does its own creation steps;
//     if nobody called Create(), the first show does;
//   - FormShow() runs on every show, before the dialog appears; overrides call the base first;
//   - results: OK has none of its own (connect BBtnOK's click and call done(mrOk) when the
//     input is accepted); Cancel, Esc and the close box end with mrCancel (2).
//
// Geometry is in pixels as designed. SetAlign() keeps a child stuck to the top or bottom of its
// parent, or filling what is left, like the designer's alignment; aligned children that are
// hidden give their room to the others. SetAnchor() keeps a child at its distance to the right
// edge (or stretches it) when its parent's width changes.
class TBaseDialogForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int mrNone = 0;
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    enum class TAlign { None, Top, Bottom, Client };
    enum class TAnchor { Right, LeftRight };
    enum class TPosition { MainFormCenter, ScreenCenter, Designed };

    // A multi-line edit with this dynamic property set to false does not take Enter in
    // FormKeyPress (Enter then moves on, as in any other control).
    static constexpr const char* WantReturnsProperty = "WantReturns";

    explicit TBaseDialogForm(QWidget* parent = nullptr);
    ~TBaseDialogForm() override;

    void Create();
    bool IsCreated() const { return m_created; }

    // Fixed client size (429 x 322 by default); re-lays the aligned children.
    void SetClientSize(int width, int height);
    void SetPosition(TPosition position) { m_position = position; }
    void SetAlign(QWidget* control, TAlign align);
    void SetAnchor(QWidget* control, TAnchor anchor);
    void Realign();

    void ArrangeTabOrder();
    // Reading order: top to bottom, then left to right; 0 for a missing or the same control.
    static int CompareControlPositions(const QWidget* a, const QWidget* b);
    // A button icon from a strip of two glyphs side by side: normal, then disabled.
    static QIcon TwoStateIcon(const QString& strip);

    // With key preview on, every character typed in the dialog passes FormKeyPress first.
    void SetKeyPreview(bool on);
    bool KeyPreview() const { return m_keyPreview; }
    // Enter moves to the next control (except in a memo that takes returns); the five
    // characters XML reserves are refused in one-line edits. Setting `key` to 0 swallows it.
    virtual void FormKeyPress(QObject* sender, QChar& key);

    void reject() override;

    // Components (owned by the dialog through their parents).
    QFrame* PanelHead = nullptr;
    QLabel* LabelDesc = nullptr;
    QLabel* lblSubTitleBottomLine = nullptr;
    QLabel* LabelTitle = nullptr;
    QLabel* ImageTool = nullptr;
    QLabel* imgbg = nullptr;
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QFrame* PanelFoot = nullptr;
    QPushButton* BBtnOK = nullptr;
    QPushButton* BBtnCancel = nullptr;

protected:
    virtual void FormCreate();
    virtual void FormShow();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Managed {
        QPointer<QWidget> parent;
        QSize size;  // as last laid out
    };

    void CreateComponents();
    void PlaceOnScreen();
    void Layout(QWidget* parent);
    bool KeyPreviewFilter(QObject* watched, QEvent* event);
    Managed* Manage(QWidget* parent);
    bool IsManaged(const QWidget* parent) const;

    struct Aligned {
        QPointer<QWidget> control;
        TAlign align;
    };
    struct Anchored {
        QPointer<QWidget> control;
        TAnchor anchor;
    };
    std::vector<Aligned> m_aligned;    // in the order set: first top is topmost, first bottom lowest
    std::vector<Anchored> m_anchored;
    std::vector<Managed> m_managed;    // parents whose children we lay out
    QList<QWidget*> m_inLayout;
    TPosition m_position = TPosition::MainFormCenter;
    bool m_created = false;
    bool m_shown = false;
    bool m_keyPreview = false;
};
