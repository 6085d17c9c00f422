/*
 * Builds a fixed-size dialog and lays out its children by pixels. The constructor creates the
 * head, foot and buttons and registers them through SetAlign() and SetAnchor(); Layout() works out
 * their places, and eventFilter() calls it again when a registered widget is resized, shown or
 * hidden. On show the creation steps come first, then FormShow(), then a new layout, so that what
 * FormShow() hides takes no room. Characters reach FormKeyPress() through a filter on the whole
 * application, installed while key preview is on.
 */
#include "framework/Base_DlgForm.h"

#include "host/kyUtils.h"
#include "module/kyPubUtils.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <algorithm>

namespace {

// The positions in CreateComponents() are given for this client size; the anchors carry them over
// to another width.
constexpr int DesignWidth = 429;
constexpr int DesignHeight = 322;

QFont DialogFont()
{
    QFont font;
    // Qt tries the families in this order, so a system without the first one falls back to a later
    // one.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);  // height -12: 9 pt at 96 dpi
    return font;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& glyphs, int left)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 8, 85, 25);
    button->setIcon(TBaseDialogForm::TwoStateIcon(glyphs));
    // No default button: Enter does not press OK behind the user's back.
    button->setAutoDefault(false);
    return button;
}

QFrame* MakeBevel(QWidget* parent, const char* name)
{
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(QString::fromLatin1(name));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(1);
    bevel->hide();
    return bevel;
}

// Labels and lines are drawn on their parent and take no focus: they get no tab order.
bool IsGraphicControl(const QWidget* widget)
{
    if (qobject_cast<const QLabel*>(widget))
        return true;
    if (const auto* frame = qobject_cast<const QFrame*>(widget))
        return frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine;
    return false;
}

bool IsMultiLineEdit(const QWidget* widget)
{
    return qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

// A widget that never had the property set counts as taking returns; it needs a value that reads
// as false to turn this off.
bool TakesReturns(const QWidget* widget)
{
    const QVariant want = widget->property(TBaseDialogForm::WantReturnsProperty);
    return !want.isValid() || want.toBool();
}

bool IsPlainLineEdit(const QWidget* widget)
{
    if (!qobject_cast<const QLineEdit*>(widget))
        return false;
    // The edit part of a combo box or spin box is not an edit box of the dialog's own.
    const QWidget* owner = widget->parentWidget();
    return !(qobject_cast<const QComboBox*>(owner) || qobject_cast<const QAbstractSpinBox*>(owner));
}

bool IsXmlReserved(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('&') || c == QLatin1Char('\'') || c == QLatin1Char('<')
           || c == QLatin1Char('>');
}

}  // namespace

// The font is set before CreateComponents() because the bold title font is copied from it. The
// size is set before because SetAlign() and SetAnchor() record each parent's size at that moment:
// with another width there, the next resize would shift the buttons by a wrong distance, as their
// positions are meant for a width of 429.
TBaseDialogForm::TBaseDialogForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("BaseDialogForm"));
    setWindowTitle(QStringLiteral("BaseDialogForm"));
    setFont(DialogFont());
    QPalette face = palette();
    face.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(face);
    setFixedSize(DesignWidth, DesignHeight);
    CreateComponents();
    Realign();
}

// The application holds the filter just while key preview is on, so there is nothing to remove
// otherwise.
TBaseDialogForm::~TBaseDialogForm()
{
    if (m_keyPreview)
        qApp->removeEventFilter(this);
}

