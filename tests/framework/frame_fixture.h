/*
 * Puts a live list frame on a visible form and feeds it rows generated from a list of ids. The ids
 * become reply XML, which is parsed into a recordset and handed to the data set whenever the frame
 * calls its refresh handler. Because the handler reads the fixture's current ids, a test can
 * change them and refresh to imitate new server data. The mouse and image helpers translate a
 * record number and a field name into a cell of the view that shows it, so they need the form
 * shown and the rows loaded, which the constructor takes care of.
 */
#pragma once

// A list frame on a form, loading reply rows through XmlToRecordSet as an owner would.
#include "framework/Base_ListFrame.h"
#include "host/TVariantList.h"
#include "host/kyfaLib.h"
#include "platform/TADODataSet.h"
#include "platform/TAction.h"
#include "platform/TActionDispatcher.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"
#include "platform/TGridModel.h"
#include "platform/TImageList.h"
#include "platform/TMenuItem.h"
#include "platform/TPopupMenu.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <set>

namespace frametest {

// Reply rows: L_SX = id, VC_CODE = "C" + (1000 - id) (so code order reverses id order),
// VC_NAME_HS = "Name<id>", L_JTBZ = id % 3, EN_ZZSL = id / 2, state = id % 6.
inline QByteArray ReplyXml(const std::vector<int>& ids)
{
    // VC_LLR alternates between u1 for odd ids and u0 for even ones.
    QByteArray xml = "<rowset><fields>"
                     "<field name=\"L_SX\" type=\"int\"/>"
                     "<field name=\"VC_CODE\" type=\"string\"/>"
                     "<field name=\"VC_NAME_HS\" type=\"string\"/>"
                     "<field name=\"L_JTBZ\" type=\"int\"/>"
                     "<field name=\"EN_ZZSL\" type=\"decimal\" scale=\"4\"/>"
                     "<field name=\"state\" type=\"int\"/>"
                     "<field name=\"VC_LLR\" type=\"string\"/>"
                     "</fields>";
    // Reserves about 120 bytes per row up front, so that large row sets do not reallocate again
    // and again while they are built.
    xml.reserve(xml.size() + qsizetype(ids.size()) * 120);
    for (int id : ids) {
        // Id 3 gives code C997. Codes are compared as text, so the reversed order holds while they
        // keep three digits, that is for ids 1 to 900.
        xml += "<row L_SX=\"" + QByteArray::number(id) + "\" VC_CODE=\"C" + QByteArray::number(1000 - id)
             + "\" VC_NAME_HS=\"Name" + QByteArray::number(id) + "\" L_JTBZ=\"" + QByteArray::number(id % 3)
             + "\" EN_ZZSL=\"" + QByteArray::number(id / 2.0) + "\" state=\"" + QByteArray::number(id % 6)
             + "\" VC_LLR=\"u" + QByteArray::number(id % 2) + "\"/>";
    }
    xml += "</rowset>";
    return xml;
}

// Counts from 1, so in unsorted rows the record number equals the id. Zero or less gives an empty
// list.
inline std::vector<int> Ids(int n)
{
    std::vector<int> ids;
    for (int i = 1; i <= n; ++i)
        ids.push_back(i);
    return ids;
}

inline RecordsetPtr Rows(const std::vector<int>& ids)
{
    RecordsetPtr rows;
    const QByteArray xml = ReplyXml(ids);
    XmlToRecordSet(xml.constData(), rows);
    return rows;
}

// The parts follow the order of the look fields set by the fixture, L_SX and then VC_CODE. Id 5
// becomes the pair 5 and "C995".
inline QVariant Key(int id)
{
    return QVariantList{id, QStringLiteral("C%1").arg(1000 - id)};
}

// The ids held by the frame's Selects, in order.
inline std::vector<int> SelectedIds(const TBaseListFrame& frame)
{
    std::vector<int> ids;
    // A frame may have no selection object, which counts here as nothing selected.
    if (!frame.Selects())
        return ids;
    for (int i = 0; i < frame.Selects()->Count(); ++i) {
        const QVariant key = frame.Selects()->Get(i);
        // A key over several fields is a list with the id first, and a key over one field is the
        // bare value. Both forms are reduced to the id.
        ids.push_back(key.typeId() == QMetaType::QVariantList ? key.toList().value(0).toInt() : key.toInt());
    }
    return ids;
}

// The form owns the frame and the frame's grid through Qt parenting, so both pointers here are
// plain references and must not be deleted.
struct FrameFixture {
    explicit FrameFixture(int n = 20, QSize size = QSize(600, 400)) : ids(Ids(n))
    {
        auto* layout = new QVBoxLayout(&form);
        layout->setContentsMargins(0, 0, 0, 0);
        frame = new TBaseListFrame(&form);
        frame->setObjectName(QStringLiteral("BaseListFrame1"));
        layout->addWidget(frame);
        grid = frame->DBGridEh1;
        frame->SetDataSet(&dataSet);
        frame->OnRefresh = [this](TADODataSet*& ds) {
            // Counts before the possible throw, so failed refreshes are included.
            ++refreshes;
            if (refreshThrows)
                throw std::runtime_error("server down");
            ds->SetRecordset(Rows(ids));
        };
        AddColumn("L_SX", "顺序", 50);
        AddColumn("VC_CODE", "代码", 70);
        AddColumn("VC_NAME_HS", "名称", 90);
        TColumnEh* flag = AddColumn("L_JTBZ", "计提标志", 80);
        // Keys and names are paired by position: 0 shows as 不计提, 1 as 计提 and 2 as 免税.
        flag->KeyList().SetCommaText("0,1,2");
        flag->PickList().SetCommaText("不计提,计提,免税");
        frame->SetLookField("L_SX,VC_CODE");
        form.resize(size);
        form.show();
        // Loading comes after the columns, the look fields and the showing of the form. Processing
        // events afterwards lets the layout settle, so cell positions are valid when a test starts
        // clicking.
        frame->RefreshData();
        QApplication::processEvents();
    }

