#include "server/CopyMethods.h"

#include "server/Lookups.h"
#include "server/MethodContext.h"
#include "server/ParamDoc.h"
#include "server/Refusal.h"
#include "server/RowsetWriter.h"
#include "server/Store.h"
#include "server/TextRules.h"

#include <vector>

namespace vat {

using Type = RowsetWriter::Type;

namespace {

std::string RequireTarget(Store& store, std::int64_t id)
{
    std::optional<std::string> name = lookups::TemplateName(store, id);
    if (!name)
        throw Refusal("目标方案模板[" + std::to_string(id) + "]不存在");
    if (id == lookups::kPublicTemplateId)
        throw Refusal("不能复制到公共模板[" + *name + "]");
    return *name;
}

// Puts the document's items into the connection's scratch table, in document order.
void StageItems(Store& store, pugi::xml_node root)
{
    store.Prepare("DELETE FROM copy_items").Exec();
    std::int64_t order = 0;
    for (pugi::xml_node item = root.child("Item"); item; item = item.next_sibling("Item")) {
        const std::int64_t target = ParamDoc::ParseInt("l_id", ParamDoc::Attribute(item, "l_id"));
        const std::string_view code = ParamDoc::Attribute(item, "vc_code");
        store.Prepare("INSERT INTO copy_items (l_ord, l_id, vc_code) VALUES (?, ?, ?)")
            .Bind(1, ++order)
            .Bind(2, target)
            .Bind(3, code)
            .Exec();
    }
    if (order == 0)
        throw Refusal("复制参数中没有要复制的明细[Item]");
}

void CheckStaged(Store& store, std::int64_t source, const std::string& sourceName)
{
    Statement& target = store.Prepare(
        "SELECT c.l_id FROM copy_items c LEFT JOIN templates t ON t.l_id = c.l_id "
        "WHERE t.l_id IS NULL OR c.l_id = 0 ORDER BY c.l_ord LIMIT 1");
    if (target.Step()) {
        const std::int64_t bad = target.Int(0);
        while (target.Step()) {
        }
        RequireTarget(store, bad);
    }
    Statement& code = store.Prepare(
        "SELECT c.vc_code FROM copy_items c WHERE NOT EXISTS "
        "(SELECT 1 FROM items s WHERE s.l_id = ? AND s.vc_code = c.vc_code) ORDER BY c.l_ord LIMIT 1");
    code.Bind(1, source);
    if (code.Step()) {
        const std::string bad(code.Text(0));
        while (code.Step()) {
        }
        throw Refusal("源方案模板[" + sourceName + "]中没有属性代码[" + text::Quote(bad) + "]");
    }
}

}  // namespace

void CopyMethods::Targets(MethodContext& ctx)
{
    const ParamDoc param(ctx.param);
    const std::int64_t source = param.Int("l_id");
    Statement& st = ctx.store.Prepare(
        "SELECT l_id, vc_name_mb FROM templates WHERE l_id <> ? AND l_id <> 0 ORDER BY l_id");
    st.Bind(1, source);
    RowsetWriter out;
    out.Field("L_ID", Type::Int).Field("VC_NAME_MB", Type::String);
    while (st.Step()) {
        out.BeginRow();
        out.Int(st.Int(0));
        out.Text(st.Text(1));
        out.EndRow();
    }
    ctx.reply = out.Finish();
}

void CopyMethods::Alerts(MethodContext& ctx)
{
    const ParamDoc param(ctx.param);
    const std::vector<std::int64_t> targets = param.IntList("l_id");
    const std::vector<std::string> codes = param.CodeList("vc_code");
    RowsetWriter out;
    out.Field("vc_name_mb", Type::String).Field("vc_code", Type::String).Field("vc_name_hs", Type::String);
    for (const std::int64_t target : targets) {
        const std::string name = RequireTarget(ctx.store, target);
        for (const std::string& code : codes) {
            Statement& st = ctx.store.Prepare(
                "SELECT a.vc_name_hs FROM items i JOIN attributes a ON a.vc_code = i.vc_code "
                "WHERE i.l_id = ? AND i.vc_code = ?");
            st.Bind(1, target).Bind(2, code);
            while (st.Step()) {
                out.BeginRow();
                out.Text(name);
                out.Text(code);
                out.Text(st.Text(0));
                out.EndRow();
            }
        }
    }
    ctx.reply = out.Finish();
}

void CopyMethods::CopyTo(MethodContext& ctx)
{
    Store& store = ctx.store;
    lookups::RequireItemRight(store, ctx.user);
    const ParamDoc param(ctx.param);
    const std::int64_t source = param.Int("l_id_old");
    const std::optional<std::string> sourceName = lookups::TemplateName(store, source);
    if (!sourceName)
        throw Refusal("源方案模板[" + std::to_string(source) + "]不存在");
    StageItems(store, param.root());
    CheckStaged(store, source, *sourceName);
    // A code listed twice for one target is copied once.
    store.Prepare("DELETE FROM copy_items WHERE l_ord NOT IN "
                  "(SELECT min(l_ord) FROM copy_items GROUP BY l_id, vc_code)").Exec();

    // Codes the target already holds take the source's values.
    store.Prepare(
        "UPDATE items AS t SET l_jtbz = s.l_jtbz, en_zzsl = s.en_zzsl, vc_jmsxzdm = s.vc_jmsxzdm "
        "FROM copy_items c, items s "
        "WHERE t.l_id = c.l_id AND t.vc_code = c.vc_code AND s.l_id = ? AND s.vc_code = c.vc_code")
        .Bind(1, source)
        .Exec();

    // New codes are appended to each target in document order.
    std::vector<std::int64_t> targets;
    Statement& list = store.Prepare("SELECT l_id FROM copy_items GROUP BY l_id ORDER BY min(l_ord)");
    while (list.Step())
        targets.push_back(list.Int(0));
    for (const std::int64_t target : targets) {
        const std::int64_t fresh = store.Prepare(
            "SELECT count(*) FROM copy_items c WHERE c.l_id = ? AND NOT EXISTS "
            "(SELECT 1 FROM items t WHERE t.l_id = ? AND t.vc_code = c.vc_code)")
            .Bind(1, target).Bind(2, target).ScalarInt();
        if (fresh == 0)
            continue;
        const std::int64_t first = lookups::ReserveItemNumbers(store, target, fresh);
        store.Prepare(
            "INSERT INTO items (l_id, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm) "
            "SELECT c.l_id, CAST(? AS INTEGER) - 1 + row_number() OVER (ORDER BY c.l_ord), "
            "s.vc_code, s.l_jtbz, s.en_zzsl, s.vc_jmsxzdm "
            "FROM copy_items c JOIN items s ON s.l_id = ? AND s.vc_code = c.vc_code "
            "WHERE c.l_id = ? AND NOT EXISTS "
            "(SELECT 1 FROM items t WHERE t.l_id = ? AND t.vc_code = c.vc_code)")
            .Bind(1, first).Bind(2, source).Bind(3, target).Bind(4, target)
            .Exec();
    }
}

}  // namespace vat
