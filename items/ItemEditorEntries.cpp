/*
 * Opens one dialog to view, add or edit the items of a scheme. Each entry creates the form, sets
 * its mode and the shared context strings it needs, prepares the controls and then runs the form
 * modally. Viewing and single editing load the item from the server, adding loads a list of codes,
 * and batch editing reads nothing here but rearranges the form. A read refused with a message ends
 * the entry with false before the dialog opens, while an empty read still opens it; otherwise the
 * result is true only when the dialog ended with OK.
 */
#include "items/ItemEditorEntries.h"

#include "host/TkyCheckComboBox.h"
#include "host/TkyComboBoxValue.h"
#include "host/XmlText.h"
#include "host/kyMsgBox.h"
#include "host/kyfaLib.h"
#include "items/kyZzsjspzDsetfrm.h"
#include "platform/ModalSeam.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

// These three outlive the entry that sets them, and an entry writes only those it uses: viewing
// leaves BatchCodeList alone, and adding sets just EditTemplateId.
QString EditTemplateId;
QString EditItemSx;
QString BatchCodeList;

void ClearItemEditContext()
{
    EditTemplateId.clear();
    EditItemSx.clear();
    BatchCodeList.clear();
}

namespace {

const QString kCaption = QStringLiteral("计税配置方案");
const QString kBatchCaption = QStringLiteral("计税配置方案_批量多科目编辑");
// The designed window height of the batch layout counts the frame of the designer's
// platform (a caption of 23 and borders of 4 pixels); the client area is what is left.
constexpr int kBatchWindowHeight = 230;
// 23 + 4 + 4 = 31, which leaves 199 of the 230 for the client area.
constexpr int kDesignedFrameHeight = 31;

// Refused means the user has already seen the message. Empty also covers a failure without an
// error text and a reply that does not parse, so callers cannot tell these from a read without
// rows.
enum class ReadResult { Rows, Empty, Refused };

// Runs a read of the editor; a refusal with a text is shown and ends the entry.
ReadResult ReadRows(const QString& method, const QString& param, RecordsetPtr& rows)
{
    QVariant reply;
    QString error;
    // Cleared before the call, so a failed read cannot leave the caller with rows from an earlier
    // one.
    rows.reset();
    if (BussinessMethod(method, param, reply, error) < 0) {
        if (error.isEmpty())
            return ReadResult::Empty;
        kyMsgBox(error, kCaption, 48);
        return ReadResult::Refused;
    }
    // The bytes are held in a local because the parser receives a bare pointer into them.
    const QByteArray text = reply.toByteArray();
    XmlToRecordSet(text.constData(), size_t(text.size()), rows);
    return rows && rows->RecordCount() > 0 ? ReadResult::Rows : ReadResult::Empty;
}

void ClearLists(TfrmkyZzsjspzDset& form)
{
    form.cbbCode->Items().Clear();
    form.cbbCode->Values().Clear();
    form.cbbName->Items().Clear();
    form.cbbName->Values().Clear();
}

// Appends one entry to each of the four lists, so that an index means the same code in all of
// them. Both boxes use the code as their value and differ only in the text shown.
void AddCodeRow(TfrmkyZzsjspzDset& form, const Recordset& rows)
{
    const QString code = rows.Text(QStringLiteral("VC_CODE"));
    form.cbbCode->Values().Add(code);
    form.cbbCode->Items().Add(rows.Text(QStringLiteral("SXDMMC")));
    form.cbbName->Values().Add(code);
    form.cbbName->Items().Add(rows.Text(QStringLiteral("VC_NAME_HS")));
}

// Loads the viewed or edited item; false when the read was refused with a message.
bool LoadItem(TfrmkyZzsjspzDset& form)
{
    RecordsetPtr rows;
    // The two-argument arg fills both places in one pass, so a "%2" inside the first value is not
    // taken for a marker. Escaping keeps quotes in either value from ending its attribute early.
    const QString param =
        QStringLiteral("<Param l_id=\"%1\" l_sx=\"%2\"/>").arg(XmlEscaped(EditTemplateId), XmlEscaped(EditItemSx));
    const ReadResult read = ReadRows(QStringLiteral("Zzsjsfapz_item"), param, rows);
    if (read == ReadResult::Refused)
        return false;
    // Nothing is loaded, yet the caller goes on to open the dialog, with its lists left as the
    // form set them up.
    if (read == ReadResult::Empty)
        return true;
    ClearLists(form);
    for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext()) {
        // Added before the selection below, so that the code is already in both lists when it is
        // chosen. The lists gather every row, while the edit box is overwritten each time and ends
        // with the last row's EN_ZZSL.
        AddCodeRow(form, *rows);
        const QString code = rows->Text(QStringLiteral("VC_CODE"));
        form.cbbCode->SetCheckedValues(code);
        form.cbbName->SetValue(code);
        form.cbbJtbz->SetValue(rows->Text(QStringLiteral("L_JTBZ")));
        form.edtJtbl->setText(rows->Text(QStringLiteral("EN_ZZSL")));
        form.cbbJmdm->SetValue(rows->Text(QStringLiteral("VC_JMSXZDM")));
    }
    // The loaded flag decides whether a relief code may be chosen, as a user's choice would.
    form.cbbJtbzChange();
    return true;
}

bool Run(TfrmkyZzsjspzDset& form)
{
    return ShowModal(&form) == TBaseDialogForm::mrOk;
}

