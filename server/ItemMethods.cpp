/*
 * Reads and changes the rows of the items table, each keyed by its template (l_id) and a number
 * within it (l_sx). The reading methods require the template where one is named, then copy query
 * rows into a rowset. The changing methods check the user's right first in their transactional
 * form, then the template and the values, and only then write. New numbers come from the
 * item_counters row of the template, which also makes concurrent adders wait for one another.
 * Refusals are thrown, so the commit that would follow is not reached.
 */
#include "server/ItemMethods.h"

#include "server/ItemRules.h"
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

// A category filter: empty or "0" means every category.
std::string_view CategoryFilter(std::string_view value)
{
    // Trimming comes first, so " 0 " also means no filter. The result is a view, so the text
    // behind it must live until it has been bound.
    const std::string_view v = text::Trim(value);
    return v == "0" ? std::string_view() : v;
}

// Keeps a missing value null in the reply instead of turning it into empty text.
void NullableText(RowsetWriter& out, const Statement& st, int column)
{
    if (st.IsNull(column))
        out.Null();
    else
        out.Text(st.Text(column));
}

}  // namespace

void ItemMethods::List(MethodContext& ctx)
{
    const ParamDoc param(ctx.param);
    const std::int64_t id = param.Int("l_id");
    const std::string_view market = CategoryFilter(param.TextOr("sclb", ""));
    const std::string_view kind = CategoryFilter(param.TextOr("zqlb", ""));
    lookups::RequireTemplate(ctx.store, id);

    // The join to attributes supplies the name and both filter columns. The dictionary is a left
    // join, so an item whose flag has no entry there is still listed, with a null JTBZNAME. The
    // flag is cast to text because dictionary codes are text.
    Statement& st = ctx.store.Prepare(
        "SELECT i.l_sx, i.vc_code, a.vc_name_hs, i.l_jtbz, d.vc_name, i.en_zzsl, i.vc_jmsxzdm "
        "FROM items i JOIN attributes a ON a.vc_code = i.vc_code "
        "LEFT JOIN dictionaries d ON d.vc_dict = '10366' AND d.vc_code = CAST(i.l_jtbz AS TEXT) "
        "WHERE i.l_id = ? AND (? = '' OR a.vc_sclb = ?) AND (? = '' OR a.vc_zqlb = ?) "
        "ORDER BY i.l_sx");
    // Each filter is bound twice: once for the test that it is empty, which lets all rows through,
    // and once for the comparison itself.
    st.Bind(1, id).Bind(2, market).Bind(3, market).Bind(4, kind).Bind(5, kind);
    RowsetWriter out;
    out.Field("L_SX", Type::Int)
        .Field("VC_CODE", Type::String)
        .Field("VC_NAME_HS", Type::String)
        .Field("L_JTBZ", Type::Int)
        .Field("JTBZNAME", Type::String)
        .Field("EN_ZZSL", Type::Decimal, 4)
        .Field("VC_JMSXZDM", Type::String);
    while (st.Step()) {
        out.BeginRow();
        out.Int(st.Int(0));
        out.Text(st.Text(1));
        out.Text(st.Text(2));
        out.Int(st.Int(3));
        NullableText(out, st, 4);
        out.Text(text::TrimDecimal(st.Text(5)));
        NullableText(out, st, 6);
        out.EndRow();
    }
    ctx.reply = out.Finish();
}

void ItemMethods::Item(MethodContext& ctx)
{
    const ParamDoc param(ctx.param);
    const std::int64_t id = param.Int("l_id");
    const std::int64_t sx = param.Int("l_sx");
    lookups::RequireTemplate(ctx.store, id);
    // An unknown l_sx gives a rowset without rows, while an unknown template has already been
    // refused above.
    Statement& st = ctx.store.Prepare(
        "SELECT i.vc_code, a.vc_name_hs, i.l_jtbz, i.en_zzsl, i.vc_jmsxzdm "
        "FROM items i JOIN attributes a ON a.vc_code = i.vc_code WHERE i.l_id = ? AND i.l_sx = ?");
    st.Bind(1, id).Bind(2, sx);
    RowsetWriter out;
    out.Field("SXDMMC", Type::String)
        .Field("VC_CODE", Type::String)
        .Field("VC_NAME_HS", Type::String)
        .Field("L_JTBZ", Type::Int)
        .Field("EN_ZZSL", Type::Decimal, 4)
        .Field("VC_JMSXZDM", Type::String);
    while (st.Step()) {
        out.BeginRow();
        // SXDMMC is a display label, the code and the name joined by a space; the two parts also
        // go out separately.
        out.Text(std::string(st.Text(0)) + " " + std::string(st.Text(1)));
        out.Text(st.Text(0));
        out.Text(st.Text(1));
        out.Int(st.Int(2));
        out.Text(text::TrimDecimal(st.Text(3)));
        NullableText(out, st, 4);
        out.EndRow();
    }
    ctx.reply = out.Finish();
}

