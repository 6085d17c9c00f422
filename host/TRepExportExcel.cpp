#include "host/TRepExportExcel.h"

#include "platform/TDBGridEh.h"

TRepExportExcel::TRepExportExcel(QObject* owner) : QObject(owner) {}

TRepExportExcel::~TRepExportExcel() = default;

void TRepExportExcel::SetGrid(TDBGridEh* grid)
{
    m_grid = grid;
}

bool TRepExportExcel::Execute()
{
    return false;  // writer lands next
}

bool TRepExportExcel::ExportToFile(const QString&, QString& error)
{
    error = QStringLiteral("not yet");
    return false;
}

TDBGridEh* TRepExportExcel::Grid() const
{
    return m_grid.data();
}
