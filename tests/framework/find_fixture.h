/*
 * Builds a list frame over a handful of records of mixed types and lets a test script take the
 * user's place in its find dialog. Rows are turned into reply XML, which the frame's refresh
 * handler parses into a new recordset. `Find` installs a modal handler, fires the command, and the
 * handler shows the dialog, runs the script and hands its result back to the frame. The modal
 * handler and the settings path are shared state outside these objects: their guards set them on
 * construction and reset them on destruction, so two guards of one kind must not overlap.
 */
#pragma once

// A list frame with fields of every type, and a scripted find dialog.
#include "framework/BaseListFrame_Select.h"
#include "framework/Base_ListFrame.h"
#include "host/TCurrencyEdit.h"
#include "host/TkyComboBoxValue.h"
#include "host/TkyIniFile.h"
#include "host/TkyfDateTimePicker.h"
#include "host/kyfaLib.h"
#include "platform/ModalSeam.h"
#include "platform/TADODataSet.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace findtest {

// One record of the fixture: every value as its reply text; empty = null.
struct Row {
    const char* id;
    const char* code;
    const char* name;
    const char* amount;   // decimal
    const char* day;      // date
    const char* moment;   // datetime
    const char* flag;     // int with a pick list
    const char* big;      // bigint
    const char* rate;     // float
    const char* on;       // bool
};

// Writes the field list first and then one element per row, with the values as attributes. Values
// go in unescaped, so a row must not contain quotes, ampersands or angle brackets.
inline QByteArray ReplyXml(const std::vector<Row>& rows)
{
    QByteArray xml = "<rowset><fields>"
                     "<field name=\"L_ID\" type=\"int\"/>"
                     "<field name=\"VC_CODE\" type=\"string\"/>"
                     "<field name=\"VC_NAME\" type=\"string\"/>"
                     "<field name=\"EN_JE\" type=\"decimal\" scale=\"2\"/>"
                     "<field name=\"D_RQ\" type=\"date\"/>"
                     "<field name=\"D_SJ\" type=\"datetime\"/>"
                     "<field name=\"L_JTBZ\" type=\"int\"/>"
                     "<field name=\"L_BIG\" type=\"bigint\"/>"
                     "<field name=\"F_RATE\" type=\"float\"/>"
                     "<field name=\"B_ON\" type=\"bool\"/>"
                     "<field name=\"L_HIDE\" type=\"int\"/>"
                     "</fields>";
    // Leaves out the attribute for a null or empty value, which is how a reply says null. Record 5
    // thus carries only L_ID, L_BIG, F_RATE, B_ON and L_HIDE.
    auto attr = [&xml](const char* name, const char* value) {
        if (value && *value)
            xml += QByteArray(" ") + name + "=\"" + value + "\"";
    };
    for (const Row& r : rows) {
        xml += "<row";
        attr("L_ID", r.id);
        attr("VC_CODE", r.code);
        attr("VC_NAME", r.name);
        attr("EN_JE", r.amount);
        attr("D_RQ", r.day);
        attr("D_SJ", r.moment);
        attr("L_JTBZ", r.flag);
        attr("L_BIG", r.big);
        attr("F_RATE", r.rate);
        attr("B_ON", r.on);
        // The hidden column gets real data, so only its invisibility can keep it out of the
        // dialog.
        attr("L_HIDE", r.id);
        xml += "/>";
    }
    xml += "</rowset>";
    return xml;
}

// The values are chosen to sit close together: alpha and alphabet, beta and Beta, flags 1 and 11,
// a code with blanks around it, times at midnight and at the last second of a day, and a record
// that is mostly null. The expected ids in the tests depend on them, so a change here means
// working those out again.
inline std::vector<Row> DefaultRows()
{
    return {
        {"1", "A01", "alpha", "1234.5", "2011-11-01", "2011-11-01 08:00:00", "1", "9000000000", "0.5", "1"},
        {"2", "A02", "beta", "-3", "2011-11-02", "2011-11-02 00:00:00", "11", "-7", "2.25", "0"},
        {"3", "B01", "gamma", "10", "2011-11-05", "2011-11-05 10:00:00", "2", "12", "1e+20", "1"},
        {"4", "B02", "alphabet", "0", "2012-01-31", "2012-01-31 23:59:59", "0", "", "", ""},
        {"5", "", "", "", "", "", "", "5", "-0.125", "0"},
        {"6", " C1 ", "Beta", "7.25", "1999-12-31", "1999-12-31 12:00:00", "1", "0", "3", "1"},
    };
}

// The ids of the data set's records in view order.
inline std::vector<int> Ids(const TADODataSet& dataSet)
{
    std::vector<int> ids;
    const int field = dataSet.FieldIndex(QStringLiteral("L_ID"));
    // Record numbers count from 1 and cover only what the current filter leaves in view.
    for (int recNo = 1; recNo <= dataSet.RecordCount(); ++recNo)
        ids.push_back(dataSet.ValueAt(recNo, field).toInt());
    return ids;
}