    TColumnEh* AddColumn(const char* field, const QString& title, int width)
    {
        TColumnEh* column = grid->Columns().Add();
        column->SetFieldName(QString::fromLatin1(field));
        column->Title().SetCaption(title);
        column->SetWidth(width);
        return column;
    }

    int ColumnOf(const QString& field) const
    {
        const TColumnEh* column = grid->Columns().FindByFieldName(field);
        // Returns -1 when no column shows the field.
        return column ? column->Index() : -1;
    }

    // The view that shows the column (frozen columns live in the overlay).
    QTableView* ViewOf(int col) const
    {
        return col < grid->FrozenCols() ? grid->FrozenView() : static_cast<QTableView*>(grid);
    }

    void Click(int recNo, const QString& field, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const int col = ColumnOf(field);
        QTableView* view = ViewOf(col);
        // Records count from 1 and model rows from 0, so record 3 is row 2. The rectangle is in
        // viewport coordinates, which is why the click goes to the viewport and not to the view.
        const QRect r = view->visualRect(grid->model()->index(recNo - 1, col));
        QTest::mouseClick(view->viewport(), button, mods, r.center());
    }

    void DoubleClick(int recNo, const QString& field)
    {
        const int col = ColumnOf(field);
        QTableView* view = ViewOf(col);
        const QRect r = view->visualRect(grid->model()->index(recNo - 1, col));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

    void ClickTitle(const QString& field)
    {
        const int col = ColumnOf(field);
        QHeaderView* header = ViewOf(col)->horizontalHeader();
        // Aims at the middle of the title, away from the section edges, where a press would start
        // a resize.
        const QPoint p(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    }

    // The grid's pixels of one cell (the grid painted offscreen).
    QImage CellImage(int recNo, const QString& field)
    {
        const int col = ColumnOf(field);
        QTableView* view = ViewOf(col);
        const QImage all = view->viewport()->grab().toImage();
        // The rectangle is taken from the view that was grabbed, so frozen cells are cut from the
        // overlay's picture and not from the grid beneath it.
        return all.copy(view->visualRect(grid->model()->index(recNo - 1, col)));
    }

    QWidget form;
    TBaseListFrame* frame = nullptr;
    TDBGridEh* grid = nullptr;
    TADODataSet dataSet;
    std::vector<int> ids;
    int refreshes = 0;
    // Set this to make the next refresh throw in place of delivering rows.
    bool refreshThrows = false;
};

}  // namespace frametest
