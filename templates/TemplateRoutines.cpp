/*
 * Creates, copies and updates templates by showing one dialog in a loop. On OK the entered values
 * are packed into XML and sent; a refusal brings the same dialog back with its input kept, until
 * the server accepts or the user leaves it. Create and copy share RunNewTemplate and ask for a
 * reserved id first, while update works on the id it is given.
 */
#include "templates/TemplateRoutines.h"

#include "host/TpsXMLFactory.h"
#include "host/kyMsgBox.h"
#include "host/kyfaLib.h"
#include "platform/ModalSeam.h"
#include "templates/FormStatisticDef2.h"

#include <QGuiApplication>
#include <memory>

namespace {

const QString AddCaption = QStringLiteral("新增方案模板");
const QString UpdateCaption = QStringLiteral("修改方案模板");
const QString NewIdCaption = QStringLiteral("获取模板编号");

// The hourglass while a save runs; the cursor before it comes back however the save ends.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; a copied object
    // would restore twice.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The id the server reserves for a new template; 0 when none came.
int RequestNewId()
{
    QVariant reply;
    QString error;
    if (BussinessMethod(QStringLiteral("ZzsjsfapzNewID"), QString(), reply, error) < 0) {
        if (!error.isEmpty())
            kyMsgBox(error, NewIdCaption, 48);
        return 0;
    }
    const QByteArray text = reply.toString().toUtf8();
    RecordsetPtr rows;
    XmlToRecordSet(text.constData(), size_t(text.size()), rows);
    if (!rows || rows->RecordCount() < 1 || rows->FieldCount() < 1)
        return 0;
    bool ok = false;
    // Rows count from 1 and fields from 0, so this is the first field of the first row.
    const int id = rows->ValueAt(1, 0).toInt(&ok);
    return ok ? id : 0;
}

// Only the code and the error text come back; the reply is dropped. The callers take a code of 0
// or more as accepted.
int Send(const QString& method, const TpsXMLFactory& builder, QString& error)
{
    QVariant reply;
    return BussinessMethod(method, TStatisticDefForm2::Trim(builder.GetXMLData()), reply, error);
}

// What differs between create and copy: the dialog mode, the server method and the two attribute
// names under which the source template's id and type are sent.
struct NewTemplateKind {
    int mode;
    const char* sourceIdAttribute;
    const char* sourceTypeAttribute;
    const char* method;
};

// Create and copy: the dialog with a reserved id, shown until the server accepts or the user
// cancels.
bool RunNewTemplate(const NewTemplateKind& kind, const QString& sourceId, const QString& sourceType)
{
    auto dialog = std::make_unique<TStatisticDefForm2>();
    dialog->DefinitionMode = kind.mode;
    // The mode is set first because this request sends it. When no id came, 0 leaves the list
    // empty, and OK is then refused for lack of a checked account set.
    dialog->LoadAccountSets(RequestNewId());
    for (;;) {
        if (ShowModal(dialog.get()) != TBaseDialogForm::mrOk)
            return false;
        // Lives for one pass of the loop, so the normal cursor is back before the dialog is shown
        // again.
        WaitCursor wait;
        TpsXMLFactory builder(QStringLiteral("NewAccount"), QStringLiteral("GBK"));
        builder.AddAttribute(QStringLiteral("AccountID"), dialog->TemplateId);
        builder.AddAttribute(QStringLiteral("AccountName"), dialog->TemplateName());
        builder.AddAttribute(QString::fromLatin1(kind.sourceIdAttribute), sourceId);
        builder.AddAttribute(QString::fromLatin1(kind.sourceTypeAttribute), sourceType);
        builder.AddAttribute(QStringLiteral("ZTBH"), dialog->CheckedAccountSetIds());
        QString error;
        if (Send(QString::fromLatin1(kind.method), builder, error) >= 0)
            return true;
        if (!error.isEmpty())
            kyMsgBox(error, AddCaption, 48);
    }
}

}  // namespace

bool CreateTemplate(const QString& currentTemplateId, const QString& currentTemplateType)
{
    return RunNewTemplate({TStatisticDefForm2::ModeCreate, "MbID", "sL_type", "Zzsjsfapz_Add"},
                          currentTemplateId, currentTemplateType);
}

bool CopyTemplate(const QString& sourceTemplateId, const QString& sourceTemplateType)
{
    return RunNewTemplate({TStatisticDefForm2::ModeCopy, "from_id", "from_id_type", "Zzsjsfapz_Copy"},
                          sourceTemplateId, sourceTemplateType);
}

// Returns false without opening the dialog when the id is not a whole number, for example 12a.
bool UpdateTemplate(const QString& templateId, const QString& templateName)
{
    bool isNumber = false;
    // Base 10 is fixed, so 010 reads as 10.
    const int id = templateId.toInt(&isNumber, 10);
    if (!isNumber) {
        kyMsgBox(QStringLiteral("方案模板编号[%1]不是有效的整数").arg(templateId), UpdateCaption, 48);
        return false;
    }
    auto dialog = std::make_unique<TStatisticDefForm2>();
    dialog->DefinitionMode = TStatisticDefForm2::ModeEdit;
    dialog->SetTemplateName(templateName);
    dialog->LoadAccountSets(id);
    for (;;) {
        if (ShowModal(dialog.get()) != TBaseDialogForm::mrOk)
            return false;
        TpsXMLFactory builder(QStringLiteral("AccountInfo"), QStringLiteral("GBK"));
        builder.AddAttribute(QStringLiteral("AccountID"), dialog->TemplateId);
        builder.AddAttribute(QStringLiteral("AccountName"), dialog->TemplateName());
        builder.AddAttribute(QStringLiteral("ZTBH"), dialog->CheckedAccountSetIds());
        QString error;
        if (Send(QStringLiteral("Zzsjsfapz_Update"), builder, error) >= 0)
            return true;
        // Shown even without a text: the user learns the save did not happen.
        kyMsgBox(error, UpdateCaption, 48);
    }
}
