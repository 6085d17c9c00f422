/*
 * Restores every field of the reused cell object, so nothing set for the previously painted cell
 * carries over into the next.
 */
#include "platform/TGridCellParams.h"

void TGridCellParams::Reset(int recNo, const TGridDrawState& state, const QFont& font, const QColor& fontColor,
                            const QColor& background)
{
    RecNo = recNo;
    State = state;
    Text.truncate(0);
    Font = font;
    FontColor = fontColor;
    Background = background;
    CheckState = Qt::Unchecked;
    Alignment = Qt::AlignLeft;
    ReadOnly = true;
}
