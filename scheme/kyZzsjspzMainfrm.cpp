/*
 * Builds and runs the window that keeps tax scheme templates in a tree on the left and the
 * selected template's items in a list on the right. Selecting a node stores its id, name and type
 * in the CurrentTemplate fields, and the commands, the export and the server requests read those
 * rather than the tree. Data comes through BussinessMethod as XML and is turned into a recordset;
 * a negative result means failure. Market and security category go to the server with each item
 * request, while the code or name text and the flag only filter the rows already loaded. The
 * construction order matters, because the tool bars borrow icons and actions from the list frame,
 * and two "attached" flags keep change handlers quiet while boxes and tree are filled.
 */
#include "scheme/kyZzsjspzMainfrm.h"

#include "framework/Base_ListFrame.h"
#include "host/TKyEdit.h"
#include "host/TRepExportExcel.h"
#include "host/TRepPrintAction.h"
#include "host/TVariantList.h"
#include "host/TkyComboBoxValue.h"
#include "host/XmlText.h"
#include "host/kyMsgBox.h"
#include "host/kyfaLib.h"
#include "items/ItemEditorEntries.h"
#include "module/kyPubUtils.h"
#include "platform/EDatabaseError.h"
#include "platform/TADODataSet.h"
#include "platform/TAction.h"
#include "platform/TActionList.h"
#include "platform/TColumnEh.h"
#include "platform/TDBGridEh.h"
#include "platform/TImageList.h"
#include "platform/TToolButton.h"
#include "scheme/TMyNode.h"
#include "scheme/kyZzsjspzCopyTo.h"
#include "templates/TemplateRoutines.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Compared with the caption of the selected node, not with an id, by acEditFaUpdate and
// TemplateTestPasses. Renaming the template on the server without changing this text would lift
// those locks.
const QString kPublicTemplateName = QStringLiteral("公共模板");
// FillFlagBox removes every dictionary entry whose value is not in this list. The comparison is on
// text, so a value "01" would not count as "1".
const QStringList kOfferedFlags = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                   QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                   QStringLiteral("7"), QStringLiteral("10"), QStringLiteral("11")};

// Icon 1 of the tree's image list: a small sheet with lines, 20 x 20.
QIcon TreeNodeIcon()
{
    QPixmap pixmap(20, 20);
    // A new pixmap has undefined content, so it must be cleared before anything is drawn around
    // the sheet's rounded corners.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 90, 160), 1));
    p.setBrush(QColor(235, 243, 252));
    // The half-pixel offsets let the one-pixel outline cover whole pixels: a stroke centred on 3.5
    // fills the column from 3 to 4, so it stays sharp with antialiasing on.
    p.drawRoundedRect(QRectF(3.5, 2.5, 13, 15), 1.5, 1.5);
    p.setPen(QPen(QColor(70, 120, 190), 1));
    // Draws three lines, at y = 6, 9 and 12; the next step, 15, is past the limit.
    for (int y = 6; y <= 14; y += 3)
        p.drawLine(6, y, 14, y);
    return QIcon(pixmap);
}

// A flat tool bar: a strip of tool buttons with their captions under the icons. Plain widgets
// rather than a QToolBar, whose buttons could not follow their actions' visibility.
QWidget* NewToolBar(const QString& name, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(name);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    // The closing stretch pushes the buttons to the left. AddToBar relies on it being the last
    // entry of the row.
    row->addStretch(1);
    return bar;
}

void AddToBar(QWidget* bar, QWidget* button)
{
    // The cast is unchecked, so the bar must come from NewToolBar, which gives it a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    // With three buttons and the stretch the count is 4, so the next button goes in at index 3 and
    // the stretch moves to 4. Buttons therefore appear in the order of the calls.
    row->insertWidget(row->count() - 1, button);  // before the closing stretch
}

TToolButton* AddButton(QWidget* bar, const QString& name, TAction* action, TImageList* images)
{
    auto* button = new TToolButton(action, images, bar);
    button->setObjectName(name);
    button->setAutoRaise(true);
    AddToBar(bar, button);
    return button;
}

// A tool button with its own caption and icon and a click handler instead of an action.
TToolButton* AddPlainButton(QWidget* bar, const QString& name, const QString& caption, const QIcon& icon)
{
    auto* button = new TToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Takes the class's default size explicitly, as this button is built without an action or
    // image list.
    button->setFixedSize(TToolButton::DefaultWidth, TToolButton::DefaultHeight);
    AddToBar(bar, button);
    return button;
}

