/*
 * Reads and changes templates, their names and the account sets tied to them, through SQL run on
 * the store in the MethodContext. A new template starts with NewId, which reserves an id in
 * template_ids; Add or Copy then uses up that reservation, checks the name, inserts the template
 * and gives it its account sets. Queries leave a rowset in ctx.reply, while a broken rule is
 * thrown as a Refusal. Nothing here begins or commits a transaction, so undoing writes made before
 * a refusal rests with the caller.
 */
#include "server/TemplateMethods.h"

#include "server/Lookups.h"
#include "server/MethodContext.h"
#include "server/ParamDoc.h"
#include "server/Refusal.h"
#include "server/RowsetWriter.h"
#include "server/Store.h"
#include "server/TextRules.h"

namespace vat {

using Type = RowsetWriter::Type;

namespace {

// Counted in GBK bytes, not UTF-8 bytes or characters: 50 Chinese characters take exactly 100 and
// pass, 51 take 102 and are refused. The refusal text in CheckName spells the number out and must
// change with it.
constexpr long kMaxNameBytes = 100;

std::string AccountSetLabel(std::int64_t id, std::string_view name)
{
    return std::to_string(id) + " " + std::string(name);
}

}  // namespace

void TemplateMethods::List(MethodContext& ctx)
{
    // The CASE puts template 0 ahead of the rest whatever their ids; the others follow in id
    // order.
    Statement& st = ctx.store.Prepare(
        "SELECT l_id, vc_name_mb, l_type FROM templates "
        "ORDER BY CASE WHEN l_id = 0 THEN 0 ELSE 1 END, l_id");
    RowsetWriter out;
    out.Field("l_id", Type::Int).Field("vc_name_mb", Type::String).Field("l_type", Type::Int);
    while (st.Step()) {
        out.BeginRow();
        out.Int(st.Int(0));
        out.Text(st.Text(1));
        out.Int(st.Int(2));
        out.EndRow();
    }
    ctx.reply = out.Finish();
}

// Draws ids from a counter kept as text in settings and records the result in template_ids, where
// ClaimReservedId looks for it. With templates up to 7 and no counter yet, the first call stores
// and returns 8 and the next returns 9.
void TemplateMethods::NewId(MethodContext& ctx)
{
    Store& store = ctx.store;
    std::int64_t id = 0;
    do {
        // Incrementing and reading in one statement means no other client can get the same number
        // between the two.
        Statement& st = store.Prepare(
            "UPDATE settings SET vc_value = CAST(CAST(vc_value AS INTEGER) + 1 AS TEXT) "
            "WHERE vc_key = 'TemplateIdSeq' RETURNING CAST(vc_value AS INTEGER)");
        if (st.Step()) {
            id = st.Int(0);
            // Runs the statement to its end, because it is cached by its text and the loop may
            // prepare it again.
            while (st.Step()) {
            }
        } else {
            // No counter row yet: it starts one above the highest template id, or at 1 when there
            // are no templates.
            id = store.Prepare("SELECT coalesce(max(l_id), 0) + 1 FROM templates").ScalarInt();
            store.Prepare("INSERT INTO settings (vc_key, vc_value) VALUES ('TemplateIdSeq', ?)")
                .Bind(1, std::to_string(id))
                .Exec();
        }
        // Skips an id that a template took without a reservation (loaded from elsewhere).
    } while (lookups::TemplateName(store, id));
    store.Prepare("INSERT INTO template_ids (l_id) VALUES (?)").Bind(1, id).Exec();

    RowsetWriter out;
    out.Field("l_id", Type::Int);
    out.BeginRow();
    out.Int(id);
    out.EndRow();
    ctx.reply = out.Finish();
}

// The order of the checks matters: UTF-8 is verified before GbkLength runs, so a negative length
// can then mean just one thing, a character GBK lacks. Trimming comes first, so a tab at either
// end is dropped while one inside the name is refused.
std::string TemplateMethods::CheckName(Store& store, std::string_view raw, std::int64_t ownId)
{
    const std::string_view name = text::Trim(raw);
    if (name.empty())
        throw Refusal("方案模板名称不能为空");
    if (!text::IsValidUtf8(name))
        throw Refusal("方案模板名称[" + text::Quote(name) + "]不是有效的文本");
    if (text::HasControlCharacters(name))
        throw Refusal("方案模板名称[" + text::Quote(name) + "]含有控制字符");
    const long bytes = text::GbkLength(name);
    if (bytes < 0)
        throw Refusal("方案模板名称[" + text::Quote(name) + "]含有GBK无法表示的字符");
    if (bytes > kMaxNameBytes)
        throw Refusal("方案模板名称[" + text::Quote(name) + "]超过100字节（" +
                      std::to_string(bytes) + "字节）");
    // Leaving out ownId lets Update keep a template's present name without clashing with itself.
    Statement& st = store.Prepare("SELECT l_id FROM templates WHERE vc_name_mb = ? AND l_id <> ?");
    st.Bind(1, name).Bind(2, ownId);
    if (st.Step()) {
        const std::int64_t other = st.Int(0);
        while (st.Step()) {
        }
        throw Refusal("方案模板名称[" + std::string(name) + "]已被方案模板[" +
                      std::to_string(other) + "]使用");
    }
    return std::string(name);
}

// A missing type and "0" both become type 1; other texts are parsed as they are, so "2" gives 2.
std::int64_t TemplateMethods::TypeOf(std::string_view text, const char* attribute)
{
    if (text.empty() || text == "0")
        return 1;
    return ParamDoc::ParseInt(attribute, text);
}

// Deleting the reservation is the claim itself: one changed row means this caller got the id, and
// a second attempt changes none and is refused. The name lookup comes first, so when a template
// already has the id the reservation row is left alone.
void TemplateMethods::ClaimReservedId(Store& store, std::int64_t id)
{
    if (lookups::TemplateName(store, id) ||
        store.Prepare("DELETE FROM template_ids WHERE l_id = ?").Bind(1, id).Exec() != 1)
        throw Refusal("模板编号[" + std::to_string(id) + "]未申请或已被使用");
}

// Expects a claimed id and a name already passed by CheckName. The item counter row is made
// together with the template and starts at 0, which suits a template without items; Copy has to
// reset it afterwards.
void TemplateMethods::Create(Store& store, std::int64_t id, const std::string& name, std::int64_t type)
{
    store.Prepare("INSERT INTO templates (l_id, vc_name_mb, l_type) VALUES (?, ?, ?)")
        .Bind(1, id)
        .Bind(2, name)
        .Bind(3, type)
        .Exec();
    store.Prepare("INSERT INTO item_counters (l_id, l_last_sx) VALUES (?, 0)").Bind(1, id).Exec();
}

// Adds the sets to those the template already has; it removes none, so Update clears the old ones
// first. A set can belong to one template at a time.
void TemplateMethods::AssignAccountSets(MethodContext& ctx, std::int64_t templateId,
                                        const std::vector<std::int64_t>& accountSets)
{
    Store& store = ctx.store;
    for (const std::int64_t set : accountSets) {
        // The left join tells two refusals apart: no row means the set does not exist, a row with
        // 0 means it exists but is not assigned to this user.
        Statement& known = store.Prepare(
            "SELECT a.vc_name, CASE WHEN u.vc_user IS NULL THEN 0 ELSE 1 END FROM account_sets a "
            "LEFT JOIN user_account_sets u ON u.l_ztbh = a.l_id AND u.vc_user = ? WHERE a.l_id = ?");
        known.Bind(1, ctx.user).Bind(2, set);
        if (!known.Step())
            throw Refusal("账套[" + std::to_string(set) + "]不存在");
        // The name is copied into the label before the statement is stepped further, since Text()
        // returns just a view.
        const std::string label = AccountSetLabel(set, known.Text(0));
        const bool visible = known.Int(1) != 0;
        while (known.Step()) {
        }
        if (!visible)
            throw Refusal("账套[" + label + "]不是用户[" + text::Quote(ctx.user) + "]可用的账套");

        // The unique key on l_ztbh decides between two clients assigning one set at once.
        const std::int64_t added =
            store.Prepare("INSERT INTO template_account_sets (l_id, l_ztbh) VALUES (?, ?) "
                          "ON CONFLICT DO NOTHING")
                .Bind(1, templateId)
                .Bind(2, set)
                .Exec();
        if (added == 1)
            continue;
        // The insert changed nothing, so the set is already held. If the holder is this same
        // template, as when the list names set 3 twice, that is accepted; another holder is a
        // refusal that names it.
        Statement& holder = store.Prepare(
            "SELECT t.l_id, t.vc_name_mb FROM template_account_sets s "
            "JOIN templates t ON t.l_id = s.l_id WHERE s.l_ztbh = ?");
        holder.Bind(1, set);
        if (holder.Step() && holder.Int(0) != templateId) {
            const std::string name(holder.Text(1));
            while (holder.Step()) {
            }
            throw Refusal("账套[" + label + "]已属于方案模板[" + name + "]");
        }
        while (holder.Step()) {
        }
    }
}

void TemplateMethods::Add(MethodContext& ctx)
{
    const ParamDoc param(ctx.param, {"NewAccount"});
    const std::int64_t id = param.Int("AccountID");
    const std::int64_t type = TypeOf(param.TextOr("sL_type", ""), "sL_type");
    const std::vector<std::int64_t> sets = param.IntList("ZTBH");
    // The id is claimed before the template is inserted, because ClaimReservedId refuses an id
    // that already has a template. The account sets come last, since their rows refer to the new
    // template.
    ClaimReservedId(ctx.store, id);
    const std::string name = CheckName(ctx.store, param.Text("AccountName"), id);
    Create(ctx.store, id, name, type);
    AssignAccountSets(ctx, id, sets);
}

// Copies the items of the source but not its type or account sets: the type comes from
// from_id_type, and the sets from the request because the source keeps its own.
void TemplateMethods::Copy(MethodContext& ctx)
{
    const ParamDoc param(ctx.param, {"NewAccount"});
    const std::int64_t id = param.Int("AccountID");
    const std::int64_t source = param.Int("from_id");
    const std::int64_t type = TypeOf(param.TextOr("from_id_type", ""), "from_id_type");
    const std::vector<std::int64_t> sets = param.IntList("ZTBH");
    if (!lookups::TemplateName(ctx.store, source))
        throw Refusal("源方案模板[" + std::to_string(source) + "]不存在");
    ClaimReservedId(ctx.store, id);
    const std::string name = CheckName(ctx.store, param.Text("AccountName"), id);
    Create(ctx.store, id, name, type);
    AssignAccountSets(ctx, id, sets);
    ctx.store
        .Prepare("INSERT INTO items (l_id, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm) "
                 "SELECT ?, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm FROM items WHERE l_id = ?")
        .Bind(1, id)
        .Bind(2, source)
        .Exec();
    // Create set the counter to 0, but the copied items bring their l_sx values along, so the
    // counter has to be set anew after the insert.
    lookups::ResetItemCounter(ctx.store, id);
}

void TemplateMethods::Update(MethodContext& ctx)
{
    const ParamDoc param(ctx.param, {"AccountInfo"});
    const std::int64_t id = param.Int("AccountID");
    const std::vector<std::int64_t> sets = param.IntList("ZTBH");
    lookups::RequireChangeableTemplate(ctx.store, id);
    const std::string name = CheckName(ctx.store, param.Text("AccountName"), id);
    ctx.store.Prepare("UPDATE templates SET vc_name_mb = ? WHERE l_id = ?").Bind(1, name).Bind(2, id).Exec();
    // Clearing first makes the request the complete new list: a template holding sets 1 and 2 that
    // is updated with 2 and 3 ends with 2 and 3, and set 1 is free again.
    ctx.store.Prepare("DELETE FROM template_account_sets WHERE l_id = ?").Bind(1, id).Exec();
    AssignAccountSets(ctx, id, sets);
}

void TemplateMethods::Delete(MethodContext& ctx)
{
    const ParamDoc param(ctx.param);
    const std::int64_t id = param.Int("l_id");
    const std::string name = lookups::RequireTemplate(ctx.store, id);
    if (id == lookups::kPublicTemplateId)
        throw Refusal("不能删除公共模板[" + name + "]");
    Store& store = ctx.store;
    // Dependent rows go before the template, so no step leaves rows pointing to a missing one.
    // Removing the template_account_sets rows also frees those sets for other templates.
    store.Prepare("DELETE FROM items WHERE l_id = ?").Bind(1, id).Exec();
    store.Prepare("DELETE FROM template_account_sets WHERE l_id = ?").Bind(1, id).Exec();
    store.Prepare("DELETE FROM item_counters WHERE l_id = ?").Bind(1, id).Exec();
    store.Prepare("DELETE FROM templates WHERE l_id = ?").Bind(1, id).Exec();
}

// Offers the user's sets that are free or already held by this template, with l_flag 1 for the
// held ones. For template 5, with set 1 free, set 2 held by 5 and set 3 held by 9, the rows are 1
// with flag 0 and 2 with flag 1.
void TemplateMethods::UserAccountSets(MethodContext& ctx)
{
    const ParamDoc param(ctx.param);
    const std::int64_t templateId = param.Int("AccountID");
    Statement& st = ctx.store.Prepare(
        "SELECT a.l_id, a.vc_name, CASE WHEN t.l_id = ? THEN 1 ELSE 0 END "
        "FROM account_sets a JOIN user_account_sets u ON u.l_ztbh = a.l_id AND u.vc_user = ? "
        "LEFT JOIN template_account_sets t ON t.l_ztbh = a.l_id "
        "WHERE t.l_id IS NULL OR t.l_id = ? ORDER BY a.l_id");
    st.Bind(1, templateId).Bind(2, ctx.user).Bind(3, templateId);
    RowsetWriter out;
    out.Field("l_id", Type::Int).Field("vc_name", Type::String).Field("l_flag", Type::Int);
    while (st.Step()) {
        out.BeginRow();
        out.Int(st.Int(0));
        out.Text(st.Text(1));
        out.Int(st.Int(2));
        out.EndRow();
    }
    ctx.reply = out.Finish();
}

}  // namespace vat