void ItemMethods::FreeCodes(MethodContext& ctx)
{
    const ParamDoc param(ctx.param);
    const std::int64_t id = param.Int("l_id");
    lookups::RequireTemplate(ctx.store, id);
    // Lists the attributes the template does not hold yet, so these are the codes that Add would
    // not refuse as already present.
    Statement& st = ctx.store.Prepare(
        "SELECT a.vc_code, a.vc_name_hs FROM attributes a WHERE NOT EXISTS "
        "(SELECT 1 FROM items i WHERE i.l_id = ? AND i.vc_code = a.vc_code) ORDER BY a.vc_code");
    st.Bind(1, id);
    RowsetWriter out;
    out.Field("SXDMMC", Type::String).Field("VC_CODE", Type::String).Field("VC_NAME_HS", Type::String);
    // Declared outside the loop so that its buffer is reused from row to row.
    std::string label;
    while (st.Step()) {
        label.assign(st.Text(0));
        label += ' ';
        label += st.Text(1);
        out.BeginRow();
        out.Text(label);
        out.Text(st.Text(0));
        out.Text(st.Text(1));
        out.EndRow();
    }
    ctx.reply = out.Finish();
}

void ItemMethods::ReliefCodes(MethodContext& ctx)
{
    Statement& st = ctx.store.Prepare("SELECT vc_jmsxzdm FROM relief_codes ORDER BY vc_jmsxzdm");
    RowsetWriter out;
    out.Field("VC_JMSXZDM", Type::String);
    while (st.Step()) {
        out.BeginRow();
        out.Text(st.Text(0));
        out.EndRow();
    }
    ctx.reply = out.Finish();
}

// Adding one item is the call desktops make most over a network, so on PostgreSQL it is one
// statement (one round trip, atomic by itself): the checks, the counter and the insert.
const char* const kAddOnPostgres = R"SQL(
WITH chk AS (
  SELECT (SELECT l_rights FROM users WHERE vc_code = $1::text) AS rights,
         (SELECT vc_name_mb FROM templates WHERE l_id = $2::integer) AS tname,
         EXISTS (SELECT 1 FROM attributes WHERE vc_code = $3::text) AS known,
         EXISTS (SELECT 1 FROM items WHERE l_id = $2::integer AND vc_code = $3::text) AS held,
         ($6::text IS NULL OR EXISTS (SELECT 1 FROM relief_codes WHERE vc_jmsxzdm = $6::text)) AS relief_ok),
c AS (
  UPDATE item_counters SET l_last_sx = l_last_sx + 1
  WHERE l_id = $2::integer AND $2::integer <> 0
    AND (SELECT coalesce(rights, 0) & 1 = 1 AND tname IS NOT NULL AND known AND NOT held AND relief_ok FROM chk)
  RETURNING l_last_sx),
ins AS (
  INSERT INTO items (l_id, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm)
  SELECT $2::integer, l_last_sx, $3::text, $4::integer, $5::numeric, $6::text FROM c RETURNING l_sx)
SELECT coalesce(rights, 0), tname, CASE WHEN known THEN 1 ELSE 0 END, CASE WHEN held THEN 1 ELSE 0 END,
       CASE WHEN relief_ok THEN 1 ELSE 0 END, (SELECT count(*) FROM ins)
FROM chk)SQL";

// On PostgreSQL the single statement is tried first, and false from it means that nothing was
// added and nothing refused. The transactional path then does the work, as it does on SQLite from
// the start.
void ItemMethods::Add(MethodContext& ctx)
{
    if (ctx.store.dialect() == Dialect::Postgres && AddInOneStatement(ctx))
        return;
    Transaction tx(ctx.store, true);
    AddInTransaction(ctx);
    tx.Commit();
}

