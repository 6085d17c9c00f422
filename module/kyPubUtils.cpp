/*
 * Attaches the module to its host's shared memory block and wraps host library routines for
 * dictionaries, the feature list, dates and the dialog skin. OpenSharedBlock sets the descriptor,
 * the view and, for a block made here, its name; CloseSharedBlock resets all three. Colours and
 * skinning need the mapped view, so OpenSharedBlock has to succeed first. The library wrappers
 * look their routine up by name at each call and fall back to a default when it is absent.
 */
#include "module/kyPubUtils.h"

#include "host/HostRoutines.h"
#include "host/TkyIniFile.h"
#include "host/kyfaLib.h"
#include "platform/TStrings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <pugixml.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

namespace kyPubUtils {

int SharedBlockHandle = -1;
void* SharedBlockView = nullptr;

namespace testing {
// Replaced by tests to make mapping the view fail.
void* (*MapView)(int fd, size_t size) = [](int fd, size_t size) -> void* {
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // mmap reports failure with MAP_FAILED, which is not null, so it is converted for the null
    // tests used elsewhere.
    return view == MAP_FAILED ? nullptr : view;
};
}  // namespace testing

namespace {
const QString kCommon = QStringLiteral("kyCommon.dll");
// A block this module had to create (no host made one) is removed again when it closes, so
// that processes without a host leave nothing behind in the system's shared memory.
std::string g_createdBlock;
const QString kSkin = QStringLiteral("kySkin.dll");

std::string BlockName(long long handle)
{
    return "/GlobalMemoryVariantOf" + std::to_string(handle);
}
}  // namespace

void OpenSharedBlock(long long applicationHandle)
{
    // A second call keeps the first attachment, even for another handle.
    if (SharedBlockHandle >= 0)
        return;
    const std::string name = BlockName(applicationHandle);
    // Tried without O_CREAT first, to tell an existing block from one made here; only the latter
    // may be unlinked later.
    int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            throw std::system_error(errno, std::generic_category(), "OpenSharedBlock " + name);
        // A new block has size zero and must be extended before its memory can be used.
        if (ftruncate(fd, SharedBlockSize) != 0) {
            // Saved at once, because close and shm_unlink may overwrite errno.
            const int error = errno;
            close(fd);
            shm_unlink(name.c_str());
            throw std::system_error(error, std::generic_category(), "OpenSharedBlock " + name);
        }
        g_createdBlock = name;
    }
    SharedBlockHandle = fd;
    SharedBlockView = testing::MapView(fd, SharedBlockSize);
    if (!SharedBlockView) {
        const int error = errno;
        // Puts the state back to not open, so a later call can try again.
        close(SharedBlockHandle);
        SharedBlockHandle = -1;
        if (!g_createdBlock.empty()) {
            shm_unlink(g_createdBlock.c_str());
            g_createdBlock.clear();
        }
        throw std::system_error(error, std::generic_category(), "MapViewOfSharedBlock " + name);
    }
}

void CloseSharedBlock()
{
    // Each step tests and resets its own state, so calling this twice, or without an open block,
    // does no harm.
    if (SharedBlockView) {
        munmap(SharedBlockView, SharedBlockSize);
        SharedBlockView = nullptr;
    }
    if (SharedBlockHandle >= 0) {
        close(SharedBlockHandle);
        SharedBlockHandle = -1;
    }
    if (!g_createdBlock.empty()) {
        shm_unlink(g_createdBlock.c_str());
        g_createdBlock.clear();
    }
}

uint32_t SharedBlockColor(int offset)
{
    // Four bytes are read, so the last valid offset is 352 - 4 = 348.
    if (!SharedBlockView || offset < 0 || offset + 4 > SharedBlockSize)
        return 0;
    uint32_t value = 0;
    // Copied bytewise, so the offset need not be aligned.
    std::memcpy(&value, static_cast<const char*>(SharedBlockView) + offset, sizeof value);
    return value;
}

QColor BlockColorToQColor(uint32_t value)
{
    // Red is in the lowest byte: 0x00FF8040 gives red 64, green 128 and blue 255.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

int FillDictionary(const QString& key, TStrings& values, TStrings& names)
{
    auto routine = reinterpret_cast<TFillDictionaryToItems>(GetLibProcAddress(kCommon, "FillDictionaryToItems"));
    if (!routine)
        return 0;
    values.BeginUpdate();
    names.BeginUpdate();
    // The destructor ends both updates on a normal return and on an exception alike.
    struct Resume {
        TStrings& v;
        TStrings& n;
        ~Resume() { n.EndUpdate(); v.EndUpdate(); }
    } resume{values, names};
    return routine(&key, &values, &names);
}

QString GetAddedValue()
{
    auto routine = reinterpret_cast<TGetSysInfo>(GetLibProcAddress(kCommon, "GetSysInfo"));
    if (!routine)
        return QString();
    QVariant reply;
    QString error;
    if (routine(0, 0, &reply, &error) <= 0)
        return QString();
    const QByteArray text = reply.toString().toUtf8();
    pugi::xml_document doc;
    if (!doc.load_buffer(text.constData(), static_cast<size_t>(text.size())))
        return QString();
    return QString::fromUtf8(doc.document_element().attribute("AddedValue").value());
}

bool IsAddedValueSet(const QString& code)
{
    // Commas around both sides make only whole codes match: 1 is not found in "11,12", since
    // ",11,12," does not contain ",1,".
    const QString list = QLatin1Char(',') + GetAddedValue() + QLatin1Char(',');
    return list.contains(QLatin1Char(',') + code + QLatin1Char(','));
}

bool IsAddedValueSet(int code) { return IsAddedValueSet(QString::number(code)); }

QDateTime ReadDatabaseDate()
{
    auto routine = reinterpret_cast<TGetDatabaseDate>(GetLibProcAddress(kCommon, "GetDatabaseDate"));
    if (!routine)
        return QDateTime::currentDateTime();
    return DaysToDateTime(routine());
}

QDateTime GetAccountDate()
{
    int step = 0;
    ReadIniValue(IniFilename(), QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), step);
    // Shifts the database day by whole days; the time of day is dropped and the result is
    // midnight.
    const QDate day = ReadDatabaseDate().date().addDays(step);
    return QDateTime(day, QTime(0, 0));
}

void ApplyDialogSkin(QWidget* dialog, int option)
{
    auto routine = reinterpret_cast<TSkinDialogForm>(GetLibProcAddress(kSkin, "SkinDialogForm"));
    if (routine && SharedBlockView)
        routine(dialog, option);
}

}  // namespace kyPubUtils
