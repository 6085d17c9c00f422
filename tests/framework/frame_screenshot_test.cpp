// Whole-frame pictures: saved under $VAT_SCREENSHOT_DIR when it is set, for a person to look at.
#include "frame_fixture.h"

#include "module/kyPubUtils.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using namespace frametest;

namespace {

// Without VAT_SCREENSHOT_DIR nothing is written, and the result of save() is not looked at, so a
// picture never decides whether a test passes.
void Save(QWidget& widget, const char* name)
{
    const QString dir = qEnvironmentVariable("VAT_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget.grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
}

}  // namespace

TEST(FrameScreenshot, SerialAndCheckColumnsOverAThousandRows)
{
    FrameFixture f(1000, QSize(620, 360));
    f.frame->SetbShowSerialNO(true);
    f.frame->SetMultiSelect(true);
    f.frame->SetSortEnabled(true);
    f.frame->SortByField(f.grid, "L_SX");
    // The plain click leaves only 2, Ctrl adds 4 and the check cell adds 5.
    f.Click(2, "VC_CODE");
    f.Click(4, "VC_CODE", Qt::LeftButton, Qt::ControlModifier);
    f.Click(5, "_Select");
    // Moving the current record from code must leave the ticks alone: the set below is still 2, 4,
    // 5.
    f.dataSet.SetRecNo(7);
    QApplication::processEvents();
    EXPECT_EQ(SelectedIds(*f.frame), (std::vector<int>{2, 4, 5}));
    // The serial column shows the row number of each painted row.
    const QImage serial = f.CellImage(3, "_SerialNO");
    bool ink = false;
    // Scans the middle pixel line of the cell; one pixel darker than 128 is enough to count as a
    // digit.
    for (int x = 0; x < serial.width(); ++x)
        ink = ink || qGray(serial.pixel(x, serial.height() / 2)) < 128;
    EXPECT_TRUE(ink);
    Save(f.form, "frame_serial_check.png");
}

TEST(FrameScreenshot, AlternatingAndSelectedRows)
{
    FrameFixture f(30, QSize(520, 300));
    f.frame->SetVerifyEnabled(true);
    f.dataSet.SetRecNo(4);
    QApplication::processEvents();
    const QRgb alt = TBaseListFrame::AltRowColor().rgb();
    // Row 2 is not the current one, so no highlight covers its colour. The pixel is taken near the
    // top right corner, away from the start of the text.
    EXPECT_EQ(f.CellImage(2, "VC_NAME_HS").pixel(f.CellImage(2, "VC_NAME_HS").width() - 4, 3), alt);
    Save(f.form, "frame_rows.png");
}

TEST(FrameScreenshot, PendingTextOnTheCurrentRow)
{
    FrameFixture f(10);
    f.frame->SetVerifyEnabled(true);
    f.dataSet.SetRecNo(4);  // state 4: pending, and the highlighted row
    QApplication::processEvents();
    const QImage cell = f.CellImage(4, "VC_NAME_HS");
    const QColor pending = TBaseListFrame::PendingTextColor();
    int inked = 0, pendingInk = 0;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) {
            const QColor c = cell.pixelColor(x, y);
            // Only dark pixels count as text. A pixel of (200, 60, 60) has lightness 130, so it is
            // ink, and its red exceeds 60 + 40, so it is pending ink too.
            if (c.lightness() < 150) {
                ++inked;
                pendingInk += c.red() > c.blue() + 40 ? 1 : 0;
            }
        }
    EXPECT_GT(inked, 0);
    // A majority is asked for rather than all, since smoothed glyph edges blend with the row's
    // background.
    EXPECT_GT(pendingInk, inked / 2) << pending.name().toStdString();
}