// Runs the checks, the counter step and the insert as one statement and reads the outcome from the
// single row it returns. The counter moves only if the checks in chk pass, and the insert takes
// its number from the moved counter, so a refused add uses up no number. Returns true when the
// item was added, throws a Refusal for a failed check, and returns false when the caller must use
// the transactional path.
bool ItemMethods::AddInOneStatement(MethodContext& ctx)
{
    Store& store = ctx.store;
    const ParamDoc param(ctx.param);
    const std::int64_t id = param.Int("l_id");
    const std::string_view code = param.Text("vc_code");
    // Only the form is checked here, without a query; whether the relief code exists is answered
    // by relief_ok in the statement.
    const ItemValues v = ItemValues::CheckForm(param.TextOr("l_jtbz", ""), param.TextOr("en_zzsl", ""),
                                               param.TextOr("vc_jmsxzdm", ""));
    Statement& st = store.Prepare(kAddOnPostgres);
    st.Bind(1, ctx.user).Bind(2, id).Bind(3, code).Bind(4, v.flag).Bind(5, v.rate).BindOptional(6, v.relief);
    // The checks see the data as it was when the statement began. An adder that waited for the
    // counter row can therefore still believe the code is free, and the unique key then stops its
    // insert.
    try {
        if (!st.Step())
            return false;
    } catch (const StoreError& e) {
        // Another client added the same code between our check and our insert.
        if (e.kind() != StoreError::Kind::UniqueViolation)
            throw;
        // The failed statement returned no row, so the template name for the message has to be
        // read separately.
        const std::string name = lookups::RequireTemplate(store, id);
        throw Refusal("属性代码[" + text::Quote(code) + "]已存在于方案模板[" + name + "]");
    }
    // The columns are taken into locals before the loop below steps past the row.
    const bool rights = (st.Int(0) & 1) != 0;
    const bool exists = !st.IsNull(1);
    const std::string name(st.Text(1));
    const bool known = st.Int(2) != 0, held = st.Int(3) != 0, reliefOk = st.Int(4) != 0;
    // Counts the rows that ins returned: 1 after an insert, 0 when a check failed or no counter
    // row was updated.
    const bool added = st.Int(5) == 1;
    while (st.Step()) {
    }
    if (added)
        return true;
    // The statement reports all its checks at once, and these tests pick the first failure in the
    // order that AddInTransaction follows: right, template, public template, attribute, duplicate,
    // relief code. Keep the two orders and their texts alike, so that both databases give the same
    // refusal.
    if (!rights)
        throw Refusal("用户[" + text::Quote(ctx.user) + "]没有修改计税方案明细的权限");
    if (!exists)
        throw Refusal("方案模板[" + std::to_string(id) + "]不存在");
    if (id == lookups::kPublicTemplateId)
        throw Refusal("不能修改公共模板[" + name + "]");
    if (!known)
        throw Refusal("属性代码[" + text::Quote(code) + "]不存在");
    if (held)
        throw Refusal("属性代码[" + text::Quote(code) + "]已存在于方案模板[" + name + "]");
    if (!reliefOk)
        throw Refusal("减免性质代码[" + text::Quote(v.relief) + "]不存在");
    return false;  // every check passed but the template has no counter row yet
}

// Does the add step by step and needs the write transaction that Add opens. It also serves
// PostgreSQL templates without a counter row, since ReserveItemNumbers creates one from the
// highest number in use.
void ItemMethods::AddInTransaction(MethodContext& ctx)
{
    Store& store = ctx.store;
    lookups::RequireItemRight(store, ctx.user);
    const ParamDoc param(ctx.param);
    const std::int64_t id = param.Int("l_id");
    const std::string_view code = param.Text("vc_code");
    const std::string name = lookups::RequireChangeableTemplate(store, id);
    if (!lookups::AttributeName(store, code))
        throw Refusal("属性代码[" + text::Quote(code) + "]不存在");
    // Built once because two places can find the duplicate: the count below and the insert at the
    // end.
    const std::string exists = "属性代码[" + text::Quote(code) + "]已存在于方案模板[" + name + "]";
    if (store.Prepare("SELECT count(*) FROM items WHERE l_id = ? AND vc_code = ?").Bind(1, id).Bind(2, code).ScalarInt() > 0)
        throw Refusal(exists);
    const ItemValues v = ItemValues::Check(store, param.TextOr("l_jtbz", ""), param.TextOr("en_zzsl", ""),
                                           param.TextOr("vc_jmsxzdm", ""));
    // Taken after the checks, so the counter row is held for as short a time as possible. With the
    // counter at 7 this returns 8.
    const std::int64_t sx = lookups::ReserveItemNumbers(store, id, 1);
    // A duplicate makes the insert touch no row instead of raising a store error, so it can be
    // refused with the same text as the earlier check.
    Statement& insert = store.Prepare(
        "INSERT INTO items (l_id, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm) VALUES (?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (l_id, vc_code) DO NOTHING");
    insert.Bind(1, id).Bind(2, sx).Bind(3, code).Bind(4, v.flag).Bind(5, v.rate).BindOptional(6, v.relief);
    if (insert.Exec() == 0)  // another client added the code meanwhile
        throw Refusal(exists);
}

