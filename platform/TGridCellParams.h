#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <Qt>

// How a cell is being drawn: the record of the painted row and the cell's selection state.
struct TGridDrawState {
    int RecNo = 0;         // record number of the painted row (1 = first row)
    bool Selected = false; // the row is the grid's current row (row highlight)
    bool Focused = false;  // the cell is the current cell and the grid has the focus
};

// Parameters of one data cell: what a column fills in before drawing and what the
// cell-parameter handlers may change. One object is reused for every painted cell.
class TGridCellParams {
public:
    int RecNo = 0;
    TGridDrawState State;
    QString Text;                                  // display text
    QFont Font;
    QColor FontColor;                              // text colour
    QColor Background;
    Qt::CheckState CheckState = Qt::Unchecked;     // check-box columns
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool ReadOnly = true;

    // Starts a new cell.
    void Reset(int recNo, const TGridDrawState& state, const QFont& font, const QColor& fontColor,
               const QColor& background);
};
