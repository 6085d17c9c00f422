/*
 * Holds the state, child controls and handlers of one Qt widget that works on a current template
 * and its items. The id, name and type of that template, the rights word and the two filter
 * strings are plain members shared by the handlers. Control and action pointers start as null, so
 * a handler that uses one depends on its creation having run first. Controls, filters and command
 * handlers are public and can be reached from outside, while the creation steps, the tree's change
 * handlers and two flags are private.
 */
#pragma once

#include "scheme/TL_ID.h"

#include <QString>
#include <QVariant>
#include <QWidget>

// Pointers to these classes are all the header uses, so declarations are enough; holding one by
// value would need its full header.
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TADODataSet;
class TAction;
class TActionList;
class TBaseListFrame;
class TImageList;
class TKyEdit;
class TkyComboBoxValue;
class TToolButton;

// The scheme window: the template tree on the left, the item list of the current template
// on the right. The host owns it; it never frees itself.
class TfrmkyZzsjspzMain : public QWidget {
    Q_OBJECT
public:
    // A Qt parent deletes its child widgets, so a host that passes one leaves the deletion to Qt;
    // without a parent the host must delete the window.
    explicit TfrmkyZzsjspzMain(QWidget* parent = nullptr);
    ~TfrmkyZzsjspzMain() override;

    // Current template: changes only when a tree node is selected.
    QString CurrentTemplateId;
    // Id, name and type describe one template, so changing one without the others would mix two
    // templates.
    QString CurrentTemplateName;
    QString CurrentTemplateType;
    int RightsWord = -1;
    TL_IDList Templates;
    // The two clauses of the item filter.
    QString CodeFilter;
    QString FlagFilter;

    void LoadTemplates();
    void btnQueryClick();

    // Template tree and its commands
    QWidget* Panel2 = nullptr;
    QWidget* tlb1 = nullptr;
    TToolButton* btnAddFa = nullptr;
    TToolButton* btnEditFa = nullptr;
    TToolButton* btnCopy = nullptr;
    TToolButton* btnDeleteFa = nullptr;
    QWidget* Panel4 = nullptr;
    QLabel* Label1 = nullptr;
    TKyEdit* edtQuery = nullptr;
    QPushButton* btnQuery = nullptr;
    QTreeWidget* tvZtfa = nullptr;
    TImageList* ilTreeView = nullptr;
    TActionList* ActionList2 = nullptr;
    TAction* acAddFa = nullptr;
    TAction* acEditFa = nullptr;
    TAction* acCopy = nullptr;
    TAction* acDeleteFa = nullptr;

    // Item list
    QWidget* Panel1 = nullptr;
    QWidget* ToolBar1 = nullptr;
    TToolButton* btnView = nullptr;
    TToolButton* btnacAdd = nullptr;
    TToolButton* ToolButton2 = nullptr;
    TToolButton* btnCopyTo = nullptr;
    TToolButton* btnacDel = nullptr;
    TToolButton* ToolButton4 = nullptr;
    TToolButton* btn1 = nullptr;
    TToolButton* btn2 = nullptr;
    TToolButton* ToolButton5 = nullptr;
    QWidget* Panel3 = nullptr;
    TkyComboBoxValue* cbbdmmc = nullptr;
    TKyEdit* edtItem = nullptr;
    TkyComboBoxValue* cbbJtbz = nullptr;
    TkyComboBoxValue* cbSclb = nullptr;
    TkyComboBoxValue* cbZqlb = nullptr;
    QPushButton* btnBQBtn = nullptr;
    TBaseListFrame* BaseListFrame1 = nullptr;
    TADODataSet* ADOReceivePath = nullptr;
    TActionList* actOther = nullptr;
    TAction* actCopyTo = nullptr;

    // Handlers, by the names the window's design binds.
    void acAddFaExecute(TAction* action);
    void acEditFaExecute(TAction* action);
    void acCopyExecute(TAction* action);
    void acDeleteFaExecute(TAction* action);
    void acEditFaUpdate(TAction* action);
    void acCopyUpdate(TAction* action);
    void acDeleteFaUpdate(TAction* action);

    // The pointer itself is passed by reference, so the call can make the caller's variable point
    // to another data set.
    void RefreshItems(TADODataSet*& ADataSet);
    bool DeleteItems(const QVariant& NodeID);
    void ApplyItemFilter();
    void edtItemChange();
    void cbbdmmcChange();
    void cbbJtbzCloseUp();
    void cbSclbChange();
    void BaseListFrame1acAddUpdate(TAction* action);
    void BaseListFrame1acEditUpdate(TAction* action);
    void BaseListFrame1acDelUpdate(TAction* action);

    void actCopyToUpdate(TAction* action);
    void actCopyToExecute(TAction* action);
    void btnBQBtnClick();
    void btn1Click();
    void btn2Click();

    // The id is writable here, so a value can be handed back to the caller; OpenItem, EditItems
    // and DeleteItems take it as const.
    bool AddItem(QVariant& NodeID);
    bool OpenItem(const QVariant& NodeID);
    bool EditItems(const QVariant& NodeID);

protected:
    // Qt calls this each time the widget is shown, not just the first time, so work started from
    // here must bear repeating or guard itself.
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void CreateLeftPanel();
    void CreateRightPanel();
    void CreateItemToolBar();
    void CreateFilterStrip();
    void CreateItemList();
    void SetupItemList();
    void FillFlagBox();
    void FillCategoryLists();
    void tvZtfaChange(QTreeWidgetItem* node);
    // The parameters match QTreeWidget::currentItemChanged, where either pointer can be null, for
    // instance when the tree is cleared.
    void tvZtfaCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    QString SelectedCaption() const;
    bool TemplateTestPasses() const;
    // Tests bit 0 alone: 1, 3 and the initial -1 give true, 0 and 2 give false.
    bool ItemRight() const { return (RightsWord & 1) != 0; }
    int SelectedCount() const;
    QString SelectedCodes(bool quoted) const;

    bool m_treeChangeAttached = true;
    bool m_categoryChangeAttached = true;
};
