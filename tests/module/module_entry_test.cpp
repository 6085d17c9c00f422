// The module's entry, its shared block and the shared host utilities, with the module library
// loaded the way the host loads it.

#include "common/ScriptedTransport.h"
#include "host/TApplication.h"
#include "host/TkyIniFile.h"
#include "host/kyfaLib.h"
#include "module/kyPubUtils.h"
#include "platform/TStrings.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

namespace {

using EntryProc = void* (*)(const char16_t*, int, int*);

void* ModuleLibrary()
{
    // The static local makes dlopen run once, on the first call; later calls get the same handle,
    // null included if loading failed. RTLD_NOW resolves every symbol up front, so a missing one
    // shows as a null handle here and not as a crash in the middle of a test.
    static void* library = dlopen(VAT_BUILD_DIR "/lib/libkySwhs_Zzsjsfapz.so", RTLD_NOW | RTLD_LOCAL);
    return library;
}

EntryProc Entry()
{
    // dlsym returns an untyped pointer, so EntryProc has to match the exported signature by hand:
    // a mismatch compiles and goes wrong only at the call.
    return reinterpret_cast<EntryProc>(dlsym(ModuleLibrary(), "TVATAXPZ_MB"));
}

// The host side of a block: created and filled before the module attaches.
struct HostBlock {
    // The name has to equal the one OpenSharedBlock derives from the same handle, or the module
    // would attach to a different block.
    explicit HostBlock(long long handle) : name("/GlobalMemoryVariantOf" + std::to_string(handle))
    {
        fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
        // A new shared memory object has length zero. It needs its size before anyone touches the
        // mapping, as access past its end raises SIGBUS.
        EXPECT_EQ(ftruncate(fd, kyPubUtils::SharedBlockSize), 0);
        // MAP_SHARED is what lets the module's own mapping see the colours written here; a private
        // mapping would keep them to this view.
        view = mmap(nullptr, kyPubUtils::SharedBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    ~HostBlock()
    {
        munmap(view, kyPubUtils::SharedBlockSize);
        close(fd);
        // Unlinking removes only the name. A mapping that is still attached elsewhere stays valid
        // until it is unmapped.
        shm_unlink(name.c_str());
    }
    // The offset counts bytes from the start of the block and is not checked, so offset + 4 must
    // stay within SharedBlockSize. memcpy avoids any demand on alignment.
    void Write(int offset, uint32_t value) { std::memcpy(static_cast<char*>(view) + offset, &value, 4); }
    std::string name;
    int fd = -1;
    void* view = nullptr;
};

// Restores the process's own block after a test reattached to another one.
class SharedBlockTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Closing has to come first: OpenSharedBlock does nothing while a block is attached, so
        // the process would stay on the test's block.
        kyPubUtils::CloseSharedBlock();
        kyPubUtils::OpenSharedBlock(Application()->Handle());
    }
};

class UtilsTest : public ::testing::Test {
protected:
    // SetBusinessTransport hands back the transport it replaces, and TearDown reinstalls it, so a
    // script never leaks into the next test. GoogleTest builds a new fixture for each test, so the
    // scripted replies start empty too.
    void SetUp() override { m_previous = SetBusinessTransport(script); }
    void TearDown() override { SetBusinessTransport(m_previous); }
    std::shared_ptr<ScriptedTransport> script = std::make_shared<ScriptedTransport>();

private:
    std::shared_ptr<vat::Transport> m_previous;
};

}  // namespace

TEST(ModuleEntry, CreatesAnIndependentHiddenWindowOnEveryCall)
{
    ASSERT_NE(ModuleLibrary(), nullptr) << dlerror();
    ASSERT_NE(Entry(), nullptr);
    TempStore store;
    auto previous = SetBusinessTransport(store.transport);

    // Starts at a value other than 0, so the check below proves that the entry wrote the status.
    int status = 5;
    auto* first = static_cast<QWidget*>(Entry()(u"", 0, &status));
    EXPECT_EQ(status, 0);
    auto* second = static_cast<QWidget*>(Entry()(nullptr, 0, nullptr));  // a null status is left alone
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("增值税计税方案配置"));

    // Both windows read the one block this process attached at load.
    EXPECT_GE(kyPubUtils::SharedBlockHandle, 0);
    EXPECT_NE(kyPubUtils::SharedBlockView, nullptr);
    // The caller owns the returned windows. They are deleted while the store's transport is still
    // installed, so nothing they do on the way out can reach the previous one.
    delete first;
    delete second;
    SetBusinessTransport(previous);
}

