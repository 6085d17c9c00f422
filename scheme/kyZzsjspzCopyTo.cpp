/*
 * Lets the user pick the templates a tax scheme configuration is copied to, and asks for
 * confirmation where entries already exist there. ChooseCopyTargets runs the dialog:
 * LoadTargetTemplates fills the list from the server, and BBtnOKClick turns the selection into
 * comma-separated ids. CheckCopyConflicts sends such an id list with the account codes and returns
 * whether to go on. The copying itself is not done here.
 */
#include "scheme/kyZzsjspzCopyTo.h"

#include "framework/Base_ListFrame.h"
#include "host/TVariantList.h"
#include "host/XmlText.h"
#include "host/kyMsgBox.h"
#include "host/kyfaLib.h"
#include "platform/ModalSeam.h"
#include "platform/TADODataSet.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <memory>

namespace {

// Failures of both server calls are reported under this caption.
const QString ErrorCaption = QStringLiteral("增值税计税方案模版名称获取错误");
// The report lists at most this many conflicts and ends with "..." from this many on.
constexpr int ReportLimit = 10;
const QString LineBreak = QStringLiteral("\n\r");

// A failed call that gives no error text shows no message.
void ShowServerError(const QString& error)
{
    if (!error.isEmpty())
        kyMsgBox(error, ErrorCaption, 48);
}

// Parses a reply's XML text into a record set. The pointer starts out null, so callers test it
// before use. The local byte array keeps the buffer alive during the call.
RecordsetPtr RowsOf(const QVariant& reply)
{
    const QByteArray text = reply.toString().toUtf8();
    RecordsetPtr rows;
    XmlToRecordSet(text.constData(), size_t(text.size()), rows);
    return rows;
}

void AddColumn(TDBGridEh* grid, const QString& field, const QString& title, int width, bool visible)
{
    TColumnEh* column = grid->Columns().Add();
    column->SetFieldName(field);
    column->Title().SetCaption(title);
    column->Title().SetAlignment(Qt::AlignCenter);
    column->SetWidth(width);
    column->SetVisible(visible);
}

// Formats the current record only, so the caller positions the set. Template A with code 1001 and
// name B gives 模板[A]科目[1001][B]已存在.
QString ConflictLine(const Recordset& rows)
{
    return QStringLiteral("模板[") + rows.Text(QStringLiteral("vc_name_mb")) + QStringLiteral("]科目[")
        + rows.Text(QStringLiteral("vc_code")) + QStringLiteral("][") + rows.Text(QStringLiteral("vc_name_hs"))
        + QStringLiteral("]已存在.");
}

}  // namespace

TfrmZzsjspzCopyTo::TfrmZzsjspzCopyTo(QWidget* parent) : TBaseDialogForm(parent)
{
    setObjectName(QStringLiteral("frmZzsjspzCopyTo"));
    setWindowTitle(QStringLiteral("计税方案配置复制到"));
    SetClientSize(437, 324);
    LabelDesc->setText(QStringLiteral("请选择模版"));

    ADODataSet1 = new TADODataSet(this);
    ADODataSet1->setObjectName(QStringLiteral("ADODataSet1"));

    BaseListFrame1 = new TBaseListFrame(this);
    BaseListFrame1->setObjectName(QStringLiteral("BaseListFrame1"));
    SetAlign(BaseListFrame1, TAlign::Client);
    BaseListFrame1->SetDataSet(ADODataSet1);
    // The hidden column carries the field that FormCreate sets as the look field; the user sees
    // only the template name.
    AddColumn(BaseListFrame1->DBGridEh1, QStringLiteral("L_ID"), QStringLiteral("L_ID"), 64, false);
    AddColumn(BaseListFrame1->DBGridEh1, QStringLiteral("VC_NAME_MB"), QStringLiteral("模版名称"), 400, true);

    connect(BBtnOK, &QPushButton::clicked, this, &TfrmZzsjspzCopyTo::BBtnOKClick);
    Create();
}

TfrmZzsjspzCopyTo::~TfrmZzsjspzCopyTo() = default;

// Uses BaseListFrame1, so the frame has to exist before this runs.
void TfrmZzsjspzCopyTo::FormCreate()
{
    TBaseDialogForm::FormCreate();
    BaseListFrame1->SetLookField(QStringLiteral("L_ID"));
    BaseListFrame1->OnRefresh.Bind(this, &TfrmZzsjspzCopyTo::LoadTargetTemplates);
    BaseListFrame1->SetMultiSelect(true);
}

