#pragma once

#include "scheme/TL_ID.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TActionList;
class TKyEdit;

// The scheme window: the template tree on the left, the item list of the current template
// on the right. The host owns it; it never frees itself.
class TfrmkyZzsjspzMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmkyZzsjspzMain(QWidget* parent = nullptr);
    ~TfrmkyZzsjspzMain() override;

    // Current template: changes only when a tree node is selected.
    QString CurrentTemplateId;
    QString CurrentTemplateName;
    QString CurrentTemplateType;
    int RightsWord = -1;
    TL_IDList Templates;

    void LoadTemplates();
    void btnQueryClick();

    // Components, by the names the window's code uses.
    QWidget* Panel2 = nullptr;
    QToolBar* tlb1 = nullptr;
    QWidget* Panel4 = nullptr;
    QLabel* Label1 = nullptr;
    TKyEdit* edtQuery = nullptr;
    QPushButton* btnQuery = nullptr;
    QTreeWidget* tvZtfa = nullptr;
    QWidget* Panel1 = nullptr;

    TActionList* ActionList2 = nullptr;
    TAction* acAddFa = nullptr;
    TAction* acEditFa = nullptr;
    TAction* acCopy = nullptr;
    TAction* acDeleteFa = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void CreateLeftPanel();
    void CreateRightPanel();
    void tvZtfaChange(QTreeWidgetItem* node);
    void tvZtfaCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    bool SelectedIsPublicTemplate() const;
    QString SelectedCaption() const;
    void TemplateBecameCurrent();

    bool m_treeChangeAttached = true;
};
