/*
 * Runs a dialog that takes a template name and a choice of account sets. The constructor builds
 * the controls; LoadAccountSets then asks the server for rows and puts one checkable line per row
 * into the list, and CheckedAccountSetIds maps checked lines back to ids through the same rows.
 * List and rows must therefore change together and keep their order. BtnOKClick closes the dialog
 * only when name and selection pass its checks, after which the caller reads the values.
 */
#include "templates/FormStatisticDef2.h"

#include "host/kyMsgBox.h"
#include "host/kyfaLib.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringEncoder>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The pixel layout of the client area: the content is 314 - 16 = 298 wide, and the button panel
// starts at 463 - 8 - 32 = 423, which leaves the tab control 415 high.
constexpr int ClientWidth = 314;
constexpr int ClientHeight = 463;
constexpr int BorderWidth = 8;
constexpr int Panel2Height = 32;
// Designed at 12 pixels; a fallback CJK font is taller than 宋体, and a line never cuts its text.
constexpr int LineHeight = 12;

const QString AccountSetsCaption = QStringLiteral("获取所有用户账套信息");

// GBK takes one byte for an ASCII character and two for a Chinese one, so a name of 3 letters and
// 4 Chinese characters counts 11.
qsizetype GbkLength(const QString& text)
{
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(text);
    return bytes.size();
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& glyphs)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(TBaseDialogForm::TwoStateIcon(glyphs));
    // Keeps a dialog from choosing this button by itself as the one that Enter presses.
    button->setAutoDefault(false);
    return button;
}

RecordsetPtr RowsOf(const QVariant& reply)
{
    const QByteArray text = reply.toByteArray();
    RecordsetPtr rows;
    XmlToRecordSet(text.constData(), size_t(text.size()), rows);
    return rows;
}

}  // namespace

TStatisticDefForm2::TStatisticDefForm2(QWidget* parent) : TBaseDialogForm(parent)
{
    setObjectName(QStringLiteral("StatisticDefForm2"));
    setWindowTitle(QStringLiteral("方案模板定义"));
    SetClientSize(ClientWidth, ClientHeight);
    CreateComponents();
    Create();
}

TStatisticDefForm2::~TStatisticDefForm2() = default;

