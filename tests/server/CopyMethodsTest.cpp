/*
 * Tests copying items from one template to others: which targets are offered, which existing codes
 * are reported beforehand, and what the copy writes. Requests go through the service methods,
 * while most results are read straight from the items table. The failure test compares a snapshot
 * taken before the calls with one taken after each refusal, so a partly applied copy would show.
 * Templates 1 to 3 are ordinary ones, and template 0 is the public one that may not be a target.
 */
#include "ServerFixture.h"

#include "server/Store.h"

using namespace vat::test;

VAT_STORE_SUITE(CopyMethods);

namespace {

// Each pair is target template first, then code. Values are pasted in without escaping, so they
// must hold no XML special characters. An empty list gives a Param without any Item, which the
// server is expected to refuse.
std::string CopyDoc(const std::string& source, const std::vector<std::pair<std::string, std::string>>& items)
{
    std::string doc = "<Param l_id_old=\"" + source + "\" >";
    for (const auto& [target, code] : items)
        doc += "<Item l_id=\"" + target + "\" vc_code=\"" + code + "\" />";
    return doc + "</Param>";
}

}  // namespace

TEST_P(CopyMethods, TargetsLeaveOutTheSourceAndThePublicTemplate)
{
    const auto rows = Query("Zzsjsfapz_CopyTo_MBName", R"(<Param l_id="2"/>)");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("L_ID"), "1");
    EXPECT_EQ(rows[1].at("L_ID"), "3");
    EXPECT_EQ(rows[1].at("VC_NAME_MB"), "货币型基金计税方案");
    // Asking with the public template as source removes nothing further, so templates 1, 2 and 3
    // all remain.
    EXPECT_EQ(Query("Zzsjsfapz_CopyTo_MBName", R"(<Param l_id="0"/>)").size(), 3u);
}

TEST_P(CopyMethods, AlertsInTargetThenCodeOrder)
{
    // 055012 (场外活期存款利息收入) is in every demo template, 041012 in 2 and 3 only.
    const auto rows = Query("Zzsjsfapz_CopyTo_Alerts", R"(<Param l_id="3,1,2" vc_code="'055012','041012','011011'" />)");
    std::vector<std::string> seen;
    for (const Row& r : rows)
        seen.push_back(r.at("vc_name_mb") + "/" + r.at("vc_code"));
    // Rows follow the order of the request, 3, 1, 2, and not the numeric order. Of the nine
    // template and code pairs only six exist: 011011 is missing from templates 3 and 2, and 041012
    // from template 1.
    EXPECT_EQ(seen, (std::vector<std::string>{"货币型基金计税方案/055012", "货币型基金计税方案/041012",
                                              "股票型基金计税方案/055012", "股票型基金计税方案/011011",
                                              "债券型基金计税方案/055012", "债券型基金计税方案/041012"}));
    EXPECT_FALSE(rows[0].at("vc_name_hs").empty());
    EXPECT_EQ(Call("Zzsjsfapz_CopyTo_Alerts", R"(<Param l_id="0" vc_code="'055012'" />)").error,
              "不能复制到公共模板[公共模板]");
    EXPECT_EQ(Call("Zzsjsfapz_CopyTo_Alerts", R"(<Param l_id="3,8" vc_code="'055012'" />)").error,
              "目标方案模板[8]不存在");
    // The code list needs single quotes round each code, unlike the list of template numbers, so a
    // bare 055012 is refused.
    EXPECT_LT(Call("Zzsjsfapz_CopyTo_Alerts", R"(<Param l_id="3" vc_code="055012" />)").rc, 0);
}

