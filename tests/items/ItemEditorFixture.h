#pragma once

// A real embedded store behind a recording script, recorded message boxes, and a modal seam
// that hands the prepared item editor to the test.

#include "common/ScriptedTransport.h"
#include "host/TkyCheckComboBox.h"
#include "host/TkyComboBoxValue.h"
#include "host/kyMsgBox.h"
#include "host/kyfaLib.h"
#include "items/ItemEditorEntries.h"
#include "items/kyZzsjspzDsetfrm.h"
#include "platform/ModalSeam.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

struct Message {
    QString text;
    QString caption;
    int flags;
};

class ItemEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<TempStore>();
        script = std::make_shared<ScriptedTransport>(store->transport);
        previous = SetBusinessTransport(script);
        SetMsgBoxHandler([this](const QString& text, const QString& caption, int flags) {
            messages.push_back({text, caption, flags});
            return kyIdOk;
        });
    }

    void TearDown() override
    {
        SetShowModalHandler(nullptr);
        SetMsgBoxHandler(nullptr);
        SetBusinessTransport(previous);
        ClearItemEditContext();
    }

    // The editor goes to `steps` when shown; the seam answers with its result (1 after a save).
    void OnShow(std::function<void(TfrmkyZzsjspzDset&)> steps)
    {
        shows = 0;
        SetShowModalHandler([this, steps](QDialog* dialog) {
            ++shows;
            auto* form = qobject_cast<TfrmkyZzsjspzDset*>(dialog);
            if (!form) {
                ADD_FAILURE() << "not the item editor";
                return 0;
            }
            form->show();
            steps(*form);
            return form->result();
        });
    }

    // Calls a method on the store itself, past the script.
    RecordsetPtr Query(const char* method, const QString& param)
    {
        std::string reply, error;
        if (store->transport->Call(method, param.toStdString(), reply, error) < 0) {
            ADD_FAILURE() << method << ": " << error;
            return nullptr;
        }
        RecordsetPtr rows;
        XmlToRecordSet(reply.c_str(), reply.size(), rows);
        return rows;
    }
    RecordsetPtr ItemsOf(const QString& templateId)
    {
        return Query("getZzsjsfapz", QStringLiteral("<Param l_id=\"%1\"/>").arg(templateId));
    }
    // The store's row for a code of the template (moves `rows` onto it); false when absent.
    static bool Find(const RecordsetPtr& rows, const QString& code)
    {
        for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext())
            if (rows->Text(QStringLiteral("VC_CODE")) == code)
                return true;
        return false;
    }

    std::vector<std::string> ParamsOf(const std::string& method) const
    {
        std::vector<std::string> params;
        for (const auto& call : script->calls)
            if (call.method == method)
                params.push_back(call.param);
        return params;
    }

    static void ClickOk(TfrmkyZzsjspzDset& form) { QTest::mouseClick(form.BBtnOK, Qt::LeftButton); }
    // Chooses a flag as the user does (the box's own choice signal).
    static void ChooseFlag(TfrmkyZzsjspzDset& form, const QString& value)
    {
        form.cbbJtbz->SetValue(value);
        emit form.cbbJtbz->activated(form.cbbJtbz->currentIndex());
    }
    static void TypeRate(TfrmkyZzsjspzDset& form, const QString& text)
    {
        form.edtJtbl->clear();
        QTest::keyClicks(form.edtJtbl, text);
    }

    std::unique_ptr<TempStore> store;
    std::shared_ptr<ScriptedTransport> script;
    std::shared_ptr<vat::Transport> previous;
    std::vector<Message> messages;
    int shows = 0;
};