// Replaces the flag, rate and relief code together; the attribute code and the number of an item
// stay as they are. A rate left out of the parameters is refused as not a number, not kept at its
// old value.
void ItemMethods::Update(MethodContext& ctx)
{
    Store& store = ctx.store;
    lookups::RequireItemRight(store, ctx.user);
    const ParamDoc param(ctx.param);
    const std::int64_t id = param.Int("l_id");
    const std::int64_t sx = param.Int("l_sx");
    const std::string name = lookups::RequireChangeableTemplate(store, id);
    const ItemValues v = ItemValues::Check(store, param.TextOr("l_jtbz", ""), param.TextOr("en_zzsl", ""),
                                           param.TextOr("vc_jmsxzdm", ""));
    Statement& st = store.Prepare(
        "UPDATE items SET l_jtbz = ?, en_zzsl = ?, vc_jmsxzdm = ? WHERE l_id = ? AND l_sx = ?");
    st.Bind(1, v.flag).Bind(2, v.rate).BindOptional(3, v.relief).Bind(4, id).Bind(5, sx);
    // No row changed means that the template has no item with this number, perhaps because another
    // user deleted it.
    if (st.Exec() == 0)
        throw Refusal("方案模板[" + name + "]中没有序号为[" + std::to_string(sx) + "]的明细");
}

// Gives one set of values to several items, found by attribute code and not by number. The values
// are checked once, before the loop.
void ItemMethods::UpdateBatch(MethodContext& ctx)
{
    Store& store = ctx.store;
    lookups::RequireItemRight(store, ctx.user);
    const ParamDoc param(ctx.param);
    const std::int64_t id = param.Int("l_id");
    const std::vector<std::string> codes = param.CodeList("vc_code");
    const std::string name = lookups::RequireChangeableTemplate(store, id);
    const ItemValues v = ItemValues::Check(store, param.TextOr("l_jtbz", ""), param.TextOr("en_zzsl", ""),
                                           param.TextOr("vc_jmsxzdm", ""));
    for (const std::string& code : codes) {
        Statement& st = store.Prepare(
            "UPDATE items SET l_jtbz = ?, en_zzsl = ?, vc_jmsxzdm = ? WHERE l_id = ? AND vc_code = ?");
        st.Bind(1, v.flag).Bind(2, v.rate).BindOptional(3, v.relief).Bind(4, id).Bind(5, code);
        // One missing code refuses the whole batch: the exception skips the commit in
        // InProcessTransport::Call, so the updates already made for earlier codes are dropped too.
        if (st.Exec() == 0)
            throw Refusal("属性代码[" + text::Quote(code) + "]不在方案模板[" + name + "]中");
    }
}

// Numbers that match no item are passed over without a refusal, unlike in Update, so deleting an
// item that is already gone succeeds.
void ItemMethods::Delete(MethodContext& ctx)
{
    Store& store = ctx.store;
    lookups::RequireItemRight(store, ctx.user);
    const ParamDoc param(ctx.param);
    const std::int64_t id = param.Int("l_id");
    const std::vector<std::int64_t> numbers = param.IntList("items");
    lookups::RequireChangeableTemplate(store, id);
    for (const std::int64_t sx : numbers)
        store.Prepare("DELETE FROM items WHERE l_id = ? AND l_sx = ?").Bind(1, id).Bind(2, sx).Exec();
    // Must follow the deletes, as it sets the counter to the highest number left. With items 1 to
    // 5, deleting 4 and 5 sets it to 3 and the next item gets 4; deleting only 2 leaves it at 5,
    // and the gap stays.
    lookups::ResetItemCounter(store, id);
}

// Adds to the public template an item for each attribute it lacks. It skips
// RequireChangeableTemplate on purpose, since that check refuses this very template. The literal 0
// in the SQL must stay equal to kPublicTemplateId.
void ItemMethods::FillPublicTemplate(MethodContext& ctx)
{
    Store& store = ctx.store;
    lookups::RequireItemRight(store, ctx.user);
    const std::int64_t missing = store.Prepare(
        "SELECT count(*) FROM attributes a WHERE NOT EXISTS "
        "(SELECT 1 FROM items i WHERE i.l_id = 0 AND i.vc_code = a.vc_code)").ScalarInt();
    // With nothing to add, the counter row is neither locked nor changed.
    if (missing == 0)
        return;
    // Reserves one block of numbers for all new rows and returns the first of them.
    const std::int64_t first = lookups::ReserveItemNumbers(store, lookups::kPublicTemplateId, missing);
    // row_number starts at 1, hence the minus 1: with the counter at 40 and 3 codes missing, first
    // is 41 and the rows get 41, 42 and 43 in code order. The NOT EXISTS condition must match the
    // one counted above, or the rows would not fit the reserved block. Flag 0 with rate 0 and no
    // relief code is a combination that ItemValues accepts.
    store.Prepare(
        "INSERT INTO items (l_id, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm) "
        "SELECT 0, CAST(? AS INTEGER) - 1 + row_number() OVER (ORDER BY a.vc_code), a.vc_code, 0, 0, NULL "
        "FROM attributes a WHERE NOT EXISTS "
        "(SELECT 1 FROM items i WHERE i.l_id = 0 AND i.vc_code = a.vc_code)")
        .Bind(1, first)
        .Exec();
}

}  // namespace vat
