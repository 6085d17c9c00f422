#include "server/Lookups.h"

#include "server/Refusal.h"
#include "server/Store.h"
#include "server/TextRules.h"

namespace vat::lookups {

std::optional<std::string> TemplateName(Store& store, std::int64_t id)
{
    Statement& st = store.Prepare("SELECT vc_name_mb FROM templates WHERE l_id = ?");
    st.Bind(1, id);
    if (!st.Step())
        return std::nullopt;
    std::string name(st.Text(0));
    while (st.Step()) {
    }
    return name;
}

std::string RequireTemplate(Store& store, std::int64_t id)
{
    std::optional<std::string> name = TemplateName(store, id);
    if (!name)
        throw Refusal("方案模板[" + std::to_string(id) + "]不存在");
    return *name;
}

std::string RequireChangeableTemplate(Store& store, std::int64_t id)
{
    std::string name = RequireTemplate(store, id);
    if (id == kPublicTemplateId)
        throw Refusal("不能修改公共模板[" + name + "]");
    return name;
}

std::int64_t UserRights(Store& store, const std::string& user)
{
    return store.Prepare("SELECT l_rights FROM users WHERE vc_code = ?").Bind(1, user).ScalarInt(0);
}

void RequireItemRight(Store& store, const std::string& user)
{
    if ((UserRights(store, user) & 1) == 0)
        throw Refusal("用户[" + text::Quote(user) + "]没有修改计税方案明细的权限");
}

std::optional<std::string> AttributeName(Store& store, std::string_view code)
{
    Statement& st = store.Prepare("SELECT vc_name_hs FROM attributes WHERE vc_code = ?");
    st.Bind(1, code);
    if (!st.Step())
        return std::nullopt;
    std::string name(st.Text(0));
    while (st.Step()) {
    }
    return name;
}

std::int64_t ReserveItemNumbers(Store& store, std::int64_t templateId, std::int64_t count)
{
    // The counter row is the lock: concurrent adders queue on it and never share a number.
    Statement& st = store.Prepare(
        "UPDATE item_counters SET l_last_sx = l_last_sx + ? WHERE l_id = ? RETURNING l_last_sx");
    st.Bind(1, count).Bind(2, templateId);
    if (st.Step()) {
        const std::int64_t last = st.Int(0);
        while (st.Step()) {
        }
        return last - count + 1;
    }
    // A template without a counter row (made outside this server): start one from its items.
    const std::int64_t highest =
        store.Prepare("SELECT coalesce(max(l_sx), 0) FROM items WHERE l_id = ?").Bind(1, templateId).ScalarInt();
    store.Prepare("INSERT INTO item_counters (l_id, l_last_sx) VALUES (?, ?)")
        .Bind(1, templateId)
        .Bind(2, highest + count)
        .Exec();
    return highest + 1;
}

void ResetItemCounter(Store& store, std::int64_t templateId)
{
    // Lock first, then read the highest number in a new statement, so that an adder that
    // committed while we waited is counted.
    store.Prepare("UPDATE item_counters SET l_last_sx = l_last_sx WHERE l_id = ?").Bind(1, templateId).Exec();
    store.Prepare("UPDATE item_counters SET l_last_sx = "
                  "(SELECT coalesce(max(l_sx), 0) FROM items WHERE l_id = ?) WHERE l_id = ?")
        .Bind(1, templateId)
        .Bind(2, templateId)
        .Exec();
}

}  // namespace vat::lookups
