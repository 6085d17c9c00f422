#pragma once

#include <QString>
#include <functional>

// The one way to show a message. `flags` are the Windows message-box flags: the low digit
// chooses the buttons (0 OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel), the
// icon is 16 error, 32 question, 48 warning, 64 information. The result is the Windows
// button id: 1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No.
int kyMsgBox(const QString& text, const QString& caption, int flags);

// Tests replace the box: the handler receives (text, caption, flags) and answers with the
// button id. An empty handler restores the real box. Returns the previous handler.
using MsgBoxHandler = std::function<int(const QString& text, const QString& caption, int flags)>;
MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler);

constexpr int kyIdOk = 1;
constexpr int kyIdCancel = 2;
constexpr int kyIdRetry = 4;
constexpr int kyIdYes = 6;
constexpr int kyIdNo = 7;