TEST_F(SharedBlockTest, ReadsTheColoursOfABlockTheHostCreated)
{
    // The process id keeps test processes that run at the same time from sharing a block name.
    const long long handle = 900000 + ::getpid();
    HostBlock host(handle);
    host.Write(kyPubUtils::RowColorOffset, 0x00FFFFFF);
    host.Write(kyPubUtils::AltRowColorOffset, 0x00F0E0D0);
    host.Write(kyPubUtils::SelectedRowColorOffset, 0x00FF0000);
    host.Write(kyPubUtils::PendingTextColorOffset, 0x000000C0);

    // The process is already attached to its own block, so without this close the open would be
    // ignored and the colours would come from there.
    kyPubUtils::CloseSharedBlock();
    kyPubUtils::OpenSharedBlock(handle);
    EXPECT_EQ(kyPubUtils::SharedBlockColor(kyPubUtils::RowColorOffset), 0x00FFFFFFu);
    EXPECT_EQ(kyPubUtils::SharedBlockColor(kyPubUtils::AltRowColorOffset), 0x00F0E0D0u);
    EXPECT_EQ(kyPubUtils::SharedBlockColor(kyPubUtils::SelectedRowColorOffset), 0x00FF0000u);
    EXPECT_EQ(kyPubUtils::SharedBlockColor(kyPubUtils::PendingTextColorOffset), 0x000000C0u);
    // The low byte of a block colour is red: 0x000000C0 becomes QColor(192, 0, 0), where reading
    // it as RGB would give blue.
    EXPECT_EQ(kyPubUtils::BlockColorToQColor(0x000000C0u), QColor(0xC0, 0, 0));

    // A second open is a no-op: the same mapping stays.
    const int fd = kyPubUtils::SharedBlockHandle;
    // handle + 1 names another block, so an unchanged descriptor shows that the call was ignored.
    kyPubUtils::OpenSharedBlock(handle + 1);
    EXPECT_EQ(kyPubUtils::SharedBlockHandle, fd);

    // The host's block outlives the module's attachment.
    kyPubUtils::CloseSharedBlock();
    // Without O_CREAT the open succeeds only if the name still exists.
    const int again = shm_open(host.name.c_str(), O_RDWR, 0);
    EXPECT_GE(again, 0);
    if (again >= 0)
        close(again);
}

TEST_F(SharedBlockTest, CreatesAMissingBlockWhoseColoursReadZero)
{
    const long long handle = 800000 + ::getpid();
    const std::string name = "/GlobalMemoryVariantOf" + std::to_string(handle);
    // Clears a block left under this name by an earlier run; otherwise the module would attach to
    // that one and not create its own.
    shm_unlink(name.c_str());
    kyPubUtils::CloseSharedBlock();
    kyPubUtils::OpenSharedBlock(handle);
    EXPECT_NE(kyPubUtils::SharedBlockView, nullptr);
    for (int offset : {kyPubUtils::RowColorOffset, kyPubUtils::AltRowColorOffset,
                       kyPubUtils::SelectedRowColorOffset, kyPubUtils::PendingTextColorOffset})
        EXPECT_EQ(kyPubUtils::SharedBlockColor(offset), 0u);
    // A block the module made itself goes when it closes; a host's block stays (above).
    kyPubUtils::CloseSharedBlock();
    // O_CREAT must stay out here, as it would recreate the block and hide whether the module
    // removed it.
    const int fd = shm_open(name.c_str(), O_RDWR, 0);
    EXPECT_LT(fd, 0);
    if (fd >= 0)
        close(fd);
}

TEST_F(SharedBlockTest, AMappingFailureLeavesNoHandleBehind)
{
    kyPubUtils::CloseSharedBlock();
    auto realMap = kyPubUtils::testing::MapView;
    // The stub reports failure as a null pointer with errno set, which is MapView's contract and
    // differs from mmap's MAP_FAILED. The descriptor is already open when mapping fails, so
    // OpenSharedBlock has to release it before throwing.
    kyPubUtils::testing::MapView = [](int, size_t) -> void* { errno = ENOMEM; return nullptr; };
    EXPECT_THROW(kyPubUtils::OpenSharedBlock(Application()->Handle()), std::system_error);
    // Put back before TearDown runs, because TearDown attaches the process's real block through
    // the same hook.
    kyPubUtils::testing::MapView = realMap;
    EXPECT_EQ(kyPubUtils::SharedBlockHandle, -1);
    EXPECT_EQ(kyPubUtils::SharedBlockView, nullptr);
    kyPubUtils::CloseSharedBlock();  // nothing left to close twice
    EXPECT_EQ(kyPubUtils::SharedBlockHandle, -1);
}

