/*
 * Builds the item dialog, fills its flag and relief-code lists, checks the input and sends it as
 * XML parameter text. EditMode picks the path: OK runs ValidateInput, then the add, edit or batch
 * save, and the dialog closes with mrOk only if that save returns true. The template id, item key
 * and batch codes come from the module-wide editing context and not from the controls, so the
 * context, EditMode and, for the two edit modes, ItemRecordset must be set before OK is pressed. A
 * refused save leaves the dialog open with the input in place.
 */
#include "items/kyZzsjspzDsetfrm.h"

#include "host/TkyCheckComboBox.h"
#include "host/TkyComboBoxValue.h"
#include "host/XmlText.h"
#include "host/kyMsgBox.h"
#include "host/kyfaLib.h"
#include "items/ItemEditorEntries.h"
#include "module/kyPubUtils.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <pugixml.hpp>
#include <initializer_list>
#include <utility>

namespace {

const QString kCaption = QStringLiteral("计税配置方案");
const QString kHint = QStringLiteral("提示");
const QColor kGrey(240, 240, 240);

constexpr int kLabelLeft = 20;
constexpr int kBoxLeft = 104;
constexpr int kRowHeight = 20;

// The parent owns the panel, so nothing here deletes it. The width equals the client width set in
// the constructor; CreateComponents aligns the panels afterwards.
QFrame* MakePanel(QWidget* parent, const char* name, int height)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::NoFrame);
    panel->setGeometry(0, 0, 377, height);
    return panel;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // The width is 104 - 20 - 2 = 82, which leaves a gap of 2 before the box column.
    label->setGeometry(kLabelLeft, top, kBoxLeft - kLabelLeft - 2, 14);
    return label;
}

TkyComboBoxValue* MakeValueBox(QWidget* parent, const char* name, int top, int width)
{
    auto* box = new TkyComboBoxValue(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(kBoxLeft, top, width, kRowHeight);
    box->SetDropDownCount(16);
    return box;
}

QColor NormalColor()
{
    // Read at each call, so unlocking a control restores the current palette's colour rather than
    // a fixed white.
    return QApplication::palette().color(QPalette::Base);
}

// Judges one key without its context: "1-2" passes key by key, and only ParseRate refuses the
// whole text.
bool IsAcceptedRateKey(QChar key)
{
    return key == QChar(8) || key == QChar(13) || key == QLatin1Char('-') || key == QLatin1Char('.')
           || (key >= QLatin1Char('0') && key <= QLatin1Char('9'));
}

// A decimal number with "." as separator, as a user types one ("5", "-1.5", "5.", ".5").
bool ParseRate(const QString& text, double& rate)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(text).hasMatch())
        return false;
    // A match is not enough: "1e999" fits the pattern but overflows a double, and ok then becomes
    // false.
    bool ok = false;
    rate = text.toDouble(&ok);
    return ok;
}

// Codes from a delimited text: commas and blanks outside double quotes separate them; a
// quoted code is taken whole ("" inside quotes stands for one quote).
QStringList SplitCodes(const QString& text)
{
    // The text A01, "B 02",,C03 gives the three codes A01, B 02 and C03: the blank inside the
    // quotes is kept, and the doubled comma adds no empty code.
    QStringList codes;
    int i = 0;
    const int n = int(text.size());
    auto isBlank = [](QChar c) { return c.unicode() <= 32; };
    while (i < n) {
        while (i < n && (isBlank(text[i]) || text[i] == QLatin1Char(',')))
            ++i;
        if (i >= n)
            break;
        QString code;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // The doubled quote must be tested before the closing one, or a code would end
                    // at its first embedded quote. If no closing quote follows, the code runs to
                    // the end of the text.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        code += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                code += text[i++];
            }
        } else {
            while (i < n && !isBlank(text[i]) && text[i] != QLatin1Char(','))
                code += text[i++];
        }
        // A pair of quotes with nothing between them gets this far with an empty code, which is
        // dropped.
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

