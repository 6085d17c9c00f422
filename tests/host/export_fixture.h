#pragma once

// An item grid for the export and print tests, and readers for what they write.
#include "platform/RecordsetBuilder.h"
#include "platform/TADODataSet.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

// n items: L_SX = i, VC_CODE = "C<i>" (three digits), VC_NAME_HS = "科目<i>", L_JTBZ = i % 3,
// EN_ZZSL = i / 4 (null for every tenth item), L_ID hidden.
inline RecordsetPtr itemRows(int n)
{
    std::vector<FieldDef> fields{{"L_SX", FieldType::Integer},   {"VC_CODE", FieldType::String},
                                 {"VC_NAME_HS", FieldType::String}, {"L_JTBZ", FieldType::Integer},
                                 {"EN_ZZSL", FieldType::Decimal, 4}, {"L_ID", FieldType::Integer, 0, true}};
    RecordsetBuilder builder(fields);
    builder.Reserve(n, size_t(n) * 16);
    for (int i = 1; i <= n; ++i) {
        const int row = i - 1;
        builder.SetCell(row, 0, QString::number(i));
        builder.SetCell(row, 1, QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')));
        builder.SetCell(row, 2, QStringLiteral("科目%1").arg(i));
        builder.SetCell(row, 3, QString::number(i % 3));
        if (i % 10 != 0)
            builder.SetCell(row, 4, QString::number(i / 4.0));
        builder.SetCell(row, 5, QString::number(1000 + i));
    }
    return builder.Finish();
}

// The grid as the scheme window lays it out: a tick column, the visible item columns with
// a pick list for the accrual flag, and the hidden key.
struct ItemGrid {
    explicit ItemGrid(int n)
    {
        dataSet.SetRecordset(itemRows(n));
        grid.SetDataSet(&dataSet);
        Add("_Select", "选择", 30)->SetCheckboxes(true);
        Add("L_SX", "序号", 50);
        Add("VC_CODE", "科目代码", 100);
        Add("VC_NAME_HS", "科目名称", 200);
        TColumnEh* flag = Add("L_JTBZ", "计提标志", 90);
        flag->KeyList().SetCommaText("0,1,2");
        flag->PickList().SetCommaText("不计提,计提,免税");
        Add("EN_ZZSL", "计提比例", 80)->SetAlignment(Qt::AlignRight);
        Add("L_ID", "ID", 40)->SetVisible(false);
    }

    TColumnEh* Add(const char* field, const QString& title, int width)
    {
        TColumnEh* column = grid.Columns().Add();
        column->SetFieldName(QString::fromLatin1(field));
        column->Title().SetCaption(title);
        column->SetWidth(width);
        return column;
    }

    TADODataSet dataSet;
    TDBGridEh grid;
};

inline QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// One cell of a sheet: its type attribute ("" for a number, "s", "inlineStr", "str") and text.
struct SheetCell {
    QString type;
    QString text;
};

// The cells of the first sheet of an .xlsx, by reference ("A1"), with shared strings resolved;
// and the column widths by 1-based column number.
struct SheetContent {
    QMap<QString, SheetCell> cells;
    QMap<int, double> widths;
    int maxRow = 0;

    QString text(const QString& ref) const { return cells.value(ref).text; }
    bool isNumber(const QString& ref) const
    {
        return cells.contains(ref) && cells[ref].type.isEmpty() && !cells[ref].text.isEmpty();
    }
};

inline QStringList sharedStrings(const QByteArray& xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    QString current;
    bool inItem = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"si") {
            inItem = true;
            current.clear();
        } else if (reader.isStartElement() && reader.name() == u"t" && inItem) {
            current += reader.readElementText();
        } else if (reader.isEndElement() && reader.name() == u"si") {
            strings << current;
            inItem = false;
        }
    }
    return strings;
}

inline SheetContent readSheet(const QString& xlsx)
{
    SheetContent content;
    const QStringList shared = sharedStrings(runTool("unzip", {"-p", xlsx, "xl/sharedStrings.xml"}));
    QXmlStreamReader reader(runTool("unzip", {"-p", xlsx, "xl/worksheets/sheet1.xml"}));
    QString ref;
    SheetCell cell;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const auto name = reader.name();
        if (name == u"col") {
            const int min = reader.attributes().value("min").toInt();
            const int max = reader.attributes().value("max").toInt();
            for (int c = min; c <= max; ++c)
                content.widths[c] = reader.attributes().value("width").toDouble();
        } else if (name == u"row") {
            content.maxRow = std::max(content.maxRow, reader.attributes().value("r").toInt());
        } else if (name == u"c") {
            ref = reader.attributes().value("r").toString();
            cell = {reader.attributes().value("t").toString(), QString()};
            content.cells[ref] = cell;
        } else if (name == u"v" || name == u"t") {
            QString text = reader.readElementText();
            if (content.cells[ref].type == u"s")
                text = shared.value(text.toInt());
            content.cells[ref].text += text;
        }
    }
    return content;
}
