#pragma once

#include "framework/Base_DlgForm.h"
#include "platform/Recordset.h"

class QFrame;
class QLabel;
class QLineEdit;
class TkyCheckComboBox;
class TkyComboBoxValue;

// The item editor: one item of a scheme template viewed, one or more added, or one or several
// edited. The entry routines (ItemEditorEntries) prepare it for a mode and show it.
class TfrmkyZzsjspzDset : public TBaseDialogForm {
    Q_OBJECT
public:
    static constexpr int ModeView = 0;
    static constexpr int ModeAdd = 1;
    static constexpr int ModeEdit = 2;
    static constexpr int ModeBatch = 21;

    explicit TfrmkyZzsjspzDset(QWidget* parent = nullptr);

    int EditMode = ModeView;
    RecordsetPtr ItemRecordset;  // the scheme window's item rows; empty in add mode

    // Event handlers
    void cbbJtbzChange();
    void cbbCodeChange();
    void BtnOkClick();
    void FormKeyPress(QObject* sender, QChar& key) override;

    // The saves; true when the dialog may close with OK.
    bool SaveNewItems();
    bool SaveItem();
    bool SaveItemBatch();

    // Read-only and grey, or editable and white.
    static void SetLocked(TkyComboBoxValue* box, bool locked);
    static void SetLocked(TkyCheckComboBox* box, bool locked);
    static void SetLocked(QLineEdit* edit, bool locked);

    QFrame* pnl2 = nullptr;
    QFrame* pnl4 = nullptr;
    QLabel* lbName = nullptr;
    TkyCheckComboBox* cbbCode = nullptr;
    QFrame* pnl3 = nullptr;
    QLabel* lb1 = nullptr;
    TkyComboBoxValue* cbbName = nullptr;
    QFrame* pnl1 = nullptr;
    QLabel* Label1 = nullptr;
    TkyComboBoxValue* cbbJtbz = nullptr;
    QLabel* Label3 = nullptr;
    TkyComboBoxValue* cbbJmdm = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* edtJtbl = nullptr;

protected:
    void FormCreate() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
    void FillFlags();
    void FillReliefCodes();
    bool ValidateInput();
    bool edtJtblKeyPress(QChar key);
    void RejectRate(const QString& message);
    bool SaveOne(const QString& method, const QString& param, bool& refusedWithText);
};
