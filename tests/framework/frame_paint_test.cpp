// Sorting by title clicks, the column menu, row colours, check boxes and verify columns.
#include "frame_fixture.h"

#include "module/kyPubUtils.h"
#include "platform/TMenuItem.h"
#include "platform/TPopupMenu.h"
#include "platform/TStrings.h"
#include "server/Transport.h"

#include <QImage>
#include <cstring>
#include <gtest/gtest.h>

using namespace frametest;

namespace {

// Puts colours into the host's shared block for one test and restores what was there.
class BlockColours {
public:
    BlockColours(uint32_t row, uint32_t alt, uint32_t selected, uint32_t pending)
    {
        // Without a mapped block there is nothing to change. The destructor makes the same check,
        // so it never copies an unfilled buffer back.
        if (!kyPubUtils::SharedBlockView)
            return;
        // Saves the whole block and not just the four colours, and does so before the first write.
        // Objects of this class should therefore be nested in scope order, so that each restores
        // what it found.
        std::memcpy(m_saved, kyPubUtils::SharedBlockView, sizeof m_saved);
        Put(kyPubUtils::RowColorOffset, row);
        Put(kyPubUtils::AltRowColorOffset, alt);
        Put(kyPubUtils::SelectedRowColorOffset, selected);
        Put(kyPubUtils::PendingTextColorOffset, pending);
    }
    ~BlockColours()
    {
        if (kyPubUtils::SharedBlockView)
            std::memcpy(kyPubUtils::SharedBlockView, m_saved, sizeof m_saved);
    }
    static bool Mapped() { return kyPubUtils::SharedBlockView != nullptr; }

private:
    static void Put(int offset, uint32_t value)
    {
        // Copying bytes avoids assuming that the offset is aligned for a 32-bit value.
        std::memcpy(static_cast<char*>(kyPubUtils::SharedBlockView) + offset, &value, sizeof value);
    }
    unsigned char m_saved[kyPubUtils::SharedBlockSize] = {};
};

// 0x00BBGGRR
constexpr uint32_t Row = 0x00F0F0F0, Alt = 0x00E0D0C0, Selected = 0x0000C0FF, Pending = 0x000000A0;

// Samples one pixel near the top right corner of the cell. That works as long as the text is
// left-aligned and shorter than the column.
QRgb Background(const QImage& cell)
{
    return cell.pixel(cell.width() - 4, 3);  // clear of left-aligned text and grid lines
}

// Captions are listed in menu order; with visibleOnly, hidden items are left out.
QStringList MenuCaptions(const TMenuItem* item, bool visibleOnly)
{
    QStringList captions;
    for (int i = 0; i < item->Count(); ++i)
        if (!visibleOnly || item->Items(i)->Visible())
            captions << item->Items(i)->Caption();
    return captions;
}

// Stands in for the server and answers the dictionary request with two user codes and their names.
// Any other method fails with -1, so a test that uses it cannot depend on further calls unnoticed.
class DictionaryTransport : public vat::Transport {
public:
    int Call(const std::string& method, const std::string&, std::string& reply, std::string&) override
    {
        if (method != "HostDictionary")
            return -1;
        reply = "<rowset><fields><field name=\"vc_code\" type=\"string\"/><field name=\"vc_name\" type=\"string\"/>"
                "</fields><row vc_code=\"u0\" vc_name=\"张三\"/><row vc_code=\"u1\" vc_name=\"李四\"/></rowset>";
        return 0;
    }
};

}  // namespace