// A filter box as wide as designed, narrower when the window is small.
void FitWidth(QWidget* box, int width)
{
    // The box may shrink to half its design width: one designed for 150 pixels ranges from 75 to
    // 150.
    box->setMinimumWidth(width / 2);
    box->setMaximumWidth(width);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QLabel* NewLabel(const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Element i of a NodeID as text (a key of several fields is a list).
QString KeyPart(const QVariant& nodeId, int index)
{
    // The item list's keys follow the look fields "L_SX,VC_CODE" set in SetupItemList, so index 0
    // is read as the row number and index 1 as the code. An index past the end gives an empty
    // string instead of an out-of-range access.
    const QVariantList parts = nodeId.toList();
    return index < parts.size() ? parts.at(index).toString() : QString();
}

// A text searched for literally inside a quoted filter value.
QString QuotedForFilter(QString text)
{
    // Doubles each apostrophe so that it cannot end the quoted value early: A'1 becomes A''1.
    return text.replace(QLatin1Char('\''), QLatin1String("''"));
}

bool ReadRows(const QVariant& result, RecordsetPtr& rows)
{
    // The byte array must stay in a local variable, since the parser is given a bare pointer into
    // it.
    const QByteArray text = result.toByteArray();
    XmlToRecordSet(text.constData(), static_cast<size_t>(text.size()), rows);
    // False means that no recordset was produced. A recordset without rows still gives true, so
    // callers that need rows must check the count themselves.
    return rows != nullptr;
}

}  // namespace

TfrmkyZzsjspzMain::TfrmkyZzsjspzMain(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmkyZzsjspzMain"));
    setWindowTitle(QStringLiteral("增值税计税方案配置"));
    QFont f = font();
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(12);
    setFont(f);
    resize(1247, 735);
    setWindowState(Qt::WindowMaximized);

    // Has to exist before CreateRightPanel, because CreateItemList attaches it to the list frame.
    ADOReceivePath = new TADODataSet(this);
    ADOReceivePath->setObjectName(QStringLiteral("ADOReceivePath"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    CreateRightPanel();  // the tree's tool bar takes its icons from the list frame
    CreateLeftPanel();
    // The layout order, not the creation order, decides the position: the tree panel is built
    // second but stands on the left, and only the right panel stretches.
    layout->addWidget(Panel2);
    layout->addWidget(Panel1, 1);
    // Runs last because it binds handlers on the list frame and fills the combo boxes, all of
    // which the two panel methods create. The templates themselves are not loaded until the window
    // is shown.
    FormCreate();
}

TfrmkyZzsjspzMain::~TfrmkyZzsjspzMain() = default;

// ---------------------------------------------------------------------------------------
// Layout

void TfrmkyZzsjspzMain::CreateLeftPanel()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedWidth(273);
    auto* column = new QVBoxLayout(Panel2);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ActionList2 = new TActionList(this, QStringLiteral("ActionList2"));
    // This action gets no update handler, so adding a template is not tied to the selected node,
    // unlike the three actions that follow.
    acAddFa = ActionList2->Add(QStringLiteral("acAddFa"), QStringLiteral("新增"));
    acAddFa->SetImageIndex(15);
    acAddFa->OnExecute.Bind(this, &TfrmkyZzsjspzMain::acAddFaExecute);
    acEditFa = ActionList2->Add(QStringLiteral("acEditFa"), QStringLiteral("编辑"));
    acEditFa->SetImageIndex(8);
    acEditFa->OnExecute.Bind(this, &TfrmkyZzsjspzMain::acEditFaExecute);
    acEditFa->OnUpdate.Bind(this, &TfrmkyZzsjspzMain::acEditFaUpdate);
    acCopy = ActionList2->Add(QStringLiteral("acCopy"), QStringLiteral("复制"));
    acCopy->SetImageIndex(4);
    acCopy->OnExecute.Bind(this, &TfrmkyZzsjspzMain::acCopyExecute);
    acCopy->OnUpdate.Bind(this, &TfrmkyZzsjspzMain::acCopyUpdate);
    acDeleteFa = ActionList2->Add(QStringLiteral("acDeleteFa"), QStringLiteral("删除"));
    acDeleteFa->SetImageIndex(0);
    acDeleteFa->OnExecute.Bind(this, &TfrmkyZzsjspzMain::acDeleteFaExecute);
    acDeleteFa->OnUpdate.Bind(this, &TfrmkyZzsjspzMain::acDeleteFaUpdate);

    // Borrowed from the list frame, so CreateRightPanel must have run by now. The image indexes
    // set on the actions above refer to this list.
    TImageList* images = BaseListFrame1->ImageList;
    tlb1 = NewToolBar(QStringLiteral("tlb1"), Panel2);
    btnAddFa = AddButton(tlb1, QStringLiteral("btnAddFa"), acAddFa, images);
    btnEditFa = AddButton(tlb1, QStringLiteral("btnEditFa"), acEditFa, images);
    btnCopy = AddButton(tlb1, QStringLiteral("btnCopy"), acCopy, images);
    btnDeleteFa = AddButton(tlb1, QStringLiteral("btnDeleteFa"), acDeleteFa, images);
    column->addWidget(tlb1);

    Panel4 = new QWidget(Panel2);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(38);
    auto* search = new QHBoxLayout(Panel4);
    search->setContentsMargins(6, 6, 6, 6);
    Label1 = new QLabel(QStringLiteral("方案名称"), Panel4);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtQuery = new TKyEdit(Panel4);
    edtQuery->setObjectName(QStringLiteral("edtQuery"));
    btnQuery = new QPushButton(QStringLiteral("查询"), Panel4);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    btnQuery->setFixedWidth(50);
    search->addWidget(Label1);
    search->addWidget(edtQuery, 1);
    search->addWidget(btnQuery);
    column->addWidget(Panel4);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmkyZzsjspzMain::btnQueryClick);

    ilTreeView = new TImageList(QSize(20, 20), this);
    // LoadTemplates asks for the same index, 1, when it gives each node its icon.
    ilTreeView->SetIcon(1, TreeNodeIcon());
    tvZtfa = new QTreeWidget(Panel2);
    tvZtfa->setObjectName(QStringLiteral("tvZtfa"));
    tvZtfa->setHeaderHidden(true);
    tvZtfa->setRootIsDecorated(false);
    tvZtfa->setIndentation(23);
    tvZtfa->setIconSize(QSize(20, 20));
    tvZtfa->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvZtfa->setSelectionMode(QAbstractItemView::SingleSelection);
    // Selected nodes on blue with white text, also without focus; 27-pixel rows.
    tvZtfa->setStyleSheet(QStringLiteral(
        "QTreeWidget::item { height: 27px; }"
        "QTreeWidget::item:selected, QTreeWidget::item:selected:!active { background: #0000FF; color: #FFFFFF; }"));
    column->addWidget(tvZtfa, 1);
    // This signal also fires while the tree is cleared and refilled; tvZtfaCurrentChanged ignores
    // it as long as m_treeChangeAttached is false.
    connect(tvZtfa, &QTreeWidget::currentItemChanged, this, &TfrmkyZzsjspzMain::tvZtfaCurrentChanged);
}

void TfrmkyZzsjspzMain::CreateRightPanel()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* column = new QVBoxLayout(Panel1);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The list frame comes first because CreateItemToolBar uses its actions and images. The
    // widgets are then stacked in another order: tool bar, filter strip, list.
    CreateItemList();
    CreateItemToolBar();
    CreateFilterStrip();
    column->addWidget(ToolBar1);
    column->addWidget(Panel3);
    column->addWidget(BaseListFrame1, 1);
}

