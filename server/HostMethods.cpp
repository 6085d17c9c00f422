/*
 * Answers four small requests about the current user and the store: the rights word, one
 * dictionary, the feature text and the clock. Each handler reads through ctx.store and leaves its
 * whole answer in ctx.reply, as a rowset in three cases and as a single XML element for SysInfo.
 */
#include "server/HostMethods.h"

#include "server/Lookups.h"
#include "server/MethodContext.h"
#include "server/ParamDoc.h"
#include "server/RowsetWriter.h"
#include "server/Store.h"

namespace vat {

using Type = RowsetWriter::Type;

void HostMethods::RightsWord(MethodContext& ctx)
{
    RowsetWriter out;
    out.Field("l_rights", Type::Int);
    out.BeginRow();
    out.Int(lookups::UserRights(ctx.store, ctx.user));
    out.EndRow();
    ctx.reply = out.Finish();
}

void HostMethods::Dictionary(MethodContext& ctx)
{
    const ParamDoc param(ctx.param);
    // A dictionary without entries gives a rowset with its fields and no rows, not an error.
    Statement& st = ctx.store.Prepare(
        "SELECT vc_code, vc_name FROM dictionaries WHERE vc_dict = ? ORDER BY l_order, vc_code");
    st.Bind(1, param.Text("dict"));
    RowsetWriter out;
    out.Field("vc_code", Type::String).Field("vc_name", Type::String);
    while (st.Step()) {
        out.BeginRow();
        out.Text(st.Text(0));
        out.Text(st.Text(1));
        out.EndRow();
    }
    ctx.reply = out.Finish();
}

void HostMethods::SysInfo(MethodContext& ctx)
{
    Statement& st = ctx.store.Prepare("SELECT vc_value FROM settings WHERE vc_key = 'AddedValue'");
    std::string features;
    // A store without this setting still answers, with an empty AddedValue.
    if (st.Step())
        features = st.Text(0);
    while (st.Step()) {
    }
    ctx.reply = "<SysInfo AddedValue=\"";
    AppendXmlEscaped(ctx.reply, features);
    ctx.reply += "\"/>";
}

void HostMethods::DatabaseDate(MethodContext& ctx)
{
    // Both dialects must give the same shape, local time with a literal T and no zone offset,
    // because the reply does not say which store produced it.
    const char* sql = ctx.store.dialect() == Dialect::Sqlite
                          ? "SELECT strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')"
                          : "SELECT to_char(localtimestamp, 'YYYY-MM-DD\"T\"HH24:MI:SS')";
    Statement& st = ctx.store.Prepare(sql);
    RowsetWriter out;
    out.Field("d_now", Type::DateTime);
    if (st.Step()) {
        out.BeginRow();
        out.Text(st.Text(0));
        out.EndRow();
    }
    while (st.Step()) {
    }
    ctx.reply = out.Finish();
}

}  // namespace vat