// One <Param/> element with the attributes in the given order, without a declaration.
// Written here rather than by the library's writer, which leaves ' and > bare in values:
// every value of a parameter escapes all five reserved characters.
QString ParamText(std::initializer_list<std::pair<const char*, QString>> attributes)
{
    // Throws when the document cannot be set up; the save methods build their parameter inside a
    // try block and turn this into a message and a failed save.
    pugi::xml_document doc;
    if (!doc.load_string("<Param/>"))
        throw std::runtime_error("parameter document");
    pugi::xml_node root = doc.document_element();
    for (const auto& [name, value] : attributes)
        root.append_attribute(name).set_value(value.toUtf8().constData());
    QString text = QLatin1Char('<') + QString::fromUtf8(root.name());
    // The library hands the values back unescaped, so XmlEscaped is applied exactly once here.
    // Escaping them before set_value as well would turn an ampersand into a doubly escaped one.
    for (const pugi::xml_attribute& a : root.attributes())
        text += QLatin1Char(' ') + QString::fromUtf8(a.name()) + QStringLiteral("=\"")
                + XmlEscaped(QString::fromUtf8(a.value())) + QLatin1Char('"');
    return text + QStringLiteral("/>");
}

}  // namespace

// The order matters: CreateComponents makes the controls that FillFlags and FillReliefCodes write
// to, so Create stays last.
TfrmkyZzsjspzDset::TfrmkyZzsjspzDset(QWidget* parent) : TBaseDialogForm(parent)
{
    setObjectName(QStringLiteral("frmkyZzsjspzDset"));
    setWindowTitle(kCaption);
    SetClientSize(377, 247);
    LabelDesc->setText(kCaption);
    CreateComponents();
    connect(BBtnOK, &QPushButton::clicked, this, &TfrmkyZzsjspzDset::BtnOkClick);
    Create();
}

// The three rows fill pnl2 exactly: 30 for the code, 39 for the name and 112 for the values make
// 181. The name has a panel of its own so that cbbCodeChange can hide label and box together.
void TfrmkyZzsjspzDset::CreateComponents()
{
    pnl2 = MakePanel(this, "pnl2", 181);
    pnl4 = MakePanel(pnl2, "pnl4", 30);
    lbName = MakeLabel(pnl4, "lbName", QStringLiteral("＊属性代码"), 10);
    cbbCode = new TkyCheckComboBox(pnl4);
    cbbCode->setObjectName(QStringLiteral("cbbCode"));
    cbbCode->setGeometry(kBoxLeft, 6, 257, kRowHeight);

    pnl3 = MakePanel(pnl2, "pnl3", 39);
    lb1 = MakeLabel(pnl3, "lb1", QStringLiteral("＊属性名称"), 12);
    cbbName = MakeValueBox(pnl3, "cbbName", 8, 256);

    pnl1 = MakePanel(pnl2, "pnl1", 112);
    Label1 = MakeLabel(pnl1, "Label1", QStringLiteral("＊计提标志"), 12);
    cbbJtbz = MakeValueBox(pnl1, "cbbJtbz", 8, 257);
    Label3 = MakeLabel(pnl1, "Label3", QStringLiteral("减免性质代码"), 43);
    cbbJmdm = MakeValueBox(pnl1, "cbbJmdm", 38, 256);
    Label4 = MakeLabel(pnl1, "Label4", QStringLiteral("＊计提比例(%)"), 77);
    edtJtbl = new QLineEdit(pnl1);
    edtJtbl->setObjectName(QStringLiteral("edtJtbl"));
    edtJtbl->setGeometry(kBoxLeft, 72, 256, kRowHeight);
    edtJtbl->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    // Typed keys only: an input method would bypass the key filter.
    edtJtbl->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The filter sees a key before the field does, which lets eventFilter drop a character before
    // it is inserted.
    edtJtbl->installEventFilter(this);

    SetAlign(pnl2, TAlign::Client);
    SetAlign(pnl4, TAlign::Top);
    SetAlign(pnl3, TAlign::Top);
    SetAlign(pnl1, TAlign::Client);

    connect(cbbJtbz, &TkyComboBoxValue::Change, this, &TfrmkyZzsjspzDset::cbbJtbzChange);
    connect(cbbCode, &TkyCheckComboBox::Change, this, &TfrmkyZzsjspzDset::cbbCodeChange);

    // Inside the body: the value rows first, then the name, then the code; the dialog's own
    // children are ordered by position when it is created.
    QWidget::setTabOrder(cbbJtbz, cbbJmdm);
    QWidget::setTabOrder(cbbJmdm, cbbName);
    QWidget::setTabOrder(cbbName, cbbCode);
    QWidget::setTabOrder(cbbCode, BBtnOK);
    QWidget::setTabOrder(BBtnOK, BBtnCancel);
}

