#include "server/StoreFactory.h"

#include "server/DemoData.h"
#include "server/PgStore.h"
#include "server/Schema.h"
#include "server/SqliteStore.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace vat {

namespace {

void Prepare(Store& store)
{
    Schema::Upgrade(store);
    if (store.Prepare("SELECT count(*) FROM templates WHERE l_id = 0").ScalarInt() == 0)
        DemoData::InitReference(store);
    Schema::PrepareSession(store);
}

std::unique_ptr<Store> OpenSqlite(const std::string& path, const StoreOptions& options, std::string& error)
{
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (exists) {
        // Look before touching: a file that is not ours must stay exactly as it is.
        const int version = SqliteStore::ProbeVersion(path, error);
        if (version < 0)
            return nullptr;
        if (version > Schema::kVersion) {
            error = "数据文件[" + path + "]的数据结构版本[" + std::to_string(version) +
                    "]比本程序支持的版本[" + std::to_string(Schema::kVersion) + "]新，请升级程序";
            return nullptr;
        }
        std::unique_ptr<Store> store = SqliteStore::Open(path, false);
        Prepare(*store);
        return store;
    }
    if (!options.create) {
        error = "数据文件[" + path + "]不存在";
        return nullptr;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    // Built under a scratch name and renamed when complete, so that a crash during the first
    // run never leaves a half-made store that later opens would refuse.
    const std::string scratch = path + ".creating." + std::to_string(getpid());
    {
        std::unique_ptr<Store> store = SqliteStore::Open(scratch, true);
        Prepare(*store);
        if (options.seedDemoWhenNew)
            DemoData::SeedDemo(*store);
    }  // closing folds the write-ahead log into the file
    // A hard link never replaces a store that another process finished first.
    const int linked = link(scratch.c_str(), path.c_str());
    const int linkError = errno;
    std::filesystem::remove(scratch, ec);
    if (linked != 0 && linkError != EEXIST) {
        error = "无法创建数据文件[" + path + "]: " + std::strerror(linkError);
        return nullptr;
    }
    StoreOptions existing = options;
    existing.create = false;
    return OpenSqlite(path, existing, error);
}

}  // namespace

bool IsPostgresUrl(const std::string& url)
{
    return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Store> OpenStore(const std::string& url, const StoreOptions& options, std::string& error)
{
    try {
        if (IsPostgresUrl(url)) {
            std::unique_ptr<Store> store = PgStore::Open(url);
            Prepare(*store);
            return store;
        }
        const std::string path = url.rfind("sqlite:", 0) == 0 ? url.substr(7) : url;
        if (path.empty()) {
            error = "未指定数据文件";
            return nullptr;
        }
        return OpenSqlite(path, options, error);
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

}  // namespace vat
