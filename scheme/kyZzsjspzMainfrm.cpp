#include "scheme/kyZzsjspzMainfrm.h"

#include "host/TKyEdit.h"
#include "host/kyMsgBox.h"
#include "host/kyfaLib.h"
#include "platform/TAction.h"
#include "platform/TActionList.h"
#include "scheme/TMyNode.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kPublicTemplateName = QStringLiteral("公共模板");

// Icon 1 of the tree's image list: a small sheet with lines, 20 x 20.
QIcon TreeNodeIcon()
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 90, 160), 1));
    p.setBrush(QColor(235, 243, 252));
    p.drawRoundedRect(QRectF(3.5, 2.5, 13, 15), 1.5, 1.5);
    p.setPen(QPen(QColor(70, 120, 190), 1));
    for (int y = 6; y <= 14; y += 3)
        p.drawLine(6, y, 14, y);
    return QIcon(pixmap);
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

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    CreateLeftPanel();
    CreateRightPanel();
    layout->addWidget(Panel2);
    layout->addWidget(Panel1, 1);
    FormCreate();
}

TfrmkyZzsjspzMain::~TfrmkyZzsjspzMain() = default;

void TfrmkyZzsjspzMain::CreateLeftPanel()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedWidth(273);
    auto* column = new QVBoxLayout(Panel2);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ActionList2 = new TActionList(this, QStringLiteral("ActionList2"));
    acAddFa = ActionList2->Add(QStringLiteral("acAddFa"), QStringLiteral("新增"));
    acAddFa->SetImageIndex(15);
    acEditFa = ActionList2->Add(QStringLiteral("acEditFa"), QStringLiteral("编辑"));
    acEditFa->SetImageIndex(8);
    acCopy = ActionList2->Add(QStringLiteral("acCopy"), QStringLiteral("复制"));
    acCopy->SetImageIndex(4);
    acDeleteFa = ActionList2->Add(QStringLiteral("acDeleteFa"), QStringLiteral("删除"));
    acDeleteFa->SetImageIndex(0);

    tlb1 = new QToolBar(Panel2);
    tlb1->setObjectName(QStringLiteral("tlb1"));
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
    connect(tvZtfa, &QTreeWidget::currentItemChanged, this, &TfrmkyZzsjspzMain::tvZtfaCurrentChanged);
}

void TfrmkyZzsjspzMain::CreateRightPanel()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* column = new QVBoxLayout(Panel1);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void TfrmkyZzsjspzMain::FormCreate()
{
    RightsWord = -1;
    RightsWord = GetFormGrantFunc(this);
}

void TfrmkyZzsjspzMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmkyZzsjspzMain::FormShow() { LoadTemplates(); }

void TfrmkyZzsjspzMain::LoadTemplates()
{
    m_treeChangeAttached = false;
    tvZtfa->setUpdatesEnabled(false);
    tvZtfa->clear();

    QVariant result;
    QString error;
    if (BussinessMethod("Zzsjsfapz_List", "", result, error) >= 0) {
        RecordsetPtr rows;
        const QByteArray text = result.toByteArray();
        XmlToRecordSet(text.constData(), static_cast<size_t>(text.size()), rows);
        if (rows && rows->RecordCount() > 0) {
            Templates.assign(static_cast<size_t>(rows->RecordCount()), TL_ID{});
            static const QIcon icon = TreeNodeIcon();
            size_t i = 0;
            for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext(), ++i) {
                const TL_ID entry{rows->Text(QStringLiteral("l_id")), rows->Text(QStringLiteral("vc_name_mb")),
                                  rows->Text(QStringLiteral("l_type"))};
                auto* node = new TMyNode(entry.l_id, entry.vc_name_mb);
                node->setIcon(0, icon);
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
    TemplateBecameCurrent();
}

void TfrmkyZzsjspzMain::TemplateBecameCurrent() {}

void TfrmkyZzsjspzMain::btnQueryClick()
{
    const QString text = edtQuery->text();
    const int count = tvZtfa->topLevelItemCount();
    if (text.isEmpty() || count == 0)
        return;
    const int selected = tvZtfa->currentItem() ? tvZtfa->indexOfTopLevelItem(tvZtfa->currentItem()) : -1;
    for (int step = 1; step <= count; ++step) {
        QTreeWidgetItem* node = tvZtfa->topLevelItem((selected + step) % count);
        if (node->text(0).contains(text, Qt::CaseSensitive)) {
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

bool TfrmkyZzsjspzMain::SelectedIsPublicTemplate() const
{
    return tvZtfa->topLevelItemCount() > 0 && SelectedCaption() == kPublicTemplateName;
}