void TfrmkyZzsjspzDset::FormCreate()
{
    TBaseDialogForm::FormCreate();
    FillFlags();
    FillReliefCodes();
}

// Reduces the host's dictionary to the nine flags this dialog offers. Values and names are
// parallel lists, so an entry has to leave both at the same index.
void TfrmkyZzsjspzDset::FillFlags()
{
    static const QStringList kept = {QStringLiteral("0"), QStringLiteral("1"),  QStringLiteral("2"),
                                     QStringLiteral("4"), QStringLiteral("5"),  QStringLiteral("6"),
                                     QStringLiteral("7"), QStringLiteral("10"), QStringLiteral("11")};
    TStrings& values = cbbJtbz->Values();
    TStrings& names = cbbJtbz->Items();
    kyPubUtils::FillDictionary(QStringLiteral("10366"), values, names);
    values.BeginUpdate();
    names.BeginUpdate();
    // Runs from the end because a deletion moves the later entries down. With 0, 3, 4 in the list,
    // removing index 1 leaves index 0, the next one visited, where it was.
    for (int i = values.Count() - 1; i >= 0; --i) {
        if (!kept.contains(values[i])) {
            values.Delete(i);
            if (i < names.Count())
                names.Delete(i);
        }
    }
    names.EndUpdate();
    values.EndUpdate();
    cbbJtbz->SetValue(QStringLiteral("0"));
}

// Both early returns come before the lists are cleared, so a failed call or an empty reply leaves
// the box as it was. A failure without an error text is passed over without a message.
void TfrmkyZzsjspzDset::FillReliefCodes()
{
    QVariant reply;
    QString error;
    if (BussinessMethod(QStringLiteral("GetJmsxzdm_Zzsjsfapz"), QString(), reply, error) < 0) {
        if (!error.isEmpty())
            kyMsgBox(error, kCaption, 48);
        return;
    }
    RecordsetPtr rows;
    const QByteArray text = reply.toByteArray();
    XmlToRecordSet(text.constData(), size_t(text.size()), rows);
    if (!rows || rows->RecordCount() == 0)
        return;
    TStrings& values = cbbJmdm->Values();
    TStrings& names = cbbJmdm->Items();
    values.BeginUpdate();
    names.BeginUpdate();
    values.Clear();
    names.Clear();
    const int field = rows->FieldIndex(QStringLiteral("VC_JMSXZDM"));
    // Record rows count from 1, unlike the list indexes used below, so the loop includes
    // RecordCount itself.
    for (int row = 1; row <= rows->RecordCount(); ++row) {
        const QString code = rows->TextAt(row, field);
        values.Add(code);
        names.Add(code);
    }
    // The blank entry lets the user choose no relief code. It goes into both lists to keep them
    // parallel, and index 0, selected below, is this entry.
    values.Insert(0, QString());
    names.Insert(0, QString());
    names.EndUpdate();
    values.EndUpdate();
    cbbJmdm->SetItemIndex(0);
}

// --- Control rules ------------------------------------------------------------------------

void TfrmkyZzsjspzDset::SetLocked(TkyComboBoxValue* box, bool locked)
{
    box->SetReadOnly(locked);
    box->SetColor(locked ? kGrey : NormalColor());
}

void TfrmkyZzsjspzDset::SetLocked(TkyCheckComboBox* box, bool locked)
{
    box->SetReadOnly(locked);
    box->SetColor(locked ? kGrey : NormalColor());
}

void TfrmkyZzsjspzDset::SetLocked(QLineEdit* edit, bool locked)
{
    edit->setReadOnly(locked);
    // Works on a copy of the field's own palette, so only the background role changes and its
    // other colours stay.
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, locked ? kGrey : NormalColor());
    edit->setPalette(p);
}

