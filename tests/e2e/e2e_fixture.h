/*
 * Runs each test against a window made by the shared library, with a ScriptedTransport in front of
 * a TempStore. Open installs the transport and both seam handlers before it calls the module's
 * entry, so requests made while the window is built are recorded as well. A test queues dialog
 * scripts and message answers first and then triggers a command through Press, which consumes
 * them. Call and Items go straight to the store's transport, so their reads are neither recorded
 * nor met by a scripted refusal. TearDown fails the test if a queued dialog was not shown.
 */
#pragma once

// End-to-end fixture: the built module loaded with dlopen as the host loads it, its window
// made by the exported entry and driven with real events against a real embedded store.
// Dialogs are scripted through the modal seam, messages recorded through the message seam.

#include "common/ScriptedTransport.h"
#include "host/kyMsgBox.h"
#include "host/kyfaLib.h"
#include "platform/ModalSeam.h"
#include "platform/TADODataSet.h"
#include "platform/TActionDispatcher.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"
#include "platform/TGridModel.h"
#include "platform/TToolButton.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>
#include <deque>
#include <iostream>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <set>

struct Message {
    QString text;
    QString caption;
    int flags;
};

// One row of a template's items as the store holds them.
struct StoredItem {
    QString sx, code, flag, rate, relief;
};