void TfrmkyZzsjspzMain::CreateItemList()
{
    BaseListFrame1 = new TBaseListFrame(Panel1);
    BaseListFrame1->setObjectName(QStringLiteral("BaseListFrame1"));
    QFont f = BaseListFrame1->font();
    f.setPixelSize(13);
    BaseListFrame1->setFont(f);
    BaseListFrame1->SetDataSet(ADOReceivePath);

    // One row of the table below: the dataset field, the heading, the width in pixels and the
    // alignment of the cells. Headings are centred whatever the cell alignment is.
    struct ColumnDesign {
        const char* field;
        QString title;
        int width;
        Qt::Alignment cells;
    };
    const ColumnDesign columns[] = {
        {"l_sx", QStringLiteral("序号"), 30, Qt::AlignHCenter | Qt::AlignVCenter},
        {"VC_CODE", QStringLiteral("属性代码"), 120, Qt::AlignLeft | Qt::AlignVCenter},
        {"VC_NAME_HS", QStringLiteral("属性名称"), 200, Qt::AlignLeft | Qt::AlignVCenter},
        {"JTBZNAME", QStringLiteral("计提标志"), 200, Qt::AlignLeft | Qt::AlignVCenter},
        {"VC_JMSXZDM", QStringLiteral("减免性质代码"), 120, Qt::AlignHCenter | Qt::AlignVCenter},
        {"EN_ZZSL", QStringLiteral("计提比例（%）"), 120, Qt::AlignLeft | Qt::AlignVCenter},
    };
    for (const ColumnDesign& design : columns) {
        TColumnEh* column = BaseListFrame1->FindColumn(QString::fromLatin1(design.field), true);
        column->Title().SetCaption(design.title);
        column->Title().SetAlignment(Qt::AlignCenter);
        column->SetWidth(design.width);
        column->SetAlignment(design.cells);
        column->SetCheckboxes(false);
    }
    // The frame's own search is disabled and hidden as well; in this window the filter strip
    // narrows the list.
    BaseListFrame1->acFind->SetEnabled(false);
    BaseListFrame1->acFind->SetVisible(false);
    BaseListFrame1->SetFindEnabled(false);
    // These three handlers tie the frame's add, edit and delete actions to the user's rights, the
    // selected template and the selected rows.
    BaseListFrame1->acAdd->OnUpdate.Bind(this, &TfrmkyZzsjspzMain::BaseListFrame1acAddUpdate);
    BaseListFrame1->acEdit->OnUpdate.Bind(this, &TfrmkyZzsjspzMain::BaseListFrame1acEditUpdate);
    BaseListFrame1->acDel->OnUpdate.Bind(this, &TfrmkyZzsjspzMain::BaseListFrame1acDelUpdate);
}

void TfrmkyZzsjspzMain::CreateItemToolBar()
{
    actOther = new TActionList(this, QStringLiteral("actOther"));
    actCopyTo = actOther->Add(QStringLiteral("actCopyTo"), QStringLiteral("复制到"));
    actCopyTo->SetImageIndex(4);
    actCopyTo->OnExecute.Bind(this, &TfrmkyZzsjspzMain::actCopyToExecute);
    actCopyTo->OnUpdate.Bind(this, &TfrmkyZzsjspzMain::actCopyToUpdate);

    TImageList* images = BaseListFrame1->ImageList;
    ToolBar1 = NewToolBar(QStringLiteral("ToolBar1"), Panel1);
    // Most buttons here run the frame's own actions. What adding, opening, editing, deleting and
    // refreshing do for this window is bound in SetupItemList.
    btnView = AddButton(ToolBar1, QStringLiteral("btnView"), BaseListFrame1->acOpen, images);
    btnacAdd = AddButton(ToolBar1, QStringLiteral("btnacAdd"), BaseListFrame1->acAdd, images);
    ToolButton2 = AddButton(ToolBar1, QStringLiteral("ToolButton2"), BaseListFrame1->acEdit, images);
    btnCopyTo = AddButton(ToolBar1, QStringLiteral("btnCopyTo"), actCopyTo, images);
    btnacDel = AddButton(ToolBar1, QStringLiteral("btnacDel"), BaseListFrame1->acDel, images);
    ToolButton4 = AddButton(ToolBar1, QStringLiteral("ToolButton4"), BaseListFrame1->acRefresh, images);
    // Export and print have no action behind them, so they take their icons by index and are
    // connected to click handlers below.
    btn1 = AddPlainButton(ToolBar1, QStringLiteral("btn1"), QStringLiteral("导出"), images->Icon(9));
    btn2 = AddPlainButton(ToolBar1, QStringLiteral("btn2"), QStringLiteral("打印"), images->Icon(19));
    ToolButton5 = AddButton(ToolBar1, QStringLiteral("ToolButton5"), BaseListFrame1->acClose, images);
    connect(btn1, &QToolButton::clicked, this, &TfrmkyZzsjspzMain::btn1Click);
    connect(btn2, &QToolButton::clicked, this, &TfrmkyZzsjspzMain::btn2Click);
}