// Only flags 0, 10 and 11 allow a relief code. Going from 10 to 5 blanks the code as well as
// disabling the box, because the saves read the box's value even when it is disabled. View mode is
// left alone so that the displayed code is not cleared.
void TfrmkyZzsjspzDset::cbbJtbzChange()
{
    if (EditMode == ModeView)
        return;
    const QString flag = cbbJtbz->Value();
    if (flag == QLatin1String("11") || flag == QLatin1String("10") || flag == QLatin1String("0")) {
        cbbJmdm->setEnabled(true);
        cbbJmdm->SetColor(NormalColor());
    } else {
        cbbJmdm->SetValue(QString());
        cbbJmdm->setEnabled(false);
        cbbJmdm->SetColor(kGrey);
    }
}

// The name row makes sense for a single code only. "A01" keeps it visible; "A01,B02" contains a
// comma and hides it.
void TfrmkyZzsjspzDset::cbbCodeChange()
{
    const QString codes = cbbCode->CheckedValues();
    cbbName->SetValue(codes);
    pnl3->setVisible(!codes.contains(QLatin1Char(',')));
}

// False tells eventFilter to swallow the key. The focus is set again because the message box has
// taken it away.
bool TfrmkyZzsjspzDset::edtJtblKeyPress(QChar key)
{
    if (IsAcceptedRateKey(key))
        return true;
    kyMsgBox(QStringLiteral("只能输入数字"), QStringLiteral("输入内容不合法"), 48);
    edtJtbl->setFocus();
    return false;
}

bool TfrmkyZzsjspzDset::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtJtbl && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Characters only; navigation and control keys (Tab, Esc, shortcuts) pass.
        if (!key->text().isEmpty() && key->text().at(0).unicode() >= 32 && !edtJtblKeyPress(key->text().at(0)))
            return true;
    }
    return TBaseDialogForm::eventFilter(watched, event);
}

// Enter moves on to the next control instead of reaching the base class, unless a push button has
// the focus and should receive the key itself.
void TfrmkyZzsjspzDset::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !qobject_cast<QPushButton*>(focusWidget())) {
        QChar key(13);
        FormKeyPress(this, key);
        event->accept();
        return;
    }
    TBaseDialogForm::keyPressEvent(event);
}

void TfrmkyZzsjspzDset::FormKeyPress(QObject*, QChar& key)
{
    if (key != QChar(13))
        return;
    // Qt passes over disabled controls by itself but still stops at read-only ones, so those are
    // tested here. Any other widget, or no focus widget at all, ends the walk.
    auto skipped = [](QWidget* w) {
        if (auto* box = qobject_cast<TkyComboBoxValue*>(w))
            return box->ReadOnly();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->isReadOnly();
        return false;
    };
    // Bounded: a ring of read-only controls must not spin.
    for (int steps = 0; steps < 64; ++steps) {
        focusNextPrevChild(true);
        if (!skipped(focusWidget()))
            break;
    }
}

// --- Validation and saving ----------------------------------------------------------------

void TfrmkyZzsjspzDset::RejectRate(const QString& message)
{
    kyMsgBox(message, kHint, 48);
    edtJtbl->clear();
    edtJtbl->setFocus();
}

// Checks in a fixed order and stops at the first failure, so the user sees one message at a time.
// The later tests rely on the earlier ones: the range is tested only once the text has parsed.
bool TfrmkyZzsjspzDset::ValidateInput()
{
    const QString flag = cbbJtbz->Value();
    if (flag.isEmpty() || flag == QLatin1String("-1")) {
        kyMsgBox(QStringLiteral("增值税计标志不能为空或全部"), kHint, 48);
        cbbJtbz->setFocus();
        return false;
    }
    const QString text = edtJtbl->text().trimmed();
    if (text.isEmpty()) {
        RejectRate(QStringLiteral("增值税计提比例不能为空"));
        return false;
    }
    double rate = 0;
    if (!ParseRate(text, rate)) {
        // Not a number at all: say so and keep the text for the user to correct.
        kyMsgBox(QStringLiteral("增值税计提比例[%1]不是有效的数字").arg(text), kHint, 48);
        edtJtbl->setFocus();
        return false;
    }
    // Both limits are allowed: 0 and 100 pass, 100.5 does not.
    if (rate < 0 || rate > 100) {
        RejectRate(QStringLiteral("增值税计提比例请维护在[0-100]"));
        return false;
    }
    static const QStringList needRate = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"),
                                         QStringLiteral("7")};
    // Zero is refused for these four flags only: flag 4 with "0.00" fails, flag 10 with the same
    // text passes. The parsed number is compared, so the way zero is written does not matter.
    if (needRate.contains(flag) && rate == 0) {
        RejectRate(QStringLiteral("计提类的计税配置方案计提比例不能为0"));
        return false;
    }
    return true;
}