void TStatisticDefForm2::CreateComponents()
{
    const int innerWidth = ClientWidth - 2 * BorderWidth;
    const int panelTop = ClientHeight - BorderWidth - Panel2Height;

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(BorderWidth, BorderWidth, innerWidth, panelTop - BorderWidth);
    // Built without a parent; addTab hands it to the tab control, which then owns it.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QStringLiteral("方案模板信息"));

    GroupBox1 = new QGroupBox(QStringLiteral("模板基本信息"), TabSheet1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label2 = new QLabel(QStringLiteral("*方案模板名称"), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    EdtMBName = new QLineEdit(GroupBox1);
    EdtMBName->setObjectName(QStringLiteral("EdtMBName"));
    EdtMBName->setMaxLength(NameMaxLength);
    Label2->setBuddy(EdtMBName);
    auto* nameRow = new QHBoxLayout(GroupBox1);
    nameRow->setContentsMargins(10, 8, 10, 10);
    nameRow->setSpacing(6);
    nameRow->addWidget(Label2);
    nameRow->addWidget(EdtMBName, 1);
    connect(EdtMBName, &QLineEdit::textChanged, this, &TStatisticDefForm2::NameChanged);

    CheckBox1 = new QCheckBox(QStringLiteral("全选"), TabSheet1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    connect(CheckBox1, &QCheckBox::toggled, this, &TStatisticDefForm2::CheckBox1Click);

    GroupBox2 = new QGroupBox(QStringLiteral("包含账套"), TabSheet1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    FundListBox = new QListWidget(GroupBox2);
    FundListBox->setObjectName(QStringLiteral("FundListBox"));
    FundListBox->setFrameShape(QFrame::NoFrame);
    FundListBox->setUniformItemSizes(true);
    auto* listArea = new QVBoxLayout(GroupBox2);
    listArea->setContentsMargins(6, 6, 6, 6);
    listArea->addWidget(FundListBox);

    auto* page = new QVBoxLayout(TabSheet1);
    page->setContentsMargins(6, 6, 6, 6);
    page->setSpacing(6);
    page->addWidget(GroupBox1);
    page->addWidget(CheckBox1);
    page->addWidget(GroupBox2, 1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::NoFrame);
    Panel2->setGeometry(BorderWidth, panelTop, innerWidth, Panel2Height);
    BtnOK = MakeButton(Panel2, "BtnOK", QStringLiteral("确定"), QStringLiteral(":/images/btn_ok.png"));
    BtnCancel = MakeButton(Panel2, "BtnCancel", QStringLiteral("取消"), QStringLiteral(":/images/btn_cancel.png"));
    // With 298 inside, BtnCancel starts at 213 and BtnOK at 118, which leaves a gap of 10 between
    // them.
    BtnCancel->setGeometry(innerWidth - 85, Panel2Height - 25, 85, 25);
    BtnOK->setGeometry(innerWidth - 2 * 85 - 10, Panel2Height - 25, 85, 25);
    connect(BtnOK, &QPushButton::clicked, this, &TStatisticDefForm2::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // Inside the page: the name, the list, then select-all; the form's order is set on creation.
    QWidget::setTabOrder(EdtMBName, FundListBox);
    QWidget::setTabOrder(FundListBox, CheckBox1);
    QWidget::setTabOrder(CheckBox1, BtnOK);
    QWidget::setTabOrder(BtnOK, BtnCancel);
}

void TStatisticDefForm2::FormCreate()
{
    TBaseDialogForm::FormCreate();
    // Panel2 carries the dialog's own buttons.
    PanelHead->hide();
    PanelFoot->hide();
    BBtnOK->hide();
    BBtnCancel->hide();
}

void TStatisticDefForm2::FormShow()
{
    TBaseDialogForm::FormShow();
    EdtMBName->setFocus();
}

void TStatisticDefForm2::SetTemplateName(const QString& name)
{
    // QLineEdit cuts the text to its limit in setText, so the limit is raised first: a name of 50
    // characters sets it to 50.
    EdtMBName->setMaxLength(std::max<int>(NameMaxLength, int(name.size())));
    EdtMBName->setText(name);
}

QString TStatisticDefForm2::TemplateName() const
{
    return Trim(EdtMBName->text());
}

// Works on character codes, so wider blanks such as the ideographic space U+3000 stay; a text of
// blanks only gives an empty string.
QString TStatisticDefForm2::Trim(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

// Follows each change of the text: at 50 characters the limit is 50, after deleting five it is 45,
// and from 40 down it stays 40.
void TStatisticDefForm2::NameChanged(const QString& text)
{
    // A longer name put in by the program may be shortened but never grow by typing.
    EdtMBName->setMaxLength(std::max<int>(NameMaxLength, int(text.size())));
}

// DefinitionMode must be set before this call, because it goes out with the request. TemplateId
// starts at 0, so on a new dialog an id of 0 returns at once and leaves the list empty.
void TStatisticDefForm2::LoadAccountSets(int templateId)
{
    if (templateId == TemplateId)
        return;
    // Stored before the request, so it stays set when that fails, and the same id is not asked for
    // again.
    TemplateId = templateId;
    const QString param =
        QStringLiteral("<Param AccountID=\"%1\" iFlag=\"%2\"/>").arg(TemplateId).arg(DefinitionMode);
    QVariant reply;
    QString error;
    if (BussinessMethod(QStringLiteral("ZzsjsfapzAccount_UserZTItem"), param, reply, error) < 0) {
        if (!error.isEmpty())
            kyMsgBox(error, AccountSetsCaption, 48);
        // The earlier rows and lines both stay, so they still match.
        return;
    }
    AccountSetRows = RowsOf(reply);
    FundListBox->clear();
    if (!AccountSetRows)
        return;
    const int idField = AccountSetRows->FieldIndex(QStringLiteral("l_id"));
    const int nameField = AccountSetRows->FieldIndex(QStringLiteral("vc_name"));
    const int flagField = AccountSetRows->FieldIndex(QStringLiteral("l_flag"));
    const int count = AccountSetRows->RecordCount();
    const int lineHeight = std::max(LineHeight, FundListBox->fontMetrics().height() + 2);
    // Recordset rows count from 1, list lines from 0.
    for (int row = 1; row <= count; ++row) {
        const QString text = QString::number(AccountSetRows->ValueAt(row, idField).toInt()) + QLatin1Char('_')
                             + AccountSetRows->TextAt(row, nameField);
        auto* line = new QListWidgetItem(text, FundListBox);
        line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        line->setSizeHint(QSize(0, lineHeight));
        const bool flagged = AccountSetRows->ValueAt(row, flagField).toInt() > 0;
        line->setCheckState(flagged ? Qt::Checked : Qt::Unchecked);
    }
}

QString TStatisticDefForm2::CheckedAccountSetIds() const
{
    if (!AccountSetRows)
        return QString();
    const int idField = AccountSetRows->FieldIndex(QStringLiteral("l_id"));
    const int rows = AccountSetRows->RecordCount();
    QStringList ids;
    // Stops at the shorter of list and recordset. With ids 3, 5 and 9 and the middle line
    // unchecked the result is 3,9.
    for (int i = 0; i < FundListBox->count() && i < rows; ++i)
        if (FundListBox->item(i)->checkState() == Qt::Checked)
            ids << QString::number(AccountSetRows->ValueAt(i + 1, idField).toInt());
    return ids.join(QLatin1Char(','));
}

// Each failed check shows a message and returns without done, so the dialog stays open with its
// input.
void TStatisticDefForm2::BtnOKClick()
{
    if (TemplateName().isEmpty()) {
        EdtMBName->setFocus();
        kyMsgBox(QStringLiteral("请设置方案模板名称"), QStringLiteral("提示"), 64);
        return;
    }
    if (CheckedAccountSetIds().isEmpty()) {
        kyMsgBox(QStringLiteral("请至少选择1个账套!"), QStringLiteral("编辑方案模板"), 48);
        return;
    }
    // Measures the field as it stands, outer blanks included. Forty Chinese characters make 80
    // bytes, so this mainly catches long names set by SetTemplateName: 51 of them make 102 bytes.
    if (GbkLength(EdtMBName->text()) > NameMaxBytes) {
        kyMsgBox(QStringLiteral("模版名称超过字符数限定,请重试!"), QStringLiteral("提示"), 48);
        EdtMBName->setFocus();
        return;
    }
    done(mrOk);
}

// Sets every line to the new state, which overwrites single choices. Nothing runs the other way:
// checking lines by hand leaves this box as it is.
void TStatisticDefForm2::CheckBox1Click()
{
    const Qt::CheckState state = CheckBox1->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < FundListBox->count(); ++i)
        FundListBox->item(i)->setCheckState(state);
}