// Points the kit's settings file into a scratch folder; the file exists only when asked.
struct ScratchIni {
    explicit ScratchIni(bool create)
    {
        path = dir.filePath(QStringLiteral("kit.ini"));
        // An empty file is enough: the dialog saves when the file exists and never creates it.
        if (create) {
            // Closed at the end of this block, before anything else opens the path.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        SetIniFilename(path);
    }
    // Runs before the members are destroyed, so the path is reset while the folder still exists.
    ~ScratchIni() { SetIniFilename(QString()); }
    bool Exists() const { return QFile::exists(path); }
    TkyIniFile Ini() const { return TkyIniFile(path); }

    // Removes the folder and the settings file in it when the struct goes.
    QTemporaryDir dir;
    QString path;
};

// The dialog as a test script sees it: shown (so its show handler runs), then filled.
using Script = std::function<int(TSelectForm&)>;

// While it lives, modal dialogs run the script in place of waiting for a user.
struct ScriptedDialog {
    explicit ScriptedDialog(Script s) : script(std::move(s))
    {
        // The handler holds `this`, so the object must stay where it is until its destructor
        // removes the handler.
        SetShowModalHandler([this](QDialog* dialog) {
            auto* form = qobject_cast<TSelectForm*>(dialog);
            EXPECT_NE(form, nullptr);
            // Another kind of dialog fails the test and is cancelled, so the script never gets a
            // null form.
            if (!form)
                return int(TBaseDialogForm::mrCancel);
            ++shown;
            // The rows are set up for the offered fields when the dialog shows, so this and the
            // pending events must come before the script.
            form->show();
            QApplication::processEvents();
            const int result = script(*form);
            // After OK or Cancel the form may already be hidden; a script that just returns a
            // result leaves it open.
            if (form->isVisible())
                form->hide();
            return result;
        });
    }
    ~ScriptedDialog() { SetShowModalHandler({}); }

    Script script;
    int shown = 0;
};

// Presses OK as a user would.
inline int PressOk(TSelectForm& form)
{
    // The click runs the button's own handler, and the result it stored is what the script passes
    // on.
    form.BBtnOK->click();
    return form.result();
}

// Chooses field `title` in row N as a user would (the box's change event runs).
inline void ChooseField(TSelectForm& form, int N, const QString& title)
{
    TkyComboBoxValue* box = form.zd[size_t(N - 1)];
    const int index = box->Items().IndexOf(title);
    // A failed `ASSERT` returns from this helper only; the script carries on with the row
    // unchanged.
    ASSERT_GE(index, 0) << title.toStdString();
    box->SetItemIndex(index);
    // Sent after the index is set, because the handler reads the new choice to rebuild the
    // operators and the editor.
    emit box->Change();
}

// Call it after `ChooseField`, which resets the operator. Reading the value back catches a code
// that the list for this field type does not have, such as "6" on a text field.
inline void ChooseOperator(TSelectForm& form, int N, const QString& code)
{
    form.tj[size_t(N - 1)]->SetValue(code);
    ASSERT_EQ(form.tj[size_t(N - 1)]->Value(), code);
}

struct FindFixture {
    // Columns are set up before the first refresh, and the form is shown before the records load,
    // so the tests begin with a visible, filled grid.
    explicit FindFixture(std::vector<Row> r = DefaultRows()) : rows(std::move(r))
    {
        auto* layout = new QVBoxLayout(&form);
        layout->setContentsMargins(0, 0, 0, 0);
        frame = new TBaseListFrame(&form);
        frame->setObjectName(QStringLiteral("BaseListFrame1"));
        layout->addWidget(frame);
        grid = frame->DBGridEh1;
        frame->SetDataSet(&dataSet);
        // Reloads from `rows` at every refresh, which is why a refresh undoes a filter. It holds
        // `this`, so the fixture must not move.
        frame->OnRefresh = [this](TADODataSet*& ds) {
            ++refreshes;
            RecordsetPtr loaded;
            XmlToRecordSet(ReplyXml(rows).constData(), loaded);
            ds->SetRecordset(loaded);
        };
        // The order of these calls is the order in which the dialog offers the fields.
        Add("L_ID", "编号");
        Add("VC_CODE", "代码");
        Add("VC_NAME", "名称");
        Add("EN_JE", "金额");
        Add("D_RQ", "日期");
        Add("D_SJ", "时间");
        TColumnEh* flag = Add("L_JTBZ", "计提标志");
        // Keys and names pair up by position: 11 is 十一, 1 is 一, 2 is 二 and 0 is 零.
        flag->KeyList().SetCommaText("11,1,2,0");
        flag->PickList().SetCommaText("十一,一,二,零");
        Add("L_BIG", "大数");
        Add("F_RATE", "比率");
        Add("B_ON", "启用");
        Add("L_HIDE", "隐藏")->SetVisible(false);
        // The reply has no such field, so this column stays without one.
        Add("NO_SUCH", "无字段");
        frame->SetLookField(QStringLiteral("L_ID"));
        frame->SetMultiSelect(true);    // "_Select" column
        frame->SetbShowSerialNO(true);  // "_SerialNO" column
        form.resize(900, 300);
        form.show();
        frame->RefreshData();
        QApplication::processEvents();
    }

    TColumnEh* Add(const char* field, const char* title)
    {
        TColumnEh* column = grid->Columns().Add();
        column->SetFieldName(QString::fromLatin1(field));
        column->Title().SetCaption(QString::fromUtf8(title));
        column->SetWidth(70);
        return column;
    }

    int Column(const char* field) const { return grid->Columns().FindByFieldName(QString::fromLatin1(field))->Index(); }

    // Runs the frame's find command with the dialog scripted.
    void Find(Script script)
    {
        // Lives for this one command only, so its count is copied out before it goes.
        ScriptedDialog dialog(std::move(script));
        // Calls the command's handler directly; the shortcut has its own test.
        frame->acFindExecute(frame->acFind);
        dialogsShown = dialog.shown;
    }

    std::vector<Row> rows;
    QWidget form;
    TBaseListFrame* frame = nullptr;
    TDBGridEh* grid = nullptr;
    TADODataSet dataSet;
    int refreshes = 0;
    // Dialogs shown by the latest `Find`, not a running total.
    int dialogsShown = 0;
};

}  // namespace findtest