void TfrmkyZzsjspzMain::CreateFilterStrip()
{
    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(37);
    auto* strip = new QHBoxLayout(Panel3);
    strip->setContentsMargins(6, 6, 6, 6);
    strip->setSpacing(6);

    cbbdmmc = new TkyComboBoxValue(Panel3);
    cbbdmmc->setObjectName(QStringLiteral("cbbdmmc"));
    cbbdmmc->SetDropDownCount(16);
    cbbdmmc->AddItemValue(QStringLiteral("属性代码"), QStringLiteral("1"));
    cbbdmmc->AddItemValue(QStringLiteral("属性名称"), QStringLiteral("2"));
    // Chosen before the signals are connected at the end of this method, so the initial choice
    // does not run cbbdmmcChange and move the focus.
    cbbdmmc->SetItemIndex(0);
    FitWidth(cbbdmmc, 90);
    edtItem = new TKyEdit(Panel3);
    edtItem->setObjectName(QStringLiteral("edtItem"));
    FitWidth(edtItem, 150);

    // Makes an empty box for the strip. The entries are added later by FillFlagBox and
    // FillCategoryLists.
    auto newBox = [this](const QString& name, int width) {
        auto* box = new TkyComboBoxValue(Panel3);
        box->setObjectName(name);
        box->SetDropDownCount(16);
        FitWidth(box, width);
        return box;
    };
    cbbJtbz = newBox(QStringLiteral("cbbJtbz"), 150);
    cbSclb = newBox(QStringLiteral("cbSclb"), 130);
    cbZqlb = newBox(QStringLiteral("cbZqlb"), 130);

    btnBQBtn = new QPushButton(QStringLiteral("科目属性补齐"), Panel3);
    btnBQBtn->setObjectName(QStringLiteral("btnBQBtn"));
    btnBQBtn->setFixedSize(90, 25);

    strip->addWidget(cbbdmmc);
    strip->addWidget(edtItem);
    strip->addSpacing(8);
    strip->addWidget(NewLabel(QStringLiteral("计提标志"), Panel3));
    strip->addWidget(cbbJtbz);
    strip->addWidget(NewLabel(QStringLiteral("市场类别"), Panel3));
    strip->addWidget(cbSclb);
    strip->addWidget(NewLabel(QStringLiteral("证券类别"), Panel3));
    strip->addWidget(cbZqlb);
    strip->addStretch(1);
    strip->addWidget(btnBQBtn);

    // textChanged fires for changes made by code too, so emptying the box from tvZtfaChange or
    // cbbdmmcChange also clears the text filter.
    connect(edtItem, &QLineEdit::textChanged, this, &TfrmkyZzsjspzMain::edtItemChange);
    connect(cbbdmmc, &TkyComboBoxValue::Change, this, &TfrmkyZzsjspzMain::cbbdmmcChange);
    connect(cbbJtbz, &TkyComboBoxValue::Change, this, &TfrmkyZzsjspzMain::cbbJtbzCloseUp);
    // The flag is tested on each change, so filling the two category boxes in FillCategoryLists
    // does not send item requests to the server.
    connect(cbSclb, &TkyComboBoxValue::Change, this, [this] { if (m_categoryChangeAttached) cbSclbChange(); });
    connect(cbZqlb, &TkyComboBoxValue::Change, this, [this] { if (m_categoryChangeAttached) cbSclbChange(); });
    connect(btnBQBtn, &QPushButton::clicked, this, &TfrmkyZzsjspzMain::btnBQBtnClick);
}

// ---------------------------------------------------------------------------------------
// Creation and showing

void TfrmkyZzsjspzMain::FormCreate()
{
    RightsWord = -1;
    RightsWord = GetFormGrantFunc(this);
    SetupItemList();
}

void TfrmkyZzsjspzMain::SetupItemList()
{
    // The field order fixes the layout of the node keys: KeyPart reads the number at 0 and the
    // code at 1. Changing it here means changing the indexes in SelectedCodes, DeleteItems,
    // OpenItem and EditItems.
    BaseListFrame1->SetLookField(QStringLiteral("L_SX,VC_CODE"));
    BaseListFrame1->OnDelNode.Bind(this, &TfrmkyZzsjspzMain::DeleteItems);
    BaseListFrame1->OnRefresh.Bind(this, &TfrmkyZzsjspzMain::RefreshItems);
    BaseListFrame1->SetMultiSelect(true);
    BaseListFrame1->SetSortEnabled(true);

    BaseListFrame1->OnAddNode.Bind(this, &TfrmkyZzsjspzMain::AddItem);
    // The open handler is handed over through a setter, so it is built as a separate event object
    // first; the other handlers are bound directly.
    TEvent<bool(const QVariant&)> open;
    open.Bind(this, &TfrmkyZzsjspzMain::OpenItem);
    BaseListFrame1->SetOnOpenNode(open);
    BaseListFrame1->OnEditNode.Bind(this, &TfrmkyZzsjspzMain::EditItems);

    FillFlagBox();
    FillCategoryLists();
}