TEST_P(CopyMethods, ExistingCodesTakeTheSourceValuesNewOnesAreAppended)
{
    // Gives the source item values that are easy to recognise, so the checks below can tell a
    // copied row from one that kept its old flag or rate.
    ASSERT_TRUE(Call("updateZzsjsfapz", R"(<Param l_id="1" l_sx="1" l_jtbz="2" en_zzsl="4.5" vc_jmsxzdm=""/>)").ok());
    const std::int64_t highest3 = Scalar("SELECT max(l_sx) FROM items WHERE l_id = 3");
    const std::int64_t sx055012 = Scalar("SELECT l_sx FROM items WHERE l_id = 3 AND vc_code = '055012'");
    // For template 3, 011011 is new and takes highest3 + 1, 055012 exists and keeps its number,
    // and 011012 takes highest3 + 2. The last entry repeats 011011, which by then exists, so it
    // must update that row and use up no number.
    const Result r = Call("Zzsjsfapz_CopyTo", CopyDoc("1", {{"3", "011011"}, {"3", "055012"}, {"3", "011012"},
                                                           {"2", "011011"}, {"3", "011011"}}));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(Scalar("SELECT l_sx FROM items WHERE l_id = 3 AND vc_code = '011011'"), highest3 + 1);
    EXPECT_EQ(Scalar("SELECT l_sx FROM items WHERE l_id = 3 AND vc_code = '011012'"), highest3 + 2);
    EXPECT_EQ(Scalar("SELECT l_sx FROM items WHERE l_id = 3 AND vc_code = '055012'"), sx055012) << "kept its number";
    EXPECT_EQ(Scalar("SELECT l_jtbz FROM items WHERE l_id = 3 AND vc_code = '011011'"), 2);
    EXPECT_EQ(Scalar("SELECT l_jtbz FROM items WHERE l_id = 2 AND vc_code = '011011'"), 2);
    const auto copied = Query("Zzsjsfapz_item", "<Param l_id=\"3\" l_sx=\"" + std::to_string(highest3 + 1) + "\"/>");
    EXPECT_EQ(copied.at(0).at("EN_ZZSL"), "4.5");
    EXPECT_EQ(Scalar("SELECT count(*) FROM items WHERE l_id = 3 AND vc_code = '011011'"), 1);
}

TEST_P(CopyMethods, AFailureOnTheLastItemLeavesEveryTargetAsItWas)
{
    // Twenty codes of template 1 into templates 2 and 3, then one code template 1 lacks.
    std::vector<std::pair<std::string, std::string>> items;
    vat::Statement& st = m_admin->store().Prepare("SELECT vc_code FROM items WHERE l_id = 1 ORDER BY l_sx");
    std::vector<std::string> codes;
    while (st.Step())
        codes.emplace_back(st.Text(0));
    // Guards the codes[i] reads below, which are not range checked.
    ASSERT_GE(codes.size(), 20u);
    for (const char* target : {"2", "3"})
        for (int i = 0; i < 20; ++i)
            items.emplace_back(target, codes[i]);
    // Each tail puts one bad item after 40 good ones, so the refusal has to undo or prevent all
    // the earlier writes. The three cases are a code the source lacks, the public template as
    // target, and a target that does not exist.
    const std::vector<std::pair<std::string, std::string>> tails[] = {{{"3", "041012"}}, {{"0", codes[0]}},
                                                                      {{"77", codes[0]}}};
    const char* errors[] = {"源方案模板[股票型基金计税方案]中没有属性代码[041012]", "不能复制到公共模板[公共模板]",
                            "目标方案模板[77]不存在"};
    const std::string before = Snapshot();
    for (std::size_t i = 0; i < std::size(tails); ++i) {
        auto all = items;
        all.insert(all.end(), tails[i].begin(), tails[i].end());
        const Result r = Call("Zzsjsfapz_CopyTo", CopyDoc("1", all));
        EXPECT_LT(r.rc, 0);
        EXPECT_EQ(r.error, errors[i]);
        // Checked on each pass, so that a leak is pinned to the tail that caused it.
        EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_EQ(Call("Zzsjsfapz_CopyTo", CopyDoc("42", {{"3", codes[0]}})).error, "源方案模板[42]不存在");
    // A copy without items is an error, not a call that succeeds and does nothing.
    EXPECT_LT(Call("Zzsjsfapz_CopyTo", CopyDoc("1", {})).rc, 0);
    EXPECT_LT(Call("Zzsjsfapz_CopyTo", R"(<Param l_id_old="1"><Item vc_code="011011"/></Param>)").rc, 0);
    EXPECT_EQ(Snapshot(), before);
}