// Types text key by key, also characters without a key of their own (QTest only knows ASCII).
inline void TypeText(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        // The key code is 0 and the character travels only as the event's text. The event goes
        // directly to the widget, so it arrives whether or not the widget has the focus.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

class EndToEndTest : public ::testing::Test {
public:
    using DialogScript = std::function<int(QDialog*)>;

protected:

    void SetUp() override { Open("admin"); }
    void TearDown() override
    {
        // The window goes first, while the handlers, the script and the store it was built on
        // still exist.
        delete window;
        window = nullptr;
        SetShowModalHandler(nullptr);
        SetMsgBoxHandler(nullptr);
        SetBusinessTransport(m_previous);
        EXPECT_TRUE(scripts.empty()) << scripts.size() << " scripted dialogs were never shown";
        if (HasFailure())
            for (const Message& m : messages)
                std::cerr << "message [" << m.caption.toStdString() << "] " << m.text.toStdString() << "\n";
    }

    void Open(const std::string& user)
    {
        // A test may call Open again to log in as another user. Window, store and script are then
        // replaced, so the recorded calls start from none, while messages, answers and scripts
        // carry over.
        delete window;
        store = std::make_unique<TempStore>(user);
        script = std::make_shared<ScriptedTransport>(store->transport);
        m_previous = SetBusinessTransport(script);
        SetMsgBoxHandler([this](const QString& text, const QString& caption, int flags) {
            messages.push_back({text, caption, flags});
            // Without a queued answer a box returns 1, which the tests use as OK. To decline,
            // queue a 2 before the command.
            return answers.empty() ? 1 : TakeAnswer();
        });
        SetShowModalHandler([this](QDialog* dialog) {
            if (scripts.empty()) {
                // An unplanned dialog fails the test and is cancelled with 2, so the run does not
                // hang waiting for a user.
                ADD_FAILURE() << "unexpected dialog " << dialog->objectName().toStdString();
                return 2;
            }
            // Taken off the queue before it runs, so a dialog opened from inside this script gets
            // the next script and not the same one again.
            DialogScript next = std::move(scripts.front());
            scripts.pop_front();
            // The dialog is shown and its events are processed first, so that its controls have
            // their final geometry when the script clicks on them.
            dialog->show();
            QApplication::processEvents();
            return next(dialog);
        });

        // Static, so the module is loaded once per process and shared by the tests. RTLD_NOW makes
        // an unresolved symbol fail here and not in the middle of a test.
        static void* module = dlopen(VAT_BUILD_DIR "/lib/libkySwhs_Zzsjsfapz.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        // dlsym returns an untyped pointer, so the compiler cannot check this signature: it has to
        // be changed by hand together with the exported function.
        auto entry = reinterpret_cast<void* (*)(const char16_t*, int, int*)>(dlsym(module, "TVATAXPZ_MB"));
        ASSERT_NE(entry, nullptr);
        window = static_cast<QWidget*>(entry(u"", 0, nullptr));
        ASSERT_NE(window, nullptr);
        // A maximised window would not keep the size set next, and the tests click by position.
        window->setWindowState(Qt::WindowNoState);
        window->resize(1247, 735);
        window->show();
        QApplication::processEvents();
    }

    template <typename T>
    T* Find(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        // An ASSERT cannot be used in a function that returns a value, so a wrong name is reported
        // here and the null pointer still reaches the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTreeWidget* Tree() const { return Find<QTreeWidget>("tvZtfa"); }
    TDBGridEh* Grid() const { return window->findChild<QWidget*>(QStringLiteral("BaseListFrame1"))->findChild<TDBGridEh*>(); }
    int GridRows() const { return Grid()->Model()->rowCount(); }

    void SelectTemplate(int index)
    {
        QTreeWidget* tree = Tree();
        // The index is the position at the top level of the tree: 0 is the public template, 1 the
        // one after it.
        const QRect rect = tree->visualItemRect(tree->topLevelItem(index));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QApplication::processEvents();
    }
    void UpdateActions() { TActionDispatcher::For(window)->UpdateActions(); }
    bool ButtonEnabled(const char* name)
    {
        // Refreshed first, because the button could otherwise still show the state from before the
        // last tick or selection.
        UpdateActions();
        return Find<TToolButton>(name)->isEnabled();
    }
    void Press(const char* name)
    {
        UpdateActions();
        TToolButton* button = Find<TToolButton>(name);
        // A click on a disabled button would be ignored without a word. The ASSERT leaves only
        // Press, so the test itself goes on after the failure.
        ASSERT_TRUE(button->isEnabled() && button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Clicks the cell of a grid (the window's or a dialog's) at a record and column.
    static void ClickCell(TDBGridEh* grid, int recNo, int column)
    {
        // The leading columns are drawn by a separate view. With one frozen column, a click on
        // column 0 goes to FrozenView and one on column 1 to the grid. Records count from 1 and
        // model rows from 0, so record 3 is row 2.
        QTableView* view = column < grid->FrozenCols() ? grid->FrozenView() : grid;
        const QRect cell = view->visualRect(view->model()->index(recNo - 1, column));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    static int ColumnOf(TDBGridEh* grid, const char* field)
    {
        TColumnEh* column = grid->Columns().FindByFieldName(QString::fromLatin1(field));
        return column ? column->Index() : -1;
    }
    static void Tick(TDBGridEh* grid, std::initializer_list<int> recNos)
    {
        for (int recNo : recNos)
            ClickCell(grid, recNo, ColumnOf(grid, "_Select"));
    }
    static QString Cell(TDBGridEh* grid, int recNo, const char* field)
    {
        // The field has to be a column of this grid; ColumnOf is the lookup that accepts an
        // unknown name and answers -1.
        return grid->Columns().FindByFieldName(QString::fromLatin1(field))->DisplayText(recNo);
    }

    // What the store holds, asked of the server directly.
    RecordsetPtr Call(const std::string& method, const std::string& param)
    {
        std::string reply;
        std::string error;
        // A negative return means failure and is reported with the server's text. The recordset
        // may still be null afterwards, which Items turns into an empty list.
        EXPECT_GE(store->transport->Call(method, param, reply, error), 0) << method << ": " << error;
        RecordsetPtr rows;
        XmlToRecordSet(reply.c_str(), reply.size(), rows);
        return rows;
    }
    std::vector<StoredItem> Items(const QString& templateId)
    {
        std::vector<StoredItem> items;
        RecordsetPtr rows = Call("getZzsjsfapz", "<Param l_id=\"" + templateId.toStdString() + "\" sclb=\"\" zqlb=\"\"/>");
        if (!rows)
            return items;
        for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext())
            items.push_back({rows->Text("L_SX"), rows->Text("VC_CODE"), rows->Text("L_JTBZ"), rows->Text("EN_ZZSL"),
                             rows->Text("VC_JMSXZDM")});
        return items;
    }
    // The result points into the vector passed in, so it is valid only until that vector is
    // reassigned or destroyed.
    const StoredItem* ItemByCode(const std::vector<StoredItem>& items, const QString& code)
    {
        for (const StoredItem& item : items)
            if (item.code == code)
                return &item;
        return nullptr;
    }
    std::string LastParam(const std::string& method) const
    {
        // Searched from the back to get the latest call; a method that was not called gives an
        // empty string.
        for (auto it = script->calls.rbegin(); it != script->calls.rend(); ++it)
            if (it->method == method)
                return it->param;
        return {};
    }
    int TakeAnswer()
    {
        // The queue must not be empty here; the message handler checks that before it calls.
        const int a = answers.front();
        answers.pop_front();
        return a;
    }

    std::unique_ptr<TempStore> store;
    std::shared_ptr<ScriptedTransport> script;
    QWidget* window = nullptr;
    std::vector<Message> messages;
    std::deque<int> answers;
    std::deque<DialogScript> scripts;

private:
    std::shared_ptr<vat::Transport> m_previous;
};