void TfrmkyZzsjspzDset::BtnOkClick()
{
    if (!ValidateInput())
        return;
    bool saved = false;
    switch (EditMode) {
    case ModeAdd:
        saved = SaveNewItems();
        break;
    case ModeEdit:
        saved = SaveItem();
        break;
    case ModeBatch:
        saved = SaveItemBatch();
        break;
    // View mode has nothing to save, so saved stays false and the dialog stays open.
    default:
        break;
    }
    if (saved)
        done(mrOk);
}

// Runs one save; false on a refusal, after showing the server's text when it has one.
bool TfrmkyZzsjspzDset::SaveOne(const QString& method, const QString& param, bool& refusedWithText)
{
    QVariant reply;
    QString error;
    refusedWithText = false;
    // Zero counts as success; only a negative result is a refusal. The flag tells SaveNewItems
    // whether the user has already seen a reason.
    if (BussinessMethod(method, param, reply, error) >= 0)
        return true;
    if (!error.isEmpty()) {
        kyMsgBox(error, kHint, 16);
        refusedWithText = true;
    }
    return false;
}

// Sends one request per code, all with the same flag, rate and relief code. A refusal with a text
// ends the loop, a silent one moves on to the next code. If A01 is added and B02 refused with a
// text, C03 is not sent, yet the result is true because A01 was added.
bool TfrmkyZzsjspzDset::SaveNewItems()
{
    const QStringList codes = SplitCodes(cbbCode->CheckedValues());
    // Declared outside the try block so that codes added before an exception still count in the
    // result.
    bool added = false;
    try {
        for (const QString& code : codes) {
            const QString param = ParamText({{"l_id", EditTemplateId},
                                             {"vc_code", code},
                                             {"l_jtbz", cbbJtbz->Value()},
                                             {"en_zzsl", edtJtbl->text()},
                                             {"vc_jmsxzdm", cbbJmdm->Value()}});
            bool refusedWithText = false;
            if (SaveOne(QStringLiteral("AddZzsjsfapz"), param, refusedWithText))
                added = true;
            else if (refusedWithText)
                break;
        }
    } catch (...) {
        kyMsgBox(QStringLiteral("保存信息时出错"), kHint, 16);
    }
    return added;
}

// The record set serves only as a precondition here; the item is identified by EditTemplateId and
// EditItemSx. With no rows the save returns false without a message.
bool TfrmkyZzsjspzDset::SaveItem()
{
    if (!ItemRecordset || ItemRecordset->RecordCount() == 0)
        return false;
    try {
        const QString param = ParamText({{"l_id", EditTemplateId},
                                         {"l_sx", EditItemSx},
                                         {"l_jtbz", cbbJtbz->Value()},
                                         {"en_zzsl", edtJtbl->text()},
                                         {"vc_jmsxzdm", cbbJmdm->Value()}});
        bool refusedWithText = false;
        return SaveOne(QStringLiteral("updateZzsjsfapz"), param, refusedWithText);
    } catch (...) {
        kyMsgBox(QStringLiteral("保存信息时出错"), kHint, 16);
        return false;
    }
}

bool TfrmkyZzsjspzDset::SaveItemBatch()
{
    if (BatchCodeList.isEmpty() || !ItemRecordset || ItemRecordset->RecordCount() == 0)
        return false;
    try {
        // One request carries the whole list, so there is a single answer for all the codes,
        // unlike the loop in SaveNewItems. The apostrophes around the codes, as in 'A01','B02',
        // are escaped by ParamText.
        const QString param = ParamText({{"l_id", EditTemplateId},
                                         {"vc_code", BatchCodeList},
                                         {"l_jtbz", cbbJtbz->Value()},
                                         {"en_zzsl", edtJtbl->text()},
                                         {"vc_jmsxzdm", cbbJmdm->Value()}});
        bool refusedWithText = false;
        return SaveOne(QStringLiteral("updateZzsjsfapzBatch"), param, refusedWithText);
    } catch (...) {
        kyMsgBox(QStringLiteral("保存信息时出错"), kHint, 16);
        return false;
    }
}