void TBaseDialogForm::CreateComponents()
{
    PanelHead = new QFrame(this);
    PanelHead->setObjectName(QStringLiteral("PanelHead"));
    PanelHead->setFrameShape(QFrame::NoFrame);
    PanelHead->setGeometry(0, 0, DesignWidth, 25);

    LabelDesc = new QLabel(PanelHead);
    LabelDesc->setObjectName(QStringLiteral("LabelDesc"));
    LabelDesc->setGeometry(56, 6, DesignWidth - 56 - 8, 16);
    LabelDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // A label one pixel high with a filled background serves as the line under the head.
    lblSubTitleBottomLine = new QLabel(PanelHead);
    lblSubTitleBottomLine->setObjectName(QStringLiteral("lblSubTitleBottomLine"));
    lblSubTitleBottomLine->setFixedHeight(1);
    lblSubTitleBottomLine->setAutoFillBackground(true);
    QPalette line = lblSubTitleBottomLine->palette();
    line.setColor(QPalette::Window, QColor(160, 160, 164));
    lblSubTitleBottomLine->setPalette(line);

    LabelTitle = new QLabel(PanelHead);
    LabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    QFont bold = font();
    bold.setBold(true);
    LabelTitle->setFont(bold);
    LabelTitle->setGeometry(10, 6, 200, 16);
    LabelTitle->hide();

    ImageTool = new QLabel(PanelHead);
    ImageTool->setObjectName(QStringLiteral("ImageTool"));
    ImageTool->setGeometry(18, 89, 32, 40);
    ImageTool->hide();

    imgbg = new QLabel(PanelHead);
    imgbg->setObjectName(QStringLiteral("imgbg"));
    imgbg->setGeometry(192, 80, 105, 105);

    Bevel1 = MakeBevel(this, "Bevel1");
    Bevel2 = MakeBevel(this, "Bevel2");

    PanelFoot = new QFrame(this);
    PanelFoot->setObjectName(QStringLiteral("PanelFoot"));
    PanelFoot->setFrameShape(QFrame::NoFrame);
    PanelFoot->setGeometry(0, DesignHeight - 41, DesignWidth, 41);

    BBtnOK = MakeButton(PanelFoot, "BBtnOK", QStringLiteral("确定"), QStringLiteral(":/images/btn_ok.png"), 222);
    BBtnCancel = MakeButton(PanelFoot, "BBtnCancel", QStringLiteral("取消"), QStringLiteral(":/images/btn_cancel.png"), 326);
    QWidget::setTabOrder(BBtnOK, BBtnCancel);
    connect(BBtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // Widgets on the same side stack in the order of these calls. The foot takes y 281 to 321 of
    // the 322 pixels; Bevel2, registered after it, gets y 280 when it is visible.
    SetAlign(PanelHead, TAlign::Top);
    SetAlign(Bevel1, TAlign::Top);
    SetAlign(PanelFoot, TAlign::Bottom);
    SetAlign(Bevel2, TAlign::Bottom);
    SetAlign(lblSubTitleBottomLine, TAlign::Bottom);
    // Anchored distances follow from the geometry set above: in the 429 wide foot OK keeps 122
    // pixels to the right edge and Cancel 18.
    SetAnchor(LabelDesc, TAnchor::LeftRight);
    SetAnchor(BBtnOK, TAnchor::Right);
    SetAnchor(BBtnCancel, TAnchor::Right);
}

// The flag is set before the virtual call, so a nested Create() does nothing. Called from a
// constructor, FormCreate() resolves to the class under construction; a class derived further
// would then not get its own override run, because the flag is already set.
void TBaseDialogForm::Create()
{
    if (m_created)
        return;
    m_created = true;
    FormCreate();
}

void TBaseDialogForm::FormCreate()
{
    // An image that is already set is kept together with its geometry.
    if (ImageTool->pixmap().isNull()) {
        ImageTool->setGeometry(10, 3, 40, 32);
        QPixmap tools(QStringLiteral(":/MAP_TOOLS"));
        if (!tools.isNull()) {
            // Transparent like the designer's images: the bottom-left pixel's colour is the
            // background.
            const QColor background = tools.toImage().pixelColor(0, tools.height() - 1);
            tools.setMask(tools.createMaskFromColor(background));
        }
        ImageTool->setPixmap(tools);
        ImageTool->setScaledContents(true);
    }
    // Comes after the image so that the widgets a descendant's constructor made are sorted; those
    // created later in an override of FormCreate() need another ArrangeTabOrder().
    ArrangeTabOrder();
    kyPubUtils::ApplyDialogSkin(this, 0);
}

// These are hidden again on every show, so an override that wants one of them visible must show it
// after calling this method.
void TBaseDialogForm::FormShow()
{
    LabelTitle->hide();
    ImageTool->hide();
    Bevel1->hide();
    Bevel2->hide();
    // The window system draws the frame anew by itself here; nothing to refresh.
}

void TBaseDialogForm::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they must not run the form steps again.
    if (!event->spontaneous()) {
        Create();
        FormShow();
        Realign();
        // Placed on the first show only, so a dialog the user has moved reopens where it was left.
        if (!m_shown) {
            m_shown = true;
            PlaceOnScreen();
        }
    }
    QDialog::showEvent(event);
}

