#pragma once

#include "framework/Base_DlgForm.h"

#include <QString>

class TADODataSet;
class TBaseListFrame;

// The copy-to dialog: the user ticks the templates that receive the copied items.
class TfrmZzsjspzCopyTo : public TBaseDialogForm {
    Q_OBJECT
public:
    explicit TfrmZzsjspzCopyTo(QWidget* parent = nullptr);
    ~TfrmZzsjspzCopyTo() override;

    QString SourceTemplateId;
    QString TargetIds;  // the ticked templates' ids joined by ","; empty until OK

    TBaseListFrame* BaseListFrame1 = nullptr;
    TADODataSet* ADODataSet1 = nullptr;

    void LoadTargetTemplates(TADODataSet*& dataSet);
    void BBtnOKClick();

protected:
    void FormCreate() override;
};

// Shows the copy-to dialog for the source template; true and the chosen target ids
// ("4,9") on OK, false otherwise.
bool ChooseCopyTargets(const QString& sourceTemplateId, QString& targetIds);
// Asks the server which of the codes ("'101','102'") already exist in the targets and, when
// some do, asks the user whether to go on. True when the copy may go ahead.
bool CheckCopyConflicts(const QString& targetIds, const QString& codeList);