void TfrmkyZzsjspzMain::FillFlagBox()
{
    // Fills two parallel lists, the values and their captions. Every later insertion or deletion
    // has to be made in both at the same index, or captions would stand for the wrong values.
    kyPubUtils::FillDictionary(QStringLiteral("10366"), cbbJtbz->Values(), cbbJtbz->Items());
    cbbJtbz->Items().BeginUpdate();
    cbbJtbz->Values().BeginUpdate();
    // Runs from the end so that a deletion only shifts entries already checked. Going forwards,
    // deleting index 3 would move entry 4 to 3 and the loop would skip it.
    for (int i = cbbJtbz->Values().Count() - 1; i >= 0; --i) {
        if (!kOfferedFlags.contains(cbbJtbz->Values()[i])) {
            cbbJtbz->Items().Delete(i);
            cbbJtbz->Values().Delete(i);
        }
    }
    // The "all" entry has to stay at index 0, because cbbJtbzCloseUp recognises it by its position
    // and not by the value "-1".
    cbbJtbz->Items().Insert(0, QStringLiteral("<全部>"));
    cbbJtbz->Values().Insert(0, QStringLiteral("-1"));
    cbbJtbz->Values().EndUpdate();
    cbbJtbz->Items().EndUpdate();
    cbbJtbz->SetValue(QStringLiteral("-1"));
}

void TfrmkyZzsjspzMain::FillCategoryLists()
{
    // Inserting entries and setting the index can raise Change. With the flag off, those changes
    // do not reach cbSclbChange.
    m_categoryChangeAttached = false;
    // The "all" entry is added only when the dictionary supplied something; an empty dictionary
    // leaves the box without entries.
    if (kyPubUtils::FillDictionary(QStringLiteral("市场类别"), cbSclb->Values(), cbSclb->Items()) > 0) {
        cbSclb->Items().Insert(0, QStringLiteral("<全部>"));
        // RefreshItems sends this value to the server as the category when "all" is selected.
        cbSclb->Values().Insert(0, QStringLiteral("0"));
        cbSclb->SetItemIndex(0);
    }
    if (kyPubUtils::FillDictionary(QStringLiteral("证券类别"), cbZqlb->Values(), cbZqlb->Items()) > 0) {
        cbZqlb->Items().Insert(0, QStringLiteral("<全部>"));
        cbZqlb->Values().Insert(0, QStringLiteral("0"));
        // The extra entry depends on the setting being on. AddItemValue takes caption and value
        // together, so the parallel lists stay in step.
        if (kyPubUtils::IsAddedValueSet(317))
            cbZqlb->AddItemValue(QStringLiteral("标准化票据"), QStringLiteral("34"));
        cbZqlb->SetItemIndex(0);
    }
    m_categoryChangeAttached = true;
}

void TfrmkyZzsjspzMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them avoids reloading the templates and losing the selected node.
    if (!event->spontaneous())
        FormShow();
}

void TfrmkyZzsjspzMain::FormShow() { LoadTemplates(); }

// ---------------------------------------------------------------------------------------
// Template tree

void TfrmkyZzsjspzMain::LoadTemplates()
{
    // Clearing and filling the tree changes the current item. The handler stays detached until the
    // end, so a node is not taken as selected before Templates is complete.
    m_treeChangeAttached = false;
    tvZtfa->setUpdatesEnabled(false);
    tvZtfa->clear();

    QVariant result;
    QString error;
    if (BussinessMethod("Zzsjsfapz_List", "", result, error) >= 0) {
        RecordsetPtr rows;
        if (ReadRows(result, rows) && rows->RecordCount() > 0) {
            // Sized once from the record count and then filled by index, so i must advance
            // together with the recordset.
            Templates.assign(static_cast<size_t>(rows->RecordCount()), TL_ID{});
            size_t i = 0;
            for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext(), ++i) {
                const TL_ID entry{rows->Text(QStringLiteral("l_id")), rows->Text(QStringLiteral("vc_name_mb")),
                                  rows->Text(QStringLiteral("l_type"))};
                // The node keeps its l_id, by which tvZtfaChange later finds the matching entry in
                // Templates.
                auto* node = new TMyNode(entry.l_id, entry.vc_name_mb);
                node->setIcon(0, ilTreeView->Icon(1));
                tvZtfa->addTopLevelItem(node);
                Templates[i] = entry;
            }
        }
    } else if (!error.isEmpty()) {
        kyMsgBox(error, QStringLiteral("获取树-增值税计税方案模板"), 48);
    }

    tvZtfa->expandAll();
    tvZtfa->setUpdatesEnabled(true);
    m_treeChangeAttached = true;
    if (tvZtfa->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = tvZtfa->topLevelItem(0);
        // Setting an item that is already current raises no signal, so in that case the change
        // handler is called directly. Either way the first template's items are loaded once, and
        // after a reload the selection is back on the first node.
        if (tvZtfa->currentItem() == first)
            tvZtfaChange(first);
        else
            tvZtfa->setCurrentItem(first);
    }
}

