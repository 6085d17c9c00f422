#pragma once

#include "framework/Base_DlgForm.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class QFrame;
class QLineEdit;
class QPushButton;
class TBaseListFrame;
class TCurrencyEdit;
class TDBGridEh;
class TkyComboBoxValue;
class TkyfDateTimePicker;

// The find dialog: up to ten conditions, each a field of the grid, an operator and a value.
// Row N (1 ... 10) is zd[N-1] (field), tj[N-1] (operator) and one visible value editor of
// Edit[N-1] (text), cEdit[N-1] (number) and dEdit[N-1] (date), chosen by the field's type.
// The last conditions are kept in the "LastSelect" section of the kit's settings file, and
// only when that file exists.
class TSelectForm : public TBaseDialogForm {
    Q_OBJECT
public:
    static constexpr int MaxRows = 10;

    explicit TSelectForm(QWidget* parent = nullptr);
    ~TSelectForm() override;

    QFrame* PanelMiddle = nullptr;
    QPushButton* ToolButton1 = nullptr;
    std::array<TkyComboBoxValue*, MaxRows> zd{};
    std::array<TkyComboBoxValue*, MaxRows> tj{};
    std::array<QLineEdit*, MaxRows> Edit{};
    std::array<TCurrencyEdit*, MaxRows> cEdit{};
    std::array<TkyfDateTimePicker*, MaxRows> dEdit{};

    int RowCount = 1;        // rows shown, 1 ... 10
    QStringList FieldTypes;  // per offered field: "string", "number" or "date"

    // Fills row N's operator list from its field's type and shows the matching editor.
    void SetupConditionRow(int N);
    // The field type of row N ("" when its field list is empty).
    QString RowFieldType(int N) const;
    // The value text V of row N as the filter compares it.
    QString RowValueText(int N) const;

    void ToolButton1Click();
    void BBtnOKClick();
    void zd1Change() { SetupConditionRow(1); }
    void zd2Change() { SetupConditionRow(2); }
    void zd3Change() { SetupConditionRow(3); }
    void zd4Change() { SetupConditionRow(4); }
    void zd5Change() { SetupConditionRow(5); }
    void zd6Change() { SetupConditionRow(6); }
    void zd7Change() { SetupConditionRow(7); }
    void zd8Change() { SetupConditionRow(8); }
    void zd9Change() { SetupConditionRow(9); }
    void zd10Change() { SetupConditionRow(10); }

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void CreateRow(int N);
    void ShowRow(int N);
    void GrowByRow();
    void RestoreLastSelect();
    void SaveLastSelect() const;
};

// One condition of the record filter: grid column, operator code, value text V, date row.
struct TFindCondition {
    int Column = -1;  // index in the grid's columns
    QString Op;
    QString Value;
    bool IsDate = false;
};

// Whether field text F passes the operator Op ("0" ... "7", anything else counts as 99)
// against value text V; both are trimmed, and for a date row every "-" is removed first.
bool MatchCondition(const QString& V, const QString& F, const QString& Op, bool IsDate);
// The keys of the pick-list entries of a grid column whose names pass the operator against
// V, each followed by ";".
QString MatchPickListKeys(TDBGridEh* Grid, int ColumnIndex, const QString& Op, const QString& V);

// The field type the find dialog gives a grid column: "number", "date" or "string"; empty
// when the column has no field in the grid's data set.
QString FindFieldType(TDBGridEh* grid, int columnIndex);

// Removes from the grid's data set every record that fails one of the conditions, from the
// last record backwards, with control updates suspended and the wait window up. Errors
// propagate after the updates are resumed and the window is closed.
void FilterRecords(TDBGridEh* grid, const std::vector<TFindCondition>& conditions);

// Runs the find command of a list frame: builds the find dialog from the frame's grid, shows
// it, and on OK removes from the frame's data set every record that fails a condition.
void RunFindDialog(TBaseListFrame* frame);