void LayOutBatch(TfrmkyZzsjspzDset& form)
{
    form.LabelDesc->setText(kBatchCaption);
    form.LabelTitle->setText(kBatchCaption);
    for (QWidget* w : std::initializer_list<QWidget*>{form.pnl3, form.pnl4, form.cbbCode, form.lb1, form.cbbName,
                                                     form.lbName})
        w->hide();
    // Places a control 12 pixels under the one above, using that one's current position, so the
    // moves must run from top to bottom. If cbbJtbz is 24 high, edtJtbl lands at 20 + 24 + 12 = 56
    // and its label, 3 pixels lower, at 59.
    auto below = [](QWidget* w) { return w->y() + w->height() + 12; };
    form.cbbJtbz->move(form.cbbJtbz->x(), 20);
    form.Label1->move(form.Label1->x(), form.cbbJtbz->y() + 3);
    form.edtJtbl->move(form.edtJtbl->x(), below(form.cbbJtbz));
    form.Label4->move(form.Label4->x(), form.edtJtbl->y() + 3);
    form.cbbJmdm->move(form.cbbJmdm->x(), below(form.edtJtbl));
    form.Label3->move(form.Label3->x(), form.cbbJmdm->y() + 3);
    form.SetClientSize(form.width(), kBatchWindowHeight - kDesignedFrameHeight);
}

}  // namespace

bool ViewSchemeItem(RecordsetPtr itemRecordset, const QString& itemKey, const QString& templateId)
{
    auto form = std::make_unique<TfrmkyZzsjspzDset>();
    form->EditMode = TfrmkyZzsjspzDset::ModeView;
    form->ItemRecordset = std::move(itemRecordset);
    EditTemplateId = templateId;
    EditItemSx = itemKey;

    TfrmkyZzsjspzDset::SetLocked(form->cbbCode, true);
    TfrmkyZzsjspzDset::SetLocked(form->cbbName, true);
    TfrmkyZzsjspzDset::SetLocked(form->cbbJtbz, true);
    TfrmkyZzsjspzDset::SetLocked(form->edtJtbl, true);
    TfrmkyZzsjspzDset::SetLocked(form->cbbJmdm, true);
    // The remaining button is still the Cancel button and only its caption changes, to say close.
    form->BBtnOK->hide();
    form->BBtnCancel->setText(QStringLiteral("关闭"));

    if (!LoadItem(*form))
        return false;
    return Run(*form);
}

bool AddSchemeItems(const QString& templateId)
{
    auto form = std::make_unique<TfrmkyZzsjspzDset>();
    form->EditMode = TfrmkyZzsjspzDset::ModeAdd;
    EditTemplateId = templateId;

    RecordsetPtr rows;
    const QString param = QStringLiteral("<Param l_id=\"%1\"/>").arg(XmlEscaped(templateId));
    const ReadResult read = ReadRows(QStringLiteral("ZzsjsfapzVc_code_item"), param, rows);
    if (read == ReadResult::Refused)
        return false;
    // After an empty read the dialog opens without this step: the name box is not locked here and
    // no list is filled.
    if (read == ReadResult::Rows) {
        TfrmkyZzsjspzDset::SetLocked(form->cbbName, true);
        ClearLists(*form);
        // Each of the four lists gets its own EndUpdate after the loop; an early exit in between
        // would leave the updates open.
        form->cbbCode->Items().BeginUpdate();
        form->cbbCode->Values().BeginUpdate();
        form->cbbName->Items().BeginUpdate();
        form->cbbName->Values().BeginUpdate();
        for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext())
            AddCodeRow(*form, *rows);
        form->cbbName->Values().EndUpdate();
        form->cbbName->Items().EndUpdate();
        form->cbbCode->Values().EndUpdate();
        form->cbbCode->Items().EndUpdate();
        // Both boxes start on index 0, which comes from the same row, so code and name agree.
        if (form->cbbCode->Items().Count() > 0)
            form->cbbCode->SetItemIndex(0);
        if (form->cbbName->Items().Count() > 0)
            form->cbbName->SetItemIndex(0);
    }
    return Run(*form);
}

bool EditSchemeItems(RecordsetPtr itemRecordset, const QString& itemKey, const QString& templateId,
                     const QString& codeList)
{
    auto form = std::make_unique<TfrmkyZzsjspzDset>();
    // Stored even when empty, so a single edit wipes the codes of an earlier batch. The same
    // emptiness decides between the two modes.
    BatchCodeList = codeList;
    form->EditMode = codeList.isEmpty() ? TfrmkyZzsjspzDset::ModeEdit : TfrmkyZzsjspzDset::ModeBatch;
    form->ItemRecordset = std::move(itemRecordset);
    EditTemplateId = templateId;
    EditItemSx = itemKey;

    if (form->EditMode == TfrmkyZzsjspzDset::ModeEdit) {
        form->LabelTitle->setText(QStringLiteral("计税配置方案_编辑"));
        TfrmkyZzsjspzDset::SetLocked(form->cbbCode, true);
        TfrmkyZzsjspzDset::SetLocked(form->cbbName, true);
        if (!LoadItem(*form))
            return false;
    } else {
        // A batch stands for several codes, so no single item is loaded; the code and name boxes
        // are hidden and the rest moves up.
        LayOutBatch(*form);
    }
    return Run(*form);
}
