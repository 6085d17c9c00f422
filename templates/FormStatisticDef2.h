#pragma once

#include "framework/Base_DlgForm.h"
#include "platform/Recordset.h"

#include <QString>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

// The template definition dialog: names a scheme template and chooses the account sets it
// covers. It saves nothing itself; the routine that opens it reads the name, TemplateId and
// CheckedAccountSetIds() after OK and sends them.
class TStatisticDefForm2 : public TBaseDialogForm {
    Q_OBJECT
public:
    static constexpr int ModeCreate = 1;
    static constexpr int ModeEdit = 2;
    static constexpr int ModeCopy = 3;
    static constexpr int NameMaxLength = 40;  // characters typed
    static constexpr int NameMaxBytes = 100;  // GBK bytes accepted at OK

    explicit TStatisticDefForm2(QWidget* parent = nullptr);
    ~TStatisticDefForm2() override;

    int DefinitionMode = ModeCreate;  // sent as iFlag with the account-set request
    int TemplateId = 0;               // the template whose account sets are listed
    RecordsetPtr AccountSetRows;      // row n stands behind line n-1 of FundListBox

    // Lists the account sets for `templateId`; nothing happens when it is TemplateId already.
    void LoadAccountSets(int templateId);
    // Ids of the checked lines, in list order, joined by ",".
    QString CheckedAccountSetIds() const;
    // Puts a name into EdtMBName as a program does: the typing limit does not cut it.
    void SetTemplateName(const QString& name);
    // The name as it is sent: EdtMBName's text trimmed.
    QString TemplateName() const;

    // Removes the characters with codes 0 to 32 at both ends.
    static QString Trim(const QString& text);

    // Event handlers
    void BtnOKClick();
    void CheckBox1Click();

    // Components
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EdtMBName = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QListWidget* FundListBox = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void CreateComponents();
    void NameChanged(const QString& text);
};