TEST(FrameSort, TitleClicksSortAndKeepTheCurrentRecord)
{
    FrameFixture f(10);
    f.frame->SetSortEnabled(true);
    // Makes id 3 current so that the test can follow it by value while its position changes.
    f.dataSet.Locate("L_SX", 3);
    auto marker = [&](const char* field) { return f.frame->FindColumn(field, false)->Title().SortMarker(); };

    f.ClickTitle("VC_CODE");
    EXPECT_EQ(f.dataSet.Sort(), "VC_CODE ASC");
    EXPECT_EQ(marker("VC_CODE"), TSortMarker::Ascending);
    EXPECT_EQ(f.dataSet.FieldValue("L_SX").toInt(), 3);
    // Ascending codes run from C990 for id 10 to C999 for id 1, which puts id 3 in eighth place.
    EXPECT_EQ(f.dataSet.RecNo(), 8);

    f.ClickTitle("VC_CODE");
    EXPECT_EQ(f.dataSet.Sort(), "VC_CODE DESC");
    // A second click on the same title reverses the direction.
    EXPECT_EQ(marker("VC_CODE"), TSortMarker::Descending);

    f.ClickTitle("VC_NAME_HS");
    EXPECT_EQ(f.dataSet.Sort(), "VC_NAME_HS DESC");  // the direction carries over
    EXPECT_EQ(marker("VC_NAME_HS"), TSortMarker::Descending);
    EXPECT_EQ(marker("VC_CODE"), TSortMarker::None);
    EXPECT_EQ(f.dataSet.FieldValue("L_SX").toInt(), 3);

    // A reload keeps the order and the markers.
    f.frame->RefreshData();
    EXPECT_EQ(f.dataSet.Sort(), "VC_NAME_HS DESC");
    EXPECT_EQ(marker("VC_NAME_HS"), TSortMarker::Descending);
    EXPECT_EQ(f.dataSet.FieldValue("L_SX").toInt(), 3);

    // Columns without a field do not sort.
    f.frame->SetMultiSelect(true);
    QApplication::processEvents();
    // The check column is clicked like any other title, but it has no data behind it, so the
    // existing order must survive.
    f.ClickTitle("_Select");
    EXPECT_EQ(f.dataSet.Sort(), "VC_NAME_HS DESC");

    f.frame->SetSortEnabled(false);
    EXPECT_FALSE(f.grid->TitleButtons());
    f.ClickTitle("VC_CODE");
    EXPECT_EQ(f.dataSet.Sort(), "VC_NAME_HS DESC");
}

