#pragma once

#include <QFlags>

// The optional verification commands of a list frame: vmUndo (bit 0), vmUnVerify (bit 1).
enum TVerifyMode { vmUndo = 0x01, vmUnVerify = 0x02 };
Q_DECLARE_FLAGS(TVerifyModes, TVerifyMode)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVerifyModes)
