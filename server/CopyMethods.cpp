/*
 * Answers three requests on copying items between templates, each reading its parameters from the
 * context and working on the context's store. Targets and Alerts only query, and place a finished
 * rowset in ctx.reply. CopyTo writes: StageItems checks the request and fills copy_items, then
 * CopyInto merges the staged codes into one target at a time. A request that breaks a rule ends in
 * a Refusal carrying the message.
 */
#include "server/CopyMethods.h"

#include "server/BatchInsert.h"
#include "server/Lookups.h"
#include "server/MethodContext.h"
#include "server/ParamDoc.h"
#include "server/Refusal.h"
#include "server/RowsetWriter.h"
#include "server/Store.h"
#include "server/TextRules.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vat {

using Type = RowsetWriter::Type;

namespace {

// Existence comes first because the second message needs the name. Alerts uses the returned name
// for its rows; StageItems calls this for the check alone.
std::string RequireTarget(Store& store, std::int64_t id)
{
    std::optional<std::string> name = lookups::TemplateName(store, id);
    if (!name)
        throw Refusal("目标方案模板[" + std::to_string(id) + "]不存在");
    if (id == lookups::kPublicTemplateId)
        throw Refusal("不能复制到公共模板[" + *name + "]");
    return *name;
}

// Together with std::equal_to<>, the is_transparent mark lets find() take a string_view without
// building a temporary string. This works because a string and a view of the same characters hash
// alike here.
struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using CodeSet = std::unordered_set<std::string, CodeHash, std::equal_to<>>;

CodeSet SourceCodes(Store& store, std::int64_t source)
{
    CodeSet codes;
    Statement& st = store.Prepare("SELECT vc_code FROM items WHERE l_id = ?");
    st.Bind(1, source);
    while (st.Step())
        codes.emplace(st.Text(0));
    return codes;
}

// Checks every item of the document and stages it in the connection's scratch table, in
// document order; a code listed twice for one target is staged once. Returns the targets in
// order of first appearance.
std::vector<std::int64_t> StageItems(Store& store, pugi::xml_node root, std::int64_t source,
                                     const std::string& sourceName)
{
    struct Target {
        std::int64_t id;
        std::unordered_set<std::string_view> codes;  // views into the parameter document
    };
    const CodeSet sourceCodes = SourceCodes(store, source);
    std::vector<Target> targets;
    // CopyInto selects staged rows by target id alone, so rows left from an earlier copy on this
    // connection would be copied again.
    store.Prepare("DELETE FROM copy_items").Exec();
    BatchInsert batch(store, "INSERT INTO copy_items (l_ord, l_pos, l_id, vc_code)", 4);
    std::int64_t order = 0;
    for (pugi::xml_node item = root.child("Item"); item; item = item.next_sibling("Item")) {
        const std::int64_t id = ParamDoc::ParseInt("l_id", ParamDoc::Attribute(item, "l_id"));
        const std::string_view code = ParamDoc::Attribute(item, "vc_code");
        auto target = std::find_if(targets.begin(), targets.end(), [id](const Target& t) { return t.id == id; });
        if (target == targets.end()) {
            // Runs once per target, at its first appearance, so later items for the same id cost
            // no further lookup.
            RequireTarget(store, id);
            targets.push_back({id, {}});
            // push_back may move the elements, which makes the old iterator invalid, so it is
            // taken again.
            target = targets.end() - 1;
        }
        if (sourceCodes.find(code) == sourceCodes.end())
            throw Refusal("源方案模板[" + sourceName + "]中没有属性代码[" + text::Quote(code) + "]");
        // Counts repeated codes too, while l_pos counts distinct codes per target. Items A, B, A,
        // C for one target are staged with l_ord 1, 2, 4 and l_pos 1, 2, 3.
        ++order;
        if (target->codes.insert(code).second) {
            batch.Int(order).Int(static_cast<std::int64_t>(target->codes.size())).Int(id).Text(code);
            batch.EndRow();
        }
    }
    // Zero means that the document had no Item element; repeated codes cannot cause it, as the
    // first of them is counted and staged.
    if (order == 0)
        throw Refusal("复制参数中没有要复制的明细[Item]");
    // Sends the last partial batch, which CopyInto would otherwise not find in the table.
    batch.Flush();
    std::vector<std::int64_t> ids;
    for (const Target& t : targets)
        ids.push_back(t.id);
    return ids;
}

// Copies the staged codes of one target: codes it holds take the source's values, new ones
// are appended in document order. Into a target without items every code is new and its
// number is known from staging, which spares the numbering pass.
void CopyInto(Store& store, std::int64_t source, std::int64_t target)
{
    const bool holdsItems =
        store.Prepare("SELECT count(*) FROM items WHERE l_id = ?").Bind(1, target).ScalarInt() > 0;
    std::int64_t fresh = 0;
    if (holdsItems) {
        // Only the three value columns change; l_sx is left alone, so items already in the target
        // keep their numbers.
        store.Prepare(
            "UPDATE items AS t SET l_jtbz = s.l_jtbz, en_zzsl = s.en_zzsl, vc_jmsxzdm = s.vc_jmsxzdm "
            "FROM copy_items c, items s "
            "WHERE t.l_id = ? AND c.l_id = ? AND c.vc_code = t.vc_code AND s.l_id = ? AND s.vc_code = t.vc_code")
            .Bind(1, target).Bind(2, target).Bind(3, source)
            .Exec();
        // Uses the same condition as the INSERT below, so the range reserved is as long as the
        // number of rows added.
        fresh = store.Prepare(
            "SELECT count(*) FROM copy_items c WHERE c.l_id = ? AND NOT EXISTS "
            "(SELECT 1 FROM items t WHERE t.l_id = ? AND t.vc_code = c.vc_code)")
            .Bind(1, target).Bind(2, target).ScalarInt();
    } else {
        fresh = store.Prepare("SELECT count(*) FROM copy_items WHERE l_id = ?").Bind(1, target).ScalarInt();
    }
    // Reached when the target already holds every staged code, which is also the case when source
    // and target are the same template. No numbers are reserved then.
    if (fresh == 0)
        return;
    const std::int64_t first = lookups::ReserveItemNumbers(store, target, fresh);
    // Numbers start at `first` and run without gaps. With first = 21, new codes staged at l_ord 2,
    // 5 and 6 get 21, 22 and 23 through row_number(). For an empty target l_pos already runs 1, 2,
    // 3, so first - 1 + l_pos gives the same result without sorting.
    Statement& insert = store.Prepare(
        holdsItems ? "INSERT INTO items (l_id, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm) "
                     "SELECT c.l_id, CAST(? AS INTEGER) - 1 + row_number() OVER (ORDER BY c.l_ord), "
                     "s.vc_code, s.l_jtbz, s.en_zzsl, s.vc_jmsxzdm "
                     "FROM copy_items c JOIN items s ON s.l_id = ? AND s.vc_code = c.vc_code "
                     "WHERE c.l_id = ? AND NOT EXISTS "
                     "(SELECT 1 FROM items t WHERE t.l_id = c.l_id AND t.vc_code = c.vc_code)"
                   : "INSERT INTO items (l_id, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm) "
                     "SELECT c.l_id, CAST(? AS INTEGER) - 1 + c.l_pos, s.vc_code, s.l_jtbz, s.en_zzsl, s.vc_jmsxzdm "
                     "FROM copy_items c JOIN items s ON s.l_id = ? AND s.vc_code = c.vc_code "
                     "WHERE c.l_id = ?");
    insert.Bind(1, first).Bind(2, source).Bind(3, target).Exec();
}

}  // namespace

void CopyMethods::Targets(MethodContext& ctx)
{
    const ParamDoc param(ctx.param);
    const std::int64_t source = param.Int("l_id");
    // Leaves out the source itself as well as template 0.
    Statement& st = ctx.store.Prepare(
        "SELECT l_id, vc_name_mb FROM templates WHERE l_id <> ? AND l_id <> 0 ORDER BY l_id");
    st.Bind(1, source);
    RowsetWriter out;
    // Values in each row below must follow the order in which the fields are declared here.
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
    // Runs one query per pair of target and code, so 2 targets and 3 codes make 6 queries. Rows
    // come grouped by target, in the order of the request; a code the target lacks adds no row.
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
    // Set only after all targets have passed RequireTarget, so a refusal midway leaves no partial
    // reply.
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
    // The range expression is evaluated once, before the first pass, so the whole document is
    // checked and staged before CopyInto touches any target.
    for (const std::int64_t target : StageItems(store, param.root(), source, *sourceName))
        CopyInto(store, source, target);
}

}  // namespace vat