void TfrmkyZzsjspzMain::tvZtfaCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (!m_treeChangeAttached)
        return;
    // A change that would leave no node selected is refused.
    if (!current) {
        // The previous node is restored only if it is still a top-level item. Signals are blocked
        // meanwhile, so that the restoration does not call this handler again and reload the
        // items.
        if (previous && tvZtfa->indexOfTopLevelItem(previous) >= 0) {
            QSignalBlocker block(tvZtfa);
            tvZtfa->setCurrentItem(previous);
        }
        return;
    }
    tvZtfaChange(current);
}

void TfrmkyZzsjspzMain::tvZtfaChange(QTreeWidgetItem* item)
{
    // The node's own l_id picks the template, so that equal names cannot select another one.
    if (auto* node = dynamic_cast<TMyNode*>(item)) {
        for (const TL_ID& entry : Templates) {
            if (entry.l_id == node->L_ID) {
                CurrentTemplateId = entry.l_id;
                CurrentTemplateName = entry.vc_name_mb;
                CurrentTemplateType = entry.l_type;
            }
        }
    }
    // Drops the text filter of the template just left, by way of edtItemChange. The flag filter is
    // kept and goes on applying.
    edtItem->SetText(QString());
    // The fill-up button is offered only for the template with id "0", since btnBQBtnClick sends
    // no template id of its own.
    btnBQBtn->setVisible(CurrentTemplateId == QLatin1String("0"));
    // Loads the rows through RefreshItems, which is bound to the frame's OnRefresh. It must come
    // after the CurrentTemplate fields are set, as the request carries the id.
    BaseListFrame1->RefreshData();
}

void TfrmkyZzsjspzMain::btnQueryClick()
{
    const QString text = edtQuery->text();
    const int count = tvZtfa->topLevelItemCount();
    // An empty text is contained in every caption, so without this check each click would move on
    // to the next node.
    if (text.isEmpty() || count == 0)
        return;
    // With no current node this is -1, which makes the search below start at index 0.
    const int selected = tvZtfa->currentItem() ? tvZtfa->indexOfTopLevelItem(tvZtfa->currentItem()) : -1;
    for (int step = 1; step <= count; ++step) {
        // Starts after the selected node and wraps round, testing the selected node last. With 5
        // nodes and index 3 selected the order is 4, 0, 1, 2, 3, so repeated clicks step through
        // all matches.
        QTreeWidgetItem* node = tvZtfa->topLevelItem((selected + step) % count);
        if (node->text(0).contains(text, Qt::CaseSensitive)) {
            // Changing the current node also loads that template's items through
            // tvZtfaCurrentChanged.
            tvZtfa->setCurrentItem(node);
            tvZtfa->scrollToItem(node);
            edtQuery->setFocus();
            return;
        }
    }
}

QString TfrmkyZzsjspzMain::SelectedCaption() const
{
    QTreeWidgetItem* node = tvZtfa->currentItem();
    return node ? node->text(0) : QString();
}

bool TfrmkyZzsjspzMain::TemplateTestPasses() const
{
    // An empty tree passes, and so does a tree without a selection, whose caption is empty. Only a
    // selected public template fails, which keeps its items from being added to, edited or
    // deleted.
    return tvZtfa->topLevelItemCount() == 0 || SelectedCaption() != kPublicTemplateName;
}

// ---------------------------------------------------------------------------------------
// Template commands

void TfrmkyZzsjspzMain::acAddFaExecute(TAction*)
{
    // The tree is reloaded only when the routine reports true, so otherwise the selection and the
    // list stay as they are.
    if (CreateTemplate(CurrentTemplateId, CurrentTemplateType))
        LoadTemplates();
}

void TfrmkyZzsjspzMain::acEditFaExecute(TAction*)
{
    if (UpdateTemplate(CurrentTemplateId, CurrentTemplateName))
        LoadTemplates();
}

void TfrmkyZzsjspzMain::acCopyExecute(TAction*)
{
    if (CopyTemplate(CurrentTemplateId, CurrentTemplateType))
        LoadTemplates();
}

void TfrmkyZzsjspzMain::acDeleteFaExecute(TAction*)
{
    // Any answer other than 1 leaves the template untouched.
    if (kyMsgBox(QStringLiteral("是否确认删除该方案模板？"), QStringLiteral("删除方案模板"), 33) != 1)
        return;
    QVariant result;
    QString error;
    // The id is escaped because a quote or an ampersand in it would break the XML attribute.
    const QString param = QStringLiteral("<Param l_id=\"%1\"/>").arg(XmlEscaped(CurrentTemplateId));
    if (BussinessMethod(QStringLiteral("DeleteZzsjsfapz"), param, result, error) >= 0)
        LoadTemplates();
    else if (!error.isEmpty())
        kyMsgBox(error, QStringLiteral("删除增值税计税方案模板"), 48);
}

void TfrmkyZzsjspzMain::acEditFaUpdate(TAction* action)
{
    // Unlike TemplateTestPasses, this is false for an empty tree, as there is then no template to
    // act on. Copying and deleting templates share the rule.
    action->SetEnabled(tvZtfa->topLevelItemCount() > 0 && SelectedCaption() != kPublicTemplateName);
}

void TfrmkyZzsjspzMain::acCopyUpdate(TAction* action) { acEditFaUpdate(action); }

void TfrmkyZzsjspzMain::acDeleteFaUpdate(TAction* action) { acEditFaUpdate(action); }

// ---------------------------------------------------------------------------------------
// Item list

