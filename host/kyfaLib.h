#pragma once

// What the module calls on the host library for server access (the kyfaLib Dllinterface).

#include "platform/Recordset.h"

#include <QString>
#include <QVariant>
#include <memory>

class QWidget;
namespace vat { class Transport; }

// Runs a business method. Narrow form: name and parameter as UTF-8 text. Wide form: as
// QString. `result` receives the reply text (a QString in the variant), `error` the error
// text. Negative = failure.
int BussinessMethod(const char* method, const char* param, QVariant& result, QString& error);
int BussinessMethod(const QString& method, const QString& param, QVariant& result, QString& error);

// Parses a reply text in the row format; `rows` stays null for anything that is not one.
void XmlToRecordSet(const char* replyText, RecordsetPtr& rows);
void XmlToRecordSet(const char* replyText, size_t length, RecordsetPtr& rows);

// Address of `routine` in the host library named `libraryFile` ("kyCommon.dll" finds
// libkyCommon.so beside the host's libraries); null when either is missing.
void* GetLibProcAddress(const QString& libraryFile, const char* routine);

// Rights word of the user for a window (bit 0: may change items).
int GetFormGrantFunc(QWidget* window);

// The host installs the transport that business methods run through (the host program at
// start, tests with a store or a script of their own). Returns the previous one.
std::shared_ptr<vat::Transport> SetBusinessTransport(std::shared_ptr<vat::Transport> transport);
std::shared_ptr<vat::Transport> BusinessTransport();