void TBaseDialogForm::PlaceOnScreen()
{
    if (m_position == TPosition::Designed)
        return;
    QWidget* over = nullptr;
    if (m_position == TPosition::MainFormCenter) {
        // Without a parent the active window stands in; with neither, the primary screen is used
        // below.
        over = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
        if (over == this)
            over = nullptr;
    }
    QRect area;
    if (over)
        area = over->frameGeometry();
    else if (QScreen* screen = QApplication::primaryScreen())
        area = screen->availableGeometry();
    // Takes the middle of the area minus half the dialog. For a window of 1000 x 700 at (100, 50)
    // the centre is (599, 399), the dialog's own is (214, 160), so it moves to (385, 239).
    if (area.isValid())
        move(area.center() - rect().center());
}

// Qt holds back the resize event of a hidden widget until it is shown, so the layout is run here
// directly.
void TBaseDialogForm::SetClientSize(int width, int height)
{
    setFixedSize(width, height);
    Realign();
}

// QDialog calls this for the close box as well. Its own version would end with 0, which equals
// mrNone, and callers could not tell a cancel from no result.
void TBaseDialogForm::reject()
{
    done(mrCancel);
}

void TBaseDialogForm::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter arrives with KeypadModifier set, so that modifier is let through.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Escape) {
            // Esc presses Cancel, when it can be pressed at all.
            if (BBtnCancel->isVisibleTo(this) && BBtnCancel->isEnabled())
                BBtnCancel->click();
            // Accepted even when Cancel is hidden or disabled: otherwise QDialog would handle Esc
            // itself and close the dialog.
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // The buttons have auto-default switched off and so ignore Enter themselves; the click
            // is made here for the one with the focus.
            if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
                button->click();
                event->accept();
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

// --- Alignment and anchors ---------------------------------------------------------------

bool TBaseDialogForm::IsManaged(const QWidget* parent) const
{
    return std::any_of(m_managed.begin(), m_managed.end(), [parent](const Managed& m) { return m.parent == parent; });
}

// Records the parent's present size as the base from which Layout() measures the next change of
// width. The returned pointer goes into a vector and holds until the next parent is added.
TBaseDialogForm::Managed* TBaseDialogForm::Manage(QWidget* parent)
{
    for (Managed& m : m_managed)
        if (m.parent == parent)
            return &m;
    parent->installEventFilter(this);
    m_managed.push_back({parent, parent->size()});
    return &m_managed.back();
}

// Setting a control again changes its alignment but keeps its place in the stacking order. The
// event filter on the control lets its parent be laid out anew when the control is hidden, shown
// or resized.
void TBaseDialogForm::SetAlign(QWidget* control, TAlign align)
{
    if (!control || !control->parentWidget())
        return;
    auto it = std::find_if(m_aligned.begin(), m_aligned.end(), [control](const Aligned& a) { return a.control == control; });
    if (it != m_aligned.end())
        it->align = align;
    else if (align != TAlign::None) {
        m_aligned.push_back({control, align});
        control->installEventFilter(this);
    }
    Manage(control->parentWidget());
    Layout(control->parentWidget());
}

// Call it once per control: a second call adds a second entry, and Layout() applies both.
void TBaseDialogForm::SetAnchor(QWidget* control, TAnchor anchor)
{
    if (!control || !control->parentWidget())
        return;
    m_anchored.push_back({control, anchor});
    Manage(control->parentWidget());
}

void TBaseDialogForm::Realign()
{
    // Outer parents first, so that inner ones see their final size.
    Layout(this);
    // Counting by index stays valid when m_managed grows on the way, which an iterator would not.
    for (size_t i = 0; i < m_managed.size(); ++i)
        if (QWidget* parent = m_managed[i].parent)
            Layout(parent);
}

void TBaseDialogForm::Layout(QWidget* parent)
{
    // Moving children sends events that lead back here; a parent already in work is left alone, or
    // the calls would never settle.
    if (!parent || m_inLayout.contains(parent))
        return;
    m_inLayout.append(parent);
    Managed* managed = Manage(parent);
    const QSize now = parent->size();
    // From width 429 to 500 dx is 71: the OK button moves from x 222 to 293, and LabelDesc grows
    // from 365 to 436.
    const int dx = now.width() - managed->size.width();
    // Stored before the children move, so the same difference is not applied twice.
    managed->size = now;
    if (dx != 0) {
        for (const Anchored& a : m_anchored) {
            if (!a.control || a.control->parentWidget() != parent)
                continue;
            QRect g = a.control->geometry();
            if (a.anchor == TAnchor::Right)
                g.translate(dx, 0);
            else
                g.setWidth(std::max(0, g.width() + dx));
            a.control->setGeometry(g);
        }
    }

    // Top and bottom controls cut their strips off the free rectangle one after the other; hidden
    // ones are skipped and cost no room.
    QRect free = parent->rect();
    std::vector<std::pair<QWidget*, QRect>> placed;
    for (const Aligned& a : m_aligned) {
        QWidget* c = a.control;
        if (!c || c->parentWidget() != parent || !c->isVisibleTo(parent))
            continue;
        if (a.align == TAlign::Top) {
            placed.push_back({c, QRect(free.left(), free.top(), free.width(), c->height())});
            free.setTop(free.top() + c->height());
        } else if (a.align == TAlign::Bottom) {
            placed.push_back({c, QRect(free.left(), free.bottom() + 1 - c->height(), free.width(), c->height())});
            free.setBottom(free.bottom() - c->height());
        }
    }
    // Client controls come in a second pass, whatever their place in the list, because they take
    // what the strips have left over.
    for (const Aligned& a : m_aligned) {
        QWidget* c = a.control;
        if (c && a.align == TAlign::Client && c->parentWidget() == parent && c->isVisibleTo(parent))
            placed.push_back({c, QRect(free.topLeft(), QSize(std::max(0, free.width()), std::max(0, free.height())))});
    }
    // The rectangles are applied after they are all known, since setGeometry() can run event
    // handlers in between.
    for (const auto& [control, rect] : placed) {
        if (control->geometry() != rect)
            control->setGeometry(rect);
        if (IsManaged(control))
            Layout(control);  // its own aligned or anchored children
    }
    m_inLayout.removeOne(parent);
}

bool TBaseDialogForm::eventFilter(QObject* watched, QEvent* event)
{
    if (m_keyPreview && event->type() == QEvent::KeyPress && KeyPreviewFilter(watched, event))
        return true;
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            // A parent's new size concerns its children, an aligned control's new size or
            // visibility concerns its siblings; a panel can be both.
            if (event->type() == QEvent::Resize && IsManaged(widget))
                Layout(widget);
            const bool isAligned = std::any_of(m_aligned.begin(), m_aligned.end(),
                                               [widget](const Aligned& a) { return a.control == widget; });
            if (isAligned)
                Layout(widget->parentWidget());
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// --- Tab order --------------------------------------------------------------------------

int TBaseDialogForm::CompareControlPositions(const QWidget* a, const QWidget* b)
{
    // Positions are relative to each widget's own parent, so the comparison makes sense between
    // siblings. One pixel of height outweighs any distance sideways: (300, 10) comes before (0,
    // 11).
    if (!a || !b || a == b)
        return 0;
    if (a->y() != b->y())
        return a->y() - b->y();
    return a->x() - b->x();
}

void TBaseDialogForm::ArrangeTabOrder()
{
    // The positions are compared below, so they must be final first.
    Realign();
    QList<QWidget*> controls;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && !IsGraphicControl(widget))
            controls.append(widget);
    }
    if (controls.size() < 2)
        return;
    doListSort(controls, &TBaseDialogForm::CompareControlPositions);

    // A control's place in the tab order is the place of everything focusable inside it; the
    // order inside a control stays as it was.
    QList<QWidget*> current;
    // The focus chain is a ring through the dialog, so coming back to the dialog ends the walk.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        current.append(w);
    // Collects the Tab stops control by control in sorted order. Widgets with a focus proxy are
    // left out, as they pass the focus on to another widget.
    QList<QWidget*> chain;
    for (QWidget* control : controls)
        for (QWidget* w : current)
            if ((w == control || control->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                chain.append(w);
    // setTabOrder treats the chain as a ring and may leave a correct cycle starting in the
    // middle; between two fresh stops at the end of the ring the order is laid out from its
    // start, and with the stops gone the first control follows the dialog itself.
    QWidget head(this);
    QWidget tail(this);
    head.setFocusPolicy(Qt::TabFocus);
    tail.setFocusPolicy(Qt::TabFocus);
    QWidget* previous = &head;
    for (QWidget* w : chain) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// --- Key preview ------------------------------------------------------------------------

void TBaseDialogForm::SetKeyPreview(bool on)
{
    if (on == m_keyPreview)
        return;
    m_keyPreview = on;
    // The application sees a key before the focused control does.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TBaseDialogForm::KeyPreviewFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sits on the application and sees the keys of other windows too.
    if (!widget || widget->window() != this)
        return false;
    // Once per key: at the control that has the focus (the dialog itself when none has).
    QWidget* focused = QApplication::focusWidget();
    if (widget != (focused && focused->window() == this ? focused : this))
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    QChar key;
    if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
        // A focused button takes Enter as a click before any key handler sees it.
        if (qobject_cast<QPushButton*>(widget))
            return false;
        key = QChar(13);
    }
    else if (keyEvent->text().size() == 1)
        key = keyEvent->text().at(0);
    else
        return false;
    FormKeyPress(this, key);
    // A handler that set the key to 0 has used it up: returning true keeps the event from the
    // focused control.
    return key.isNull();
}

void TBaseDialogForm::FormKeyPress(QObject*, QChar& key)
{
    QWidget* focused = focusWidget();
    if (key == QChar(13)) {
        // A dialog that stays on top leaves Enter to the focused control.
        const bool normalStyle = !(windowFlags() & Qt::WindowStaysOnTopHint);
        if (!normalStyle)
            return;
        if (focused && IsMultiLineEdit(focused) && TakesReturns(focused))
            return;
        // Cleared so that the control being left does not get the Enter as well.
        key = QChar();
        focusNextPrevChild(true);
        return;
    }
    // Editable combo and spin boxes still accept these characters, since IsPlainLineEdit() turns
    // down their inner edits.
    if (IsXmlReserved(key) && focused && IsPlainLineEdit(focused))
        key = QChar();
}

// A strip of 32 x 16 gives two glyphs of 16 x 16; with an odd width the last column is dropped. An
// image that fails to load gives an empty icon.
QIcon TBaseDialogForm::TwoStateIcon(const QString& strip)
{
    const QPixmap pixmap(strip);
    QIcon icon;
    if (pixmap.isNull())
        return icon;
    const int half = pixmap.width() / 2;
    icon.addPixmap(pixmap.copy(0, 0, half, pixmap.height()), QIcon::Normal);
    icon.addPixmap(pixmap.copy(half, 0, half, pixmap.height()), QIcon::Disabled);
    return icon;
}
