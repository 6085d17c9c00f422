/*
 * Runs the template routines and their dialog without a user. SetUp puts a recorder in front of a
 * demo store and takes over the message box and the modal loop; TearDown undoes this. A test
 * queues steps and then calls a routine: each show of the dialog takes the next step, which works
 * the form through helpers such as Tick and PressOk and returns the modal result. Boxes and
 * business calls collect in messages and recorder->calls for the checks afterwards. Stored,
 * ItemCodes and MaxTemplateId read the store past the recorder, so checking does not alter the
 * record.
 */
#pragma once

// A demo store behind a recording transport, a recording message box, and a script of what
// the user does each time the template definition dialog shows.

#include "common/ScriptedTransport.h"

#include "host/kyMsgBox.h"
#include "host/kyfaLib.h"
#include "platform/ModalSeam.h"
#include "templates/FormStatisticDef2.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>

struct Message {
    QString text, caption;
    int flags;
    QString focus;  // object name of the dialog's focused control when the box came up
    bool hourglass;  // the wait cursor was up
};

inline bool HourglassShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// What the server stores about one template, read back through the business methods.
struct StoredTemplate {
    bool found = false;
    QString name;
    QString type;
    QString accountSets;  // ids with l_flag 1, in id order
};

class TemplatesTest : public ::testing::Test {
protected:
    using Step = std::function<int(TStatisticDefForm2&)>;

    void SetUp() override
    {
        recorder = std::make_shared<ScriptedTransport>(store.transport);
        previous = SetBusinessTransport(recorder);
        SetMsgBoxHandler([this](const QString& text, const QString& caption, int flags) {
            // current is set while a step runs; a box raised outside one, such as a refusal after
            // the dialog has closed, is recorded with an empty focus.
            QString focus;
            if (current && current->focusWidget())
                focus = current->focusWidget()->objectName();
            messages.push_back({text, caption, flags, focus, HourglassShown()});
            return kyIdOk;
        });
        SetShowModalHandler([this](QDialog* dialog) {
            ++shows;
            auto* form = qobject_cast<TStatisticDefForm2*>(dialog);
            // A show with no step left is cancelled. That ends a routine that reopens its dialog
            // after each refusal, which would otherwise go on for ever.
            if (!form || steps.empty())
                return int(TBaseDialogForm::mrCancel);
            const Step step = steps.front();
            steps.pop_front();
            current = form;
            // Shown for real and given a turn of the event loop, so that focus and layout are
            // settled before the step clicks anything.
            form->show();
            QApplication::processEvents();
            const int result = step(*form);
            form->hide();
            current = nullptr;
            return result;
        });
    }

    void TearDown() override
    {
        // Both handlers capture this, so they must be gone before the fixture is.
        SetShowModalHandler({});
        SetMsgBoxHandler({});
        SetBusinessTransport(previous);
    }