TEST(FrameColumnMenu, ShowsAndHidesColumnsButKeepsOneVisible)
{
    TBaseListFrame frame;
    TADODataSet ds;
    ds.SetRecordset(Rows(Ids(3)));
    frame.SetDataSet(&ds);
    for (const char* field : {"L_SX", "VC_CODE", "VC_NAME_HS"})
        frame.FindColumn(field, true)->Title().SetCaption(QString::fromLatin1(field).toLower());
    int saved = 0;
    // The owner's handler is installed before the column menu is enabled. The frame adds its own
    // work to the popup, and the counter shows that the owner's handler is still called each time.
    frame.PopupMenu1->OnPopup = [&](QObject*) { ++saved; };
    frame.SetColVisibility(true);
    // Prepare runs the popup handlers without opening the menu, which would otherwise wait for the
    // user.
    frame.PopupMenu1->Prepare(frame.DBGridEh1);
    EXPECT_EQ(saved, 1);  // the menu's own handler still runs

    TMenuItem* show = frame.PopupMenu1->Find("显示");
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->Visible());
    const int at = show->MenuIndex();
    EXPECT_EQ(at, frame.PopupMenu1->Count() - 1);
    EXPECT_TRUE(frame.PopupMenu1->Items(at - 1)->IsSeparator());
    EXPECT_EQ(MenuCaptions(show, false), (QStringList{"l_sx", "vc_code", "vc_name_hs"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(show->Items(i)->Checked());
        // The tag ties a menu item to its column by index, so an item built for an older column
        // order would act on the wrong column. Each popup brings the items up to date.
        EXPECT_EQ(show->Items(i)->Tag(), i);
    }

    show->Items(0)->Click();
    // Preparing again refreshes the ticks from the columns' current visibility before the next
    // click.
    frame.PopupMenu1->Prepare(frame.DBGridEh1);
    show->Items(1)->Click();
    frame.PopupMenu1->Prepare(frame.DBGridEh1);
    EXPECT_FALSE(frame.DBGridEh1->Columns()[0]->Visible());
    EXPECT_FALSE(frame.DBGridEh1->Columns()[1]->Visible());
    EXPECT_FALSE(show->Items(1)->Checked());
    // With columns 0 and 1 hidden, hiding this one would leave the grid empty, so the click is
    // ignored.
    show->Items(2)->Click();  // the last visible one stays
    EXPECT_TRUE(frame.DBGridEh1->Columns()[2]->Visible());
    show->Items(0)->Click();  // an unticked item shows its column again
    EXPECT_TRUE(frame.DBGridEh1->Columns()[0]->Visible());

    // A second popup adds no second separator or submenu.
    const int count = frame.PopupMenu1->Count();
    frame.PopupMenu1->Prepare(frame.DBGridEh1);
    EXPECT_EQ(frame.PopupMenu1->Count(), count);
    EXPECT_EQ(show->Count(), 3);

    frame.SetColVisibility(false);
    EXPECT_FALSE(show->Visible());
    // The separator belongs to the submenu and is hidden with it, or the menu would end in a stray
    // line.
    EXPECT_FALSE(frame.PopupMenu1->Items(show->MenuIndex() - 1)->Visible());
    frame.PopupMenu1->Prepare(frame.DBGridEh1);
    EXPECT_FALSE(show->Visible());
    // Five popups have been prepared so far, including the one after the column menu was switched
    // off.
    EXPECT_EQ(saved, 5);  // the owner's handler is back in place
    frame.SetColVisibility(true);
    frame.PopupMenu1->Prepare(frame.DBGridEh1);
    EXPECT_TRUE(show->Visible());
    EXPECT_TRUE(frame.PopupMenu1->Items(show->MenuIndex() - 1)->Visible());
}

TEST(FrameMenuPath, FindsOrCreatesItemsByCaption)
{
    TBaseListFrame frame;
    EXPECT_EQ(frame.FindMenuPath(frame.PopupMenu1, "a|b", false, {}), nullptr);
    // Spaces around the path are ignored and missing levels are created: "a" becomes a parent item
    // with "b" inside it. The lookup before this line shows that nothing is created unless asked
    // for.
    TMenuItem* b = frame.FindMenuPath(frame.PopupMenu1, " a|b ", true, {});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Caption(), "b");
    EXPECT_EQ(b->Parent()->Caption(), "a");
    EXPECT_EQ(frame.FindMenuPath(frame.PopupMenu1, "a|b", false, {}), b);
    // A blank path or a missing menu gives null even when creation is requested.
    EXPECT_EQ(frame.FindMenuPath(frame.PopupMenu1, "  ", true, {}), nullptr);
    EXPECT_EQ(frame.FindMenuPath(nullptr, "a", true, {}), nullptr);
    // Items the frame brings along are found by caption in the same way as created ones.
    EXPECT_EQ(frame.FindMenuPath(frame.PopupMenu1, "刷新", false, {}), frame.NacRefresh);
}

TEST(FramePaint, RowColoursWithoutMultiSelection)
{
    if (!BlockColours::Mapped())
        GTEST_SKIP() << "shared block not mapped";
    // Declared before the fixture, so it is destroyed after it and the colours stay in place for
    // the frame's whole life.
    BlockColours colours(Row, Alt, Selected, Pending);
    FrameFixture f(8);
    f.dataSet.SetRecNo(3);
    QApplication::processEvents();
    // Block colours store blue in the high byte, so they need converting before they can be
    // compared with image pixels.
    auto colour = [](uint32_t c) { return kyPubUtils::BlockColorToQColor(c).rgb(); };
    EXPECT_EQ(Background(f.CellImage(1, "VC_NAME_HS")), colour(Row));
    EXPECT_EQ(Background(f.CellImage(2, "VC_NAME_HS")), colour(Alt));
    // Without multi-selection the current record is highlighted. Its neighbours keep the colours
    // of their own row numbers, alternate on even rows and plain on odd ones.
    EXPECT_EQ(Background(f.CellImage(3, "VC_NAME_HS")), colour(Selected));
    EXPECT_EQ(Background(f.CellImage(4, "VC_NAME_HS")), colour(Alt));
    EXPECT_EQ(Background(f.CellImage(5, "VC_NAME_HS")), colour(Row));
}