void TfrmkyZzsjspzMain::RefreshItems(TADODataSet*&)
{
    if (tvZtfa->topLevelItemCount() == 0)
        return;
    // All three values go into one arg call, which replaces the markers in a single pass. With
    // chained calls, a value containing "%2" would be altered by the next one.
    const QString param = QStringLiteral("<Param l_id=\"%1\" sclb=\"%2\" zqlb=\"%3\"/>")
                              .arg(XmlEscaped(CurrentTemplateId), XmlEscaped(cbSclb->Value()), XmlEscaped(cbZqlb->Value()));
    QVariant result;
    QString error;
    if (BussinessMethod(QStringLiteral("getZzsjsfapz"), param, result, error) >= 0) {
        RecordsetPtr rows;
        // If the reply gives no recordset, the dataset keeps the rows it had.
        if (ReadRows(result, rows))
            ADOReceivePath->SetRecordset(rows);
    } else if (!error.isEmpty()) {
        kyMsgBox(error, QStringLiteral("增值税计税方案"), 48);
    }
}

void TfrmkyZzsjspzMain::edtItemChange()
{
    // Only the outer spaces are dropped, and a text made up of spaces counts as no filter.
    const QString t = edtItem->text().trimmed();
    if (t.isEmpty())
        CodeFilter.clear();
    else if (cbbdmmc->ItemIndex() == 0)
        CodeFilter = QStringLiteral("vc_code like '%1%'").arg(QuotedForFilter(t));
    else
        CodeFilter = QStringLiteral("VC_NAME_HS like '%%1%'").arg(QuotedForFilter(t));
    ApplyItemFilter();
}

void TfrmkyZzsjspzMain::cbbdmmcChange()
{
    // The old text was meant for the other field, so the search starts afresh. If there was a
    // text, emptying the box also removes its filter through edtItemChange.
    edtItem->SetText(QString());
    edtItem->setFocus();
}

void TfrmkyZzsjspzMain::cbbJtbzCloseUp()
{
    // Position 0 is the "all" entry put in by FillFlagBox, which means no condition. Any other
    // entry gives a numeric comparison without quotes, such as L_JTBZ = 4.
    if (cbbJtbz->ItemIndex() == 0)
        FlagFilter.clear();
    else
        FlagFilter = QStringLiteral("L_JTBZ = ") + cbbJtbz->Value().trimmed();
    ApplyItemFilter();
}

// The categories are part of the server request and not of the local filter, so a change needs a
// new load.
void TfrmkyZzsjspzMain::cbSclbChange() { BaseListFrame1->RefreshData(); }

void TfrmkyZzsjspzMain::ApplyItemFilter()
{
    // With no open dataset there is nothing to filter. CodeFilter and FlagFilter keep their values
    // for the next call.
    if (!ADOReceivePath->Active())
        return;
    QString filter;
    // Both conditions are joined, for example vc_code like '101%' and L_JTBZ = 4. With one set,
    // that one is used alone; with none, the filter is empty.
    if (!CodeFilter.isEmpty() && !FlagFilter.isEmpty())
        filter = CodeFilter + QStringLiteral(" and ") + FlagFilter;
    else
        filter = CodeFilter.isEmpty() ? FlagFilter : CodeFilter;
    try {
        ADOReceivePath->SetFilter(filter);
        ADOReceivePath->SetFiltered(true);
    } catch (const EDatabaseError& e) {
        // A filter expression that the dataset rejects is reported here, so the exception does not
        // leave the signal handler.
        kyMsgBox(e.Message(), QStringLiteral("增值税计税方案"), 48);
    }
}

int TfrmkyZzsjspzMain::SelectedCount() const
{
    const TVariantList* selects = BaseListFrame1->Selects();
    // A missing selection list counts as nothing selected.
    return selects ? selects->Count() : 0;
}

// The codes of the ticked items in selection order, quoted ('A01','B02') or bare.
QString TfrmkyZzsjspzMain::SelectedCodes(bool quoted) const
{
    QStringList codes;
    if (const TVariantList* selects = BaseListFrame1->Selects()) {
        for (int i = 0; i < selects->Count(); ++i) {
            // Element 1 of the key is the code; DeleteItems uses element 0, the number, instead.
            QString code = KeyPart(selects->Get(i), 1);
            if (quoted)
                code = QLatin1Char('\'') + code.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
            codes << code;
        }
    }
    // Rows 101 and 102 give '101','102' when quoted and 101,102 when bare. Without a selection the
    // result is empty.
    return codes.join(QLatin1Char(','));
}

void TfrmkyZzsjspzMain::BaseListFrame1acAddUpdate(TAction* action)
{
    // Needs no selected row and no existing items, only an open dataset, the right and a template
    // other than the public one.
    action->SetEnabled(ADOReceivePath->Active() && ItemRight() && TemplateTestPasses());
}

void TfrmkyZzsjspzMain::BaseListFrame1acEditUpdate(TAction* action)
{
    // Deleting shares this rule. It also needs at least one row in the list and one selected item.
    action->SetEnabled(ADOReceivePath->Active() && !ADOReceivePath->IsEmpty() && ItemRight()
                       && SelectedCount() >= 1 && TemplateTestPasses());
}

void TfrmkyZzsjspzMain::BaseListFrame1acDelUpdate(TAction* action) { BaseListFrame1acEditUpdate(action); }

