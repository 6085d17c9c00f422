#include "host/TRepPrintAction.h"

#include "platform/TDBGridEh.h"

TRepPrintAction::TRepPrintAction(QObject* owner) : QObject(owner) {}

TRepPrintAction::~TRepPrintAction() = default;

void TRepPrintAction::SetGrid(TDBGridEh* grid)
{
    m_grid = grid;
}

bool TRepPrintAction::Execute()
{
    return false;  // painter lands next
}

bool TRepPrintAction::PrintToPdf(const QString&)
{
    return false;
}

void TRepPrintAction::PaintDocument(QPrinter*) {}

TDBGridEh* TRepPrintAction::Grid() const
{
    return m_grid.data();
}
