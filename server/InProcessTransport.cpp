/*
 * Turns a method name and a parameter text into a call of one handler, and turns what the handler
 * throws into an error text. Call looks the name up in a fixed table, builds a MethodContext from
 * the store and the user settled at construction, and runs the handler in the kind of transaction
 * the table states. Success gives 0 and the reply; failure gives -1, an error text and an empty
 * reply.
 */
#include "server/InProcessTransport.h"

#include "server/CopyMethods.h"
#include "server/HostMethods.h"
#include "server/ItemMethods.h"
#include "server/MethodContext.h"
#include "server/Refusal.h"
#include "server/Store.h"
#include "server/StoreFactory.h"
#include "server/TemplateMethods.h"
#include "server/TextRules.h"

#include <string_view>

namespace vat {

namespace {

// Own: the method is atomic by itself (one statement, or its own transaction).
enum class Access { Read, Write, Own };

struct Method {
    std::string_view name;
    Access access;
    void (*run)(MethodContext&);
};

// A handler that changes rows must be listed as Write or Own, since the transaction is opened from
// this column before the handler runs. Own is for a handler such as ItemMethods::Add, which opens
// a transaction itself when it needs one.
constexpr Method kMethods[] = {
    {"Zzsjsfapz_List", Access::Read, &TemplateMethods::List},
    {"ZzsjsfapzNewID", Access::Write, &TemplateMethods::NewId},
    {"Zzsjsfapz_Add", Access::Write, &TemplateMethods::Add},
    {"Zzsjsfapz_Update", Access::Write, &TemplateMethods::Update},
    {"Zzsjsfapz_Copy", Access::Write, &TemplateMethods::Copy},
    {"DeleteZzsjsfapz", Access::Write, &TemplateMethods::Delete},
    {"ZzsjsfapzAccount_UserZTItem", Access::Read, &TemplateMethods::UserAccountSets},
    {"getZzsjsfapz", Access::Read, &ItemMethods::List},
    {"Zzsjsfapz_item", Access::Read, &ItemMethods::Item},
    {"ZzsjsfapzVc_code_item", Access::Read, &ItemMethods::FreeCodes},
    {"GetJmsxzdm_Zzsjsfapz", Access::Read, &ItemMethods::ReliefCodes},
    {"AddZzsjsfapz", Access::Own, &ItemMethods::Add},
    {"updateZzsjsfapz", Access::Write, &ItemMethods::Update},
    {"updateZzsjsfapzBatch", Access::Write, &ItemMethods::UpdateBatch},
    {"DeleteZzsjsfapz_Item", Access::Write, &ItemMethods::Delete},
    {"setVcCodeHSToCommon", Access::Write, &ItemMethods::FillPublicTemplate},
    {"Zzsjsfapz_CopyTo_MBName", Access::Read, &CopyMethods::Targets},
    {"Zzsjsfapz_CopyTo_Alerts", Access::Read, &CopyMethods::Alerts},
    {"Zzsjsfapz_CopyTo", Access::Write, &CopyMethods::CopyTo},
    {"HostRightsWord", Access::Read, &HostMethods::RightsWord},
    {"HostDictionary", Access::Read, &HostMethods::Dictionary},
    {"HostSysInfo", Access::Read, &HostMethods::SysInfo},
    {"HostDatabaseDate", Access::Read, &HostMethods::DatabaseDate},
};

// Compares whole names, case included, so DeleteZzsjsfapz and DeleteZzsjsfapz_Item stay apart.
// Null means the name is unknown.
const Method* Find(std::string_view name)
{
    for (const Method& m : kMethods)
        if (m.name == name)
            return &m;
    return nullptr;
}

}  // namespace

std::unique_ptr<InProcessTransport> InProcessTransport::Open(const std::string& storeUrl,
                                                             const std::string& user,
                                                             std::string& error)
{
    std::unique_ptr<Store> store = OpenStore(storeUrl, StoreOptions{}, error);
    if (!store)
        return nullptr;
    return std::make_unique<InProcessTransport>(std::move(store), user);
}

InProcessTransport::InProcessTransport(std::unique_ptr<Store> store, const std::string& user)
    : m_store(std::move(store))
{
    // Settled once for the life of the transport; the rights checks of later calls look up this
    // name.
    const std::string role = m_store->AuthenticatedUser();
    m_user = role.empty() ? user : role;
}

// Defined here because unique_ptr needs the complete Store to delete it, and the header only
// declares that class.
InProcessTransport::~InProcessTransport() = default;

int InProcessTransport::Call(const std::string& method, const std::string& param,
                             std::string& reply, std::string& error)
{
    reply.clear();
    error.clear();
    const Method* m = Find(method);
    if (!m) {
        error = "未知的业务方法[" + text::Quote(method) + "]";
        return -1;
    }
    try {
        MethodContext ctx{*m_store, m_user, param, reply};
        // No transaction is opened around an Own method, so its single statement can stand alone.
        if (m->access == Access::Own) {
            m->run(ctx);
            return 0;
        }
        Transaction tx(*m_store, m->access == Access::Write);
        m->run(ctx);
        // Inside the try block, so that a failing commit is reported like any other store error. A
        // handler that throws never gets this far.
        tx.Commit();
        return 0;
    } catch (const Refusal& r) {
        error = r.what();
    } catch (const StoreError& e) {
        // A lost race and a busy database can pass on a second attempt, so their texts ask the
        // user to retry.
        if (e.kind() == StoreError::Kind::UniqueViolation)
            error = "数据已被其他用户同时修改，请刷新后重试（" + std::string(e.what()) + "）";
        else if (e.kind() == StoreError::Kind::Busy)
            error = "数据库正忙，请稍后重试（" + std::string(e.what()) + "）";
        else
            error = "数据库错误: " + std::string(e.what());
    } catch (const std::exception& e) {
        error = std::string("服务器内部错误: ") + e.what();
    }
    // The handler may have filled the reply before the commit failed; the caller must not see it
    // next to an error.
    reply.clear();
    return -1;
}

}  // namespace vat
