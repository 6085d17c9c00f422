#pragma once

// Host services several windows need, reached through host libraries loaded by name, and the
// module's attachment to the host's shared block. Each service degrades silently when the host
// library or routine is missing.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>

class QWidget;
class TStrings;

namespace kyPubUtils {

// The shared block: 352 bytes named "GlobalMemoryVariantOf<handle>".
constexpr int SharedBlockSize = 352;
constexpr int RowColorOffset = 256;
constexpr int AltRowColorOffset = 260;
constexpr int SelectedRowColorOffset = 268;
constexpr int PendingTextColorOffset = 308;

extern int SharedBlockHandle;      // the mapping's descriptor; -1 while not open
extern void* SharedBlockView;      // the mapped view; null while not mapped

void OpenSharedBlock(long long applicationHandle);  // throws std::system_error on failure
void CloseSharedBlock();
uint32_t SharedBlockColor(int offset);  // 0 while the block is not mapped
// A colour of the block (0x00BBGGRR, the framework's encoding) as a QColor.
QColor BlockColorToQColor(uint32_t value);

namespace testing {
// Maps the block's view; tests replace it to make mapping fail.
extern void* (*MapView)(int fd, size_t size);
}  // namespace testing

// Dictionaries, feature list, dates, skin.
int FillDictionary(const QString& key, TStrings& values, TStrings& names);
QString GetAddedValue();
bool IsAddedValueSet(const QString& code);
bool IsAddedValueSet(int code);
QDateTime ReadDatabaseDate();
QDateTime GetAccountDate();
void ApplyDialogSkin(QWidget* dialog, int option);

}  // namespace kyPubUtils
