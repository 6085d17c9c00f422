#pragma once

// Template create, update and copy, called by the scheme window's template commands. Each one
// shows the template definition dialog and sends what the user entered; true once the server
// accepted it, false when the user cancelled.

#include <QString>

bool CreateTemplate(const QString& currentTemplateId, const QString& currentTemplateType);
bool UpdateTemplate(const QString& templateId, const QString& templateName);
bool CopyTemplate(const QString& sourceTemplateId, const QString& sourceTemplateType);