// Leaves the data set argument untouched and puts the rows into ADODataSet1, which the frame was
// given in the constructor. A failed call or a reply without a record set keeps the present rows.
void TfrmZzsjspzCopyTo::LoadTargetTemplates(TADODataSet*& /*dataSet*/)
{
    try {
        // An empty source id is sent as 0. For source 17 the parameter reads <Param l_id="17"/>,
        // and escaping keeps quotes in the value from ending the attribute.
        const QString source = SourceTemplateId.isEmpty() ? QStringLiteral("0") : SourceTemplateId;
        const QString param = QStringLiteral("<Param l_id=\"%1\"/>").arg(XmlEscaped(source));
        QVariant reply;
        QString error;
        if (BussinessMethod(QStringLiteral("Zzsjsfapz_CopyTo_MBName"), param, reply, error) < 0) {
            ShowServerError(error);
            return;
        }
        if (RecordsetPtr rows = RowsOf(reply))
            ADODataSet1->SetRecordset(std::move(rows));
    } catch (...) {
        // The list stays as it was; the user can still cancel.
    }
}

// Closes the dialog only when at least one usable id is selected; otherwise it stays open.
// TargetIds is set before done() because ChooseCopyTargets reads it once the modal call returns.
void TfrmZzsjspzCopyTo::BBtnOKClick()
{
    const TVariantList* selects = BaseListFrame1->Selects();
    if (!selects)
        return;
    QStringList ids;
    for (int i = 0; i < selects->Count(); ++i) {
        bool ok = false;
        // Values that aren't whole numbers are skipped: 12, abc and 15 give "12,15".
        const qlonglong id = selects->Get(i).toLongLong(&ok);
        if (ok)
            ids << QString::number(id);
    }
    const QString joined = ids.join(QLatin1Char(','));
    if (joined.isEmpty())
        return;
    TargetIds = joined;
    done(mrOk);
}

bool ChooseCopyTargets(const QString& sourceTemplateId, QString& targetIds)
{
    // Cleared first, so the caller gets an empty text on cancel and not an old selection.
    targetIds.clear();
    auto dialog = std::make_unique<TfrmZzsjspzCopyTo>();
    // Must be set before RefreshData, since the load handler puts it into its request.
    dialog->SourceTemplateId = sourceTemplateId;
    dialog->BaseListFrame1->RefreshData();
    dialog->TargetIds.clear();
    if (ShowModal(dialog.get()) != TBaseDialogForm::mrOk)
        return false;
    targetIds = dialog->TargetIds;
    return true;
}

// Returns true when there are no conflicts or the user confirms, and false when the call fails, an
// exception occurs or the user declines.
bool CheckCopyConflicts(const QString& targetIds, const QString& codeList)
{
    try {
        // The two-argument arg() fills both places in one pass, so a "%2" inside the ids isn't
        // replaced by the codes. Several ids travel in one attribute, such as "12,15".
        const QString param = QStringLiteral("<Param l_id=\"%1\" vc_code=\"%2\" />")
                                  .arg(XmlEscaped(targetIds), XmlEscaped(codeList));
        QVariant reply;
        QString error;
        if (BussinessMethod(QStringLiteral("Zzsjsfapz_CopyTo_Alerts"), param, reply, error) < 0) {
            ShowServerError(error);
            return false;
        }
        const RecordsetPtr rows = RowsOf(reply);
        if (!rows || rows->RecordCount() == 0)
            return true;

        QStringList lines;
        // With 12 conflicts the loop stops once ten lines are collected, and the record count of
        // 12 then adds the "..." line before the question.
        for (rows->MoveFirst(); !rows->Eof() && lines.size() < ReportLimit; rows->MoveNext())
            lines << ConflictLine(*rows);
        QString report = lines.join(LineBreak);
        if (rows->RecordCount() >= ReportLimit)
            report += LineBreak + QStringLiteral("...");
        report += LineBreak + QStringLiteral("是否继续复制？");
        return kyMsgBox(report, QStringLiteral("复制提示"), 33) == kyIdOk;
    } catch (...) {
        return false;
    }
}