    // The user's moves.
    // Chinese comes in through the input method, one committed character at a time.
    static void TypeText(QWidget* edit, const QString& text)
    {
        // sendEvent delivers at once, so the whole text is in the field when this returns.
        for (const QChar c : text) {
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            QApplication::sendEvent(edit, &event);
        }
    }
    static void TypeName(TStatisticDefForm2& form, const QString& name)
    {
        form.EdtMBName->clear();
        TypeText(form.EdtMBName, name);
    }
    // Sets each line that starts with lineStart. If none does, nothing happens and nothing fails,
    // so the prefix must be one that is in the list.
    static void Tick(TStatisticDefForm2& form, const QString& lineStart, bool on = true)
    {
        for (int i = 0; i < form.FundListBox->count(); ++i)
            if (form.FundListBox->item(i)->text().startsWith(lineStart))
                form.FundListBox->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    static int PressOk(TStatisticDefForm2& form)
    {
        // Clears the result of an earlier click, so 0 on return means that OK left the dialog
        // open.
        form.setResult(0);
        QTest::mouseClick(form.BtnOK, Qt::LeftButton);
        return form.result();
    }
    static QStringList Lines(const TStatisticDefForm2& form, bool checkedOnly = false)
    {
        QStringList lines;
        for (int i = 0; i < form.FundListBox->count(); ++i)
            if (!checkedOnly || form.FundListBox->item(i)->checkState() == Qt::Checked)
                lines << form.FundListBox->item(i)->text();
        return lines;
    }

    // Calls on the store directly, past the recorder.
    RecordsetPtr Rows(const std::string& method, const std::string& param)
    {
        std::string reply, error;
        EXPECT_GE(store.transport->Call(method, param, reply, error), 0) << method << ": " << error;
        RecordsetPtr rows;
        XmlToRecordSet(reply.c_str(), reply.size(), rows);
        return rows;
    }
    StoredTemplate Stored(int id)
    {
        StoredTemplate t;
        RecordsetPtr list = Rows("Zzsjsfapz_List", "");
        for (list->MoveFirst(); !list->Eof(); list->MoveNext())
            if (list->Value("l_id").toInt() == id) {
                t.found = true;
                t.name = list->Text("vc_name_mb");
                t.type = list->Text("l_type");
            }
        // iFlag 2 is what the edit routine sends. The answer can hold free sets beside the
        // template's own, so rows with l_flag 0 are left out below: 9 with 1 and 12 with 0 give
        // "9".
        RecordsetPtr sets =
            Rows("ZzsjsfapzAccount_UserZTItem", "<Param AccountID=\"" + std::to_string(id) + "\" iFlag=\"2\"/>");
        QStringList ids;
        for (sets->MoveFirst(); !sets->Eof(); sets->MoveNext())
            if (sets->Value("l_flag").toInt() > 0)
                ids << sets->Text("l_id");
        t.accountSets = ids.join(',');
        return t;
    }
    QStringList ItemCodes(int templateId)
    {
        RecordsetPtr rows = Rows("getZzsjsfapz", "<Param l_id=\"" + std::to_string(templateId) + "\" sclb=\"\" zqlb=\"\"/>");
        QStringList codes;
        // Row order is kept, so comparing two templates also compares the order of their items.
        for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext())
            codes << rows->Text("VC_CODE");
        return codes;
    }
    int MaxTemplateId()
    {
        int id = 0;
        RecordsetPtr list = Rows("Zzsjsfapz_List", "");
        for (list->MoveFirst(); !list->Eof(); list->MoveNext())
            id = std::max(id, list->Value("l_id").toInt());
        return id;
    }

    // The parameters sent to `method`, in call order.
    std::vector<std::string> ParamsOf(const std::string& method) const
    {
        // Stays empty when the method was not called, so a caller that uses back() must be sure
        // there was a call.
        std::vector<std::string> params;
        for (const RecordedCall& call : recorder->calls)
            if (call.method == method)
                params.push_back(call.param);
        return params;
    }

    // Declared before recorder and so destroyed after it, as the recorder is built on this store's
    // transport.
    TempStore store;
    std::shared_ptr<ScriptedTransport> recorder;
    std::shared_ptr<vat::Transport> previous;
    std::vector<Message> messages;
    std::deque<Step> steps;
    int shows = 0;
    QPointer<TStatisticDefForm2> current;
};

// Attribute names and values of a document's root, in document order.
struct ParsedDocument {
    std::string root;
    std::string encoding;
    std::vector<std::pair<std::string, std::string>> attributes;
};

inline ParsedDocument ParseDocument(const std::string& text)
{
    ParsedDocument parsed;
    pugi::xml_document doc;
    // load_string takes the bytes as UTF-8 whatever encoding the declaration names. The
    // declaration becomes a node because of parse_declaration; without that flag its encoding
    // could not be read.
    if (!doc.load_string(text.c_str(), pugi::parse_default | pugi::parse_declaration))
        return parsed;
    // The declaration, if there is one, is the first child. A bare request such as a Param element
    // has none, and the encoding stays empty.
    parsed.encoding = doc.first_child().attribute("encoding").value();
    const pugi::xml_node root = doc.document_element();
    parsed.root = root.name();
    for (const pugi::xml_attribute& a : root.attributes())
        parsed.attributes.emplace_back(a.name(), a.value());
    return parsed;
}

// A reply in the row format for the account-set request: (id, name, flag) per row.
struct AccountSetRow {
    int id;
    const char* name;
    int flag;
};

inline std::string AccountSetReply(std::initializer_list<AccountSetRow> rows)
{
    std::string reply = "<rowset><fields><field name=\"l_id\" type=\"int\"/><field name=\"vc_name\" type=\"string\"/>"
                        "<field name=\"l_flag\" type=\"int\"/></fields>";
    // Names go in unescaped, so they must not contain XML special characters such as an ampersand
    // or a double quote.
    for (const AccountSetRow& r : rows)
        reply += "<row l_id=\"" + std::to_string(r.id) + "\" vc_name=\"" + r.name + "\" l_flag=\"" +
                 std::to_string(r.flag) + "\"/>";
    return reply + "</rowset>";
}

inline std::string NewIdReply(int id)
{
    return "<rowset><fields><field name=\"ID\" type=\"int\"/></fields><row ID=\"" + std::to_string(id) + "\"/></rowset>";
}