TEST_F(UtilsTest, FeatureCodesMatchAsWholeItems)
{
    // A plain substring search would find 3 inside "31", and dropping the comma would give 317.
    // Both are refused below, so codes are compared item by item.
    script->Reply("HostSysInfo", "<SysInfo AddedValue=\"31,7\"/>");
    EXPECT_EQ(kyPubUtils::GetAddedValue(), QStringLiteral("31,7"));
    EXPECT_TRUE(kyPubUtils::IsAddedValueSet(31));
    EXPECT_TRUE(kyPubUtils::IsAddedValueSet(QStringLiteral("7")));
    EXPECT_FALSE(kyPubUtils::IsAddedValueSet(317));
    EXPECT_FALSE(kyPubUtils::IsAddedValueSet(3));

    // Replies take effect at the next call, so the value is not cached. An empty list, malformed
    // XML and a refused request all end as "feature not set", with no exception.
    script->Reply("HostSysInfo", "<SysInfo AddedValue=\"\"/>");
    EXPECT_FALSE(kyPubUtils::IsAddedValueSet(31));
    script->Reply("HostSysInfo", "not xml at all");
    EXPECT_EQ(kyPubUtils::GetAddedValue(), QString());
    script->Refuse("HostSysInfo", "down");
    EXPECT_FALSE(kyPubUtils::IsAddedValueSet(7));
}

TEST_F(UtilsTest, AccountDateIsTheDatabaseDayShiftedByTheConfiguredStep)
{
    // The time of 18:00 tells the two readers apart: ReadDatabaseDate keeps it, while
    // GetAccountDate cuts it to midnight.
    script->Reply("HostDatabaseDate",
                  "<rowset><fields><field name=\"d_now\" type=\"datetime\"/></fields>"
                  "<row d_now=\"2026-03-10T18:00:00\"/></rowset>");
    EXPECT_EQ(kyPubUtils::ReadDatabaseDate(), QDateTime(QDate(2026, 3, 10), QTime(18, 0)));

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("vat-host.ini"));
    const QString previousIni = IniFilename();
    SetIniFilename(ini);
    EXPECT_EQ(kyPubUtils::GetAccountDate(), QDateTime(QDate(2026, 3, 10), QTime(0, 0))) << "no file counts as 0";

    // The step counts days: from 10 March, -1 gives 9 March and 2 gives 12 March.
    const struct { int step; QDate day; } cases[] = {{0, QDate(2026, 3, 10)}, {-1, QDate(2026, 3, 9)}, {2, QDate(2026, 3, 12)}};
    for (const auto& c : cases) {
        TkyIniFile file(ini);
        // The file object is still alive when GetAccountDate reads the step, so a write must be
        // visible at once and not only after destruction.
        file.WriteInteger(QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), c.step);
        EXPECT_EQ(kyPubUtils::GetAccountDate(), QDateTime(c.day, QTime(0, 0))) << "step " << c.step;
    }
    // The ini name is global state; it is restored before the temporary directory disappears with
    // its file.
    SetIniFilename(previousIni);
}

TEST_F(UtilsTest, DictionariesFillBothListsInParallel)
{
    script->Reply("HostDictionary",
                  "<rowset><fields><field name=\"vc_code\" type=\"string\"/><field name=\"vc_name\" type=\"string\"/></fields>"
                  "<row vc_code=\"0\" vc_name=\"不计提\"/><row vc_code=\"1\" vc_name=\"按比例计提\"/></rowset>");
    TStrings values;
    TStrings names;
    int notices = 0;
    // Two rows are added but one notice is expected, so the filling has to be bracketed as a
    // single update of the list.
    values.OnChange = [&] { ++notices; };
    EXPECT_EQ(kyPubUtils::FillDictionary(QStringLiteral("10366"), values, names), 2);
    EXPECT_EQ(values.List(), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
    EXPECT_EQ(names.List(), (QStringList{QStringLiteral("不计提"), QStringLiteral("按比例计提")}));
    EXPECT_EQ(notices, 1) << "one bulk update";
    // The dictionary code travels to the host as the quoted dict attribute of the request.
    EXPECT_NE(script->calls.back().param.find("dict=\"10366\""), std::string::npos);
}

TEST_F(SharedBlockTest, DialogsStayUnskinnedWithoutTheBlock)
{
    QDialog plain;
    const QColor before = plain.palette().color(QPalette::Window);
    kyPubUtils::CloseSharedBlock();
    // With no block attached the call returns quietly and leaves the palette as it was.
    kyPubUtils::ApplyDialogSkin(&plain, 0);
    EXPECT_EQ(plain.palette().color(QPalette::Window), before);

    kyPubUtils::OpenSharedBlock(Application()->Handle());
    QDialog skinned;
    kyPubUtils::ApplyDialogSkin(&skinned, 0);
    EXPECT_EQ(skinned.palette().color(QPalette::Window), QColor(240, 240, 240));
}