TEST(FramePaint, TickedRowsAreHighlightedWithBoldSerialNumbers)
{
    if (!BlockColours::Mapped())
        GTEST_SKIP() << "shared block not mapped";
    BlockColours colours(Row, Alt, Selected, Pending);
    FrameFixture f(8);
    f.frame->SetbShowSerialNO(true);
    f.frame->SetMultiSelect(true);
    f.dataSet.SetRecNo(2);
    // Starts from an empty selection, so exactly records 5 and 6 are ticked.
    f.frame->Selects()->Clear();
    f.frame->Selects()->Add(Key(5));
    f.frame->Selects()->Add(Key(6));
    QApplication::processEvents();
    auto colour = [](uint32_t c) { return kyPubUtils::BlockColorToQColor(c).rgb(); };
    // In multi-selection mode the highlight follows the ticks and not the current record, so
    // record 2 keeps its alternate colour.
    EXPECT_EQ(Background(f.CellImage(2, "VC_NAME_HS")), colour(Alt));  // current but not ticked
    EXPECT_EQ(Background(f.CellImage(5, "VC_NAME_HS")), colour(Selected));
    EXPECT_EQ(Background(f.CellImage(6, "VC_NAME_HS")), colour(Selected));
    EXPECT_EQ(Background(f.CellImage(7, "VC_NAME_HS")), colour(Row));

    TColumnEh* serial = f.frame->FindColumn("_SerialNO", false);
    // Asks the column for its drawing parameters directly, which exposes the font and the check
    // state without reading them from pixels. The record number has to be set in the state as well
    // as passed as an argument.
    auto params = [&](int recNo, TColumnEh* column) {
        TGridCellParams p;
        TGridDrawState state;
        state.RecNo = recNo;
        p.Reset(recNo, state, f.grid->font(), Qt::black, Qt::white);
        column->GetColCellParams(recNo, p);
        return p;
    };
    EXPECT_TRUE(params(5, serial).Font.bold());
    EXPECT_FALSE(params(4, serial).Font.bold());
    // Bold is limited to the serial number; other cells of a ticked row keep the normal weight.
    EXPECT_FALSE(params(5, f.frame->FindColumn("VC_CODE", false)).Font.bold());
    EXPECT_EQ(params(5, f.frame->FindColumn("_Select", false)).CheckState, Qt::Checked);
    EXPECT_EQ(params(4, f.frame->FindColumn("_Select", false)).CheckState, Qt::Unchecked);
}

TEST(FramePaint, PendingRowsUseThePendingColourWhileVerifying)
{
    BlockColours colours(Row, Alt, Selected, Pending);
    FrameFixture f(12);
    TColumnEh* code = f.frame->FindColumn("VC_CODE", false);
    auto fontColour = [&](int recNo) {
        QFont font;
        // Both colours start out invalid, so the black expected below must be set by the call
        // itself.
        QColor text, back;
        TGridDrawState state;
        state.RecNo = recNo;
        f.frame->DBGridEh1GetCellParams(code, font, text, back, state);
        return text;
    };
    EXPECT_EQ(fontColour(3), QColor(Qt::black));  // verification off
    f.frame->SetVerifyEnabled(true);
    // The expected colour comes from the frame and not from the constant above, so the test also
    // holds when the block is not mapped and the defaults apply.
    const QColor pending = TBaseListFrame::PendingTextColor();
    // State 1 marks the rows drawn in black, here ids 1 and 7. The other states count as pending,
    // including 0 for ids 6 and 12.
    for (int id = 1; id <= 12; ++id)  // state = id % 6
        EXPECT_EQ(fontColour(id), id % 6 == 1 ? QColor(Qt::black) : pending) << id;
    // If the pending colour were black, the loop above could not tell the two groups apart.
    EXPECT_NE(pending, QColor(Qt::black));
}

TEST(FramePaint, DefaultColoursWhileTheBlockIsEmpty)
{
    // A stored value of zero means that no colour was set. Taken literally it would be black,
    // which would make the rows unreadable, so each colour has its own default.
    BlockColours colours(0, 0, 0, 0);
    EXPECT_EQ(TBaseListFrame::RowColor(), QColor(Qt::white));
    EXPECT_NE(TBaseListFrame::SelectedRowColor(), TBaseListFrame::RowColor());
    EXPECT_NE(TBaseListFrame::AltRowColor(), TBaseListFrame::RowColor());
    EXPECT_NE(TBaseListFrame::PendingTextColor(), QColor(Qt::black));
}