bool TfrmkyZzsjspzMain::DeleteItems(const QVariant&)
{
    // The key passed in is ignored: the numbers of all selected rows are sent in one request, for
    // example items="3,7".
    QStringList numbers;
    if (const TVariantList* selects = BaseListFrame1->Selects()) {
        for (int i = 0; i < selects->Count(); ++i)
            numbers << KeyPart(selects->Get(i), 0);
    }
    if (kyMsgBox(QStringLiteral("是否确认删除选择的数据？"), QStringLiteral("删除数据"), 33) != 1)
        return false;
    const QString param = QStringLiteral("<Param l_id=\"%1\" items=\"%2\"/>")
                              .arg(XmlEscaped(CurrentTemplateId), XmlEscaped(numbers.join(QLatin1Char(','))));
    QVariant result;
    QString error;
    if (BussinessMethod(QStringLiteral("DeleteZzsjsfapz_Item"), param, result, error) >= 0)
        BaseListFrame1->RefreshData();
    else if (!error.isEmpty())
        kyMsgBox(error, QStringLiteral("删除选择的数据"), 48);
    // False is returned on every path, also after a successful deletion, where the list has
    // already been reloaded above.
    return false;
}

// ---------------------------------------------------------------------------------------
// Copy to other templates

void TfrmkyZzsjspzMain::actCopyToUpdate(TAction* action)
{
    // There is no template test here, so items can also be copied out of the public template,
    // although they cannot be edited or deleted there.
    action->SetEnabled(ADOReceivePath->Active() && !ADOReceivePath->IsEmpty() && ItemRight() && SelectedCount() >= 1);
}

void TfrmkyZzsjspzMain::actCopyToExecute(TAction*)
{
    if (SelectedCount() == 0)
        return;
    // The quoted form is for the conflict check. The document sent to the server is built from the
    // bare codes further down.
    const QString codeList = SelectedCodes(true);
    const QString source = CurrentTemplateId;
    QString targets;
    // Cancelling this dialog or declining in the conflict check ends the command before anything
    // is sent.
    if (!ChooseCopyTargets(source, targets))
        return;
    if (!CheckCopyConflicts(targets, codeList))
        return;
    try {
        const QStringList codes = SelectedCodes(false).split(QLatin1Char(','));
        QString document = QStringLiteral("<Param l_id_old=\"%1\" >").arg(XmlEscaped(source));
        // Writes one Item for each pair of target and code. Targets "4,9" with codes 101 and 102
        // give four: 4/101, 4/102, 9/101 and 9/102.
        for (const QString& target : targets.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            for (const QString& code : codes)
                document += QStringLiteral("<Item l_id=\"%1\" vc_code=\"%2\" />").arg(XmlEscaped(target), XmlEscaped(code));
        }
        document += QStringLiteral("</Param>");
        QVariant result;
        QString error;
        if (BussinessMethod(QStringLiteral("Zzsjsfapz_CopyTo"), document, result, error) < 0 && !error.isEmpty())
            kyMsgBox(error, QStringLiteral("增值税计税方案模版名称获取错误"), 48);
        // The list is reloaded whether or not the server accepted the copy.
        BaseListFrame1->RefreshData();
    } catch (const std::exception&) {
        // The copy stage ends without a message; the window stays usable.
    }
}

// ---------------------------------------------------------------------------------------
// Fill-up, export and print

void TfrmkyZzsjspzMain::btnBQBtnClick()
{
    QVariant result;
    QString error;
    // Sends no parameters, because the button is visible only while the template with id "0" is
    // selected. Success gives no message.
    if (BussinessMethod("setVcCodeHSToCommon", "", result, error) < 0 && !error.isEmpty())
        kyMsgBox(error, QStringLiteral("科目属性中的数据设置到公共模板时错误"), 48);
}

void TfrmkyZzsjspzMain::btn1Click()
{
    auto* exporter = new TRepExportExcel(this);  // owned by the window
    // Exports from the grid itself and not from a new request. The grid and the options have to be
    // set before Execute.
    exporter->SetGrid(BaseListFrame1->DBGridEh1);
    exporter->Title = CurrentTemplateName;
    exporter->SubTitle = CurrentTemplateName;
    exporter->ShowProgress = true;
    exporter->OpenAfterExport = true;
    exporter->Execute();
}

void TfrmkyZzsjspzMain::btn2Click()
{
    auto* printer = new TRepPrintAction(this);  // owned by the window
    printer->SetGrid(BaseListFrame1->DBGridEh1);
    // Turned on before Execute, together with the grid and the title, so that the action has its
    // settings when it runs.
    printer->Preview = true;
    printer->Title = CurrentTemplateName;
    printer->Execute();
}

// ---------------------------------------------------------------------------------------
// Item commands

bool TfrmkyZzsjspzMain::AddItem(QVariant&) { return AddSchemeItems(CurrentTemplateId); }

bool TfrmkyZzsjspzMain::OpenItem(const QVariant& NodeID)
{
    // Passes the loaded recordset with the row's number, so the row is looked up in the data
    // already held here.
    ViewSchemeItem(ADOReceivePath->Recordset(), KeyPart(NodeID, 0), CurrentTemplateId);
    return false;
}

bool TfrmkyZzsjspzMain::EditItems(const QVariant& NodeID)
{
    // The code list is filled only when several rows are selected: 101 and 102 give '101','102'.
    // For a single row it stays empty, and the row is identified by the number from NodeID alone.
    const QString codeList = SelectedCount() > 1 ? SelectedCodes(true) : QString();
    return EditSchemeItems(ADOReceivePath->Recordset(), KeyPart(NodeID, 0), CurrentTemplateId, codeList);
}
