#pragma once

// Entry routines of the item editor, called by the scheme window's item commands. Each one
// creates the editor, prepares it for its mode, shows it modally and frees it.

#include "platform/Recordset.h"

#include <QString>

// Shows one item read-only; always false (the dialog has no OK button).
bool ViewSchemeItem(RecordsetPtr itemRecordset, const QString& itemKey, const QString& templateId);
// Adds items for one or more codes; true when at least one code was added.
bool AddSchemeItems(const QString& templateId);
// Edits one item (empty code list) or all listed items at once ('A01','B02'); true when saved.
bool EditSchemeItems(RecordsetPtr itemRecordset, const QString& itemKey, const QString& templateId,
                     const QString& codeList);

// The editing context, one for the module (the editor is modal, so one is open at a time).
extern QString EditTemplateId;  // the template's l_id
extern QString EditItemSx;      // the viewed or edited item's L_SX
extern QString BatchCodeList;   // quoted codes of a batch edit, joined by commas
// Called when the module unloads.
void ClearItemEditContext();