TEST(FramePaint, CheckBoxesAreCentredFillNarrowCellsAndGreyForRefusedRows)
{
    BlockColours colours(Row, Alt, Selected, Pending);
    FrameFixture f(6);
    f.frame->SetMultiSelect(true);
    // Record 2 is refused, which is what turns its box grey.
    f.frame->OnCanSelect = [](const QVariant& key, bool& can) { can = key.toList().value(0).toInt() != 2; };
    QApplication::processEvents();
    const QRgb enabledBorder = qRgb(0x70, 0x70, 0x70), disabledBorder = qRgb(0xB4, 0xB4, 0xB4);

    // The cell is the column's width less the grid line.
    QImage cell = f.CellImage(1, "_Select");
    const int w = cell.width(), y = cell.height() / 2;
    ASSERT_GE(w, 13);
    // The box is 13 pixels wide and reaches 6 pixels to each side of the centre. In a cell 29
    // pixels wide the centre is 14, so the borders lie at 8 and 20, and pixel 7 is already
    // outside.
    EXPECT_EQ(cell.pixel(w / 2 - 6, y), enabledBorder);
    EXPECT_EQ(cell.pixel(w / 2 - 6 + 12, y), enabledBorder);
    EXPECT_NE(cell.pixel(w / 2 - 7, y), enabledBorder);
    EXPECT_EQ(f.CellImage(2, "_Select").pixel(w / 2 - 6, y), disabledBorder);

    // A column of 10 pixels cannot hold the box, which then shrinks to the cell. Its borders fall
    // on the first and last pixel.
    f.frame->FindColumn("_Select", false)->SetWidth(10);
    QApplication::processEvents();
    cell = f.CellImage(3, "_Select");  // not the focused cell
    ASSERT_LT(cell.width(), 13);
    EXPECT_EQ(cell.pixel(0, y), enabledBorder);
    EXPECT_EQ(cell.pixel(cell.width() - 1, y), enabledBorder);
}

TEST(FrameVerify, ColumnsCommandsAndModes)
{
    // The dictionary is read when verification is switched on, so the replacement has to be in
    // place before that. The earlier transport is put back at the end, because it is shared with
    // other tests.
    auto previous = SetBusinessTransport(std::make_shared<DictionaryTransport>());
    FrameFixture f(6);
    f.frame->SetMultiSelect(true);
    const int frozen = f.grid->FrozenCols();
    f.frame->SetVerifyEnabled(true);
    QStringList fields;
    for (int i = 0; i < f.grid->Columns().Count(); ++i)
        fields << f.grid->Columns()[i]->FieldName();
    // The state column goes right behind the check column and joins the frozen part. The two user
    // columns are appended at the end.
    EXPECT_EQ(fields, (QStringList{"_Select", "state", "L_SX", "VC_CODE", "VC_NAME_HS", "L_JTBZ", "VC_LLR", "VC_FHR"}));
    EXPECT_EQ(f.grid->FrozenCols(), frozen + 1);
    TColumnEh* state = f.frame->FindColumn("state", false);
    EXPECT_EQ(state->Title().Caption(), "状态");
    EXPECT_EQ(state->Width(), 30);
    EXPECT_EQ(state->Alignment(), Qt::AlignHCenter);
    // DisplayText takes a record number. Record 3 has state 3 and shows 修改, record 1 has state 1
    // and shows 复核.
    EXPECT_EQ(state->DisplayText(3), "修改");
    EXPECT_EQ(state->DisplayText(1), "复核");
    TColumnEh* modifier = f.frame->FindColumn("VC_LLR", false);
    EXPECT_EQ(modifier->Title().Caption(), "修改人");
    EXPECT_EQ(modifier->KeyList().List(), (QStringList{"u0", "u1"}));
    EXPECT_EQ(modifier->PickList().List(), (QStringList{"张三", "李四"}));
    // Record 1 has an odd id, so its code is u1, which the dictionary names 李四.
    EXPECT_EQ(modifier->DisplayText(1), "李四");
    EXPECT_EQ(f.frame->FindColumn("VC_FHR", false)->Title().Caption(), "复核人");
    // The reply has no VC_FHR field, but the column is still created and receives the same two
    // names.
    EXPECT_EQ(f.frame->FindColumn("VC_FHR", false)->PickList().Count(), 2);
    EXPECT_TRUE(f.frame->NacVerify->Visible());
    EXPECT_TRUE(f.frame->NacUnVerify->Visible());
    // Undo is not among the default modes. It appears once the modes are set while verification is
    // on.
    EXPECT_FALSE(f.frame->NacUndo->Visible());
    EXPECT_FALSE(f.frame->acVerify->Enabled());  // the owner enables them

    f.frame->SetVerifyModes(vmUndo | vmUnVerify);
    EXPECT_TRUE(f.frame->NacUndo->Visible());
    EXPECT_TRUE(f.frame->NacUnVerify->Visible());

    // The verify command passes the first ticked key and reloads on true.
    std::vector<int> verified;
    f.frame->OnVerifyNode = [&](const QVariant& key) { verified.push_back(key.toList().value(0).toInt()); return true; };
    f.frame->acVerify->SetEnabled(true);
    f.frame->Selects()->Clear();
    // With nothing ticked the command must return without calling the handler, since there is no
    // key to pass.
    f.frame->acVerify->Execute();
    EXPECT_TRUE(verified.empty());
    f.frame->Selects()->Add(Key(5));
    const int refreshes = f.refreshes;
    f.frame->acVerify->Execute();
    EXPECT_EQ(verified, std::vector<int>{5});
    EXPECT_EQ(f.refreshes, refreshes + 1);

    // An empty set of modes switches verification off and undoes what it added: columns, frozen
    // count and menu items. Switching it on again has no effect until a mode is set.
    f.frame->SetVerifyModes(TVerifyModes());
    EXPECT_FALSE(f.frame->VerifyEnabled());
    EXPECT_EQ(f.frame->FindColumn("state", false), nullptr);
    EXPECT_EQ(f.frame->FindColumn("VC_LLR", false), nullptr);
    EXPECT_EQ(f.frame->FindColumn("VC_FHR", false), nullptr);
    EXPECT_EQ(f.grid->FrozenCols(), frozen);
    EXPECT_FALSE(f.frame->NacVerify->Visible());
    // Without a mode verification stays off.
    f.frame->SetVerifyEnabled(true);
    EXPECT_FALSE(f.frame->VerifyEnabled());
    SetBusinessTransport(previous);
}

TEST(FrameVerify, ModesSetWhileOffAreDroppedAndTheColumnFollowsTheSerialColumn)
{
    TBaseListFrame frame;
    // The frame ignores modes that arrive while verification is off, so the default remains and
    // Undo stays hidden after switching on. A caller has to enable verification first and choose
    // the modes afterwards.
    frame.SetVerifyModes(vmUndo);
    EXPECT_EQ(frame.VerifyModes(), TVerifyModes(vmUnVerify));
    frame.SetbShowSerialNO(true);
    frame.FindColumn("L_SX", true);
    frame.SetVerifyEnabled(true);
    // The serial column holds index 0, so the state column takes index 1, ahead of the data
    // column. Both are frozen.
    EXPECT_EQ(frame.FindColumn("state", false)->Index(), 1);
    EXPECT_FALSE(frame.acUndo->Visible());
    EXPECT_TRUE(frame.acUnVerify->Visible());
    EXPECT_EQ(frame.DBGridEh1->FrozenCols(), 2);
    frame.SetVerifyEnabled(false);
    // Turning verification off takes back just its own frozen column and leaves the serial one in
    // place.
    EXPECT_EQ(frame.DBGridEh1->FrozenCols(), 1);
    EXPECT_FALSE(frame.acVerify->Visible());
    EXPECT_FALSE(frame.acUnVerify->Visible());
}
