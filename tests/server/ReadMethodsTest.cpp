/*
 * Checks what the server's queries answer, once per store. Each test starts from a freshly seeded
 * store, so the expected ids, counts and names are those of the demo data. Query serves calls that
 * must succeed and gives parsed rows, while Call is used where the return code, the error text or
 * the raw reply matters. The rate test is the one that writes: it adds its own items before
 * reading them back.
 */
#include "ServerFixture.h"

#include <regex>

using namespace vat::test;

// Test names take the form Stores/ReadMethods.HostServices/sqlite, which is what a gtest filter
// has to match.
VAT_STORE_SUITE(ReadMethods);

TEST_P(ReadMethods, TemplateListStartsWithThePublicTemplate)
{
    const auto rows = Query("Zzsjsfapz_List");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].at("l_id"), "0");
    EXPECT_EQ(rows[0].at("vc_name_mb"), "公共模板");
    // Compared as numbers, because as text "10" would come before "9".
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(std::stoi(rows[i - 1].at("l_id")), std::stoi(rows[i].at("l_id")));
    EXPECT_EQ(rows[1].at("l_type"), "1");
}

TEST_P(ReadMethods, HostServices)
{
    EXPECT_EQ(Query("HostRightsWord").at(0).at("l_rights"), "255");
    // The same call gives 255 to admin and 0 to lisi, so the answer depends on the user the
    // transport was opened for.
    auto lisi = OpenAs("lisi");
    ASSERT_TRUE(lisi);
    EXPECT_EQ(Rows(CallAs(*lisi, "HostRightsWord").reply).at(0).at("l_rights"), "0");

    const auto flags = Query("HostDictionary", R"(<Param dict="10366"/>)");
    // Each code equals its row position, "0" to "11", so this checks the order along with the
    // content.
    ASSERT_EQ(flags.size(), 12u);
    for (std::size_t i = 0; i < flags.size(); ++i)
        EXPECT_EQ(flags[i].at("vc_code"), std::to_string(i));
    EXPECT_EQ(flags[0].at("vc_name"), "不计提");
    EXPECT_FALSE(Query("HostDictionary", R"(<Param dict="市场类别"/>)").empty());
    EXPECT_FALSE(Query("HostDictionary", R"(<Param dict="用户列表"/>)").empty());
    // An unknown dictionary is not an error: the call succeeds without rows but still describes
    // its fields. Rows reads only row elements, so the field description is looked for in the raw
    // reply.
    const Result unknown = Call("HostDictionary", R"(<Param dict="no such"/>)");
    EXPECT_TRUE(unknown.ok());
    EXPECT_TRUE(Rows(unknown.reply).empty());
    EXPECT_NE(unknown.reply.find("<field name=\"vc_code\""), std::string::npos) << "fields without rows";

    EXPECT_EQ(Call("HostSysInfo").reply, R"(<SysInfo AddedValue="317"/>)");
    const std::string now = Query("HostDatabaseDate").at(0).at("d_now");
    // regex_match needs the whole text to fit, so fractions of a second or a time zone suffix
    // would fail.
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))) << now;
}

TEST_P(ReadMethods, ItemListByNumberWithCategoryFilters)
{
    const auto all = Query("getZzsjsfapz", R"(<Param l_id="1" sclb="0" zqlb=""/>)");
    ASSERT_GT(all.size(), 50u);
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(std::stoi(all[i - 1].at("L_SX")), std::stoi(all[i].at("L_SX")));
    EXPECT_EQ(all[0].at("JTBZNAME"), "不计提");

    // Codes are category, market, sub-kind, income kind: "01" stock, market "2" Shenzhen.
    const auto shenzhenStocks = Query("getZzsjsfapz", R"(<Param l_id="1" sclb="2" zqlb="1"/>)");
    ASSERT_FALSE(shenzhenStocks.empty());
    // Category "01" followed by market "2" gives the prefix "012". The size check after the loop
    // shows that the filters really left something out.
    for (const Row& r : shenzhenStocks)
        EXPECT_EQ(r.at("VC_CODE").substr(0, 3), "012") << r.at("VC_CODE");
    EXPECT_LT(shenzhenStocks.size(), all.size());

    // A template that does not exist is refused with an error, which keeps it apart from a filter
    // that merely matches nothing.
    const Result missing = Call("getZzsjsfapz", R"(<Param l_id="99" sclb="" zqlb=""/>)");
    EXPECT_LT(missing.rc, 0);
    EXPECT_EQ(missing.error, "方案模板[99]不存在");
}

TEST_P(ReadMethods, RatesComeBackAsPlainDecimals)
{
    // Leading zeros and zeros at the end of the fraction go, so "06.50" reads "6.5", but zeros of
    // the whole part stay: "100.0000" reads "100", not "1".
    const struct {
        const char* sent;
        const char* read;
    } cases[] = {{"06.50", "6.5"}, {"100.0000", "100"}, {"0.0001", "0.0001"}, {"12.3450", "12.345"}};
    const char* codes[] = {"011011", "011012", "011013", "012021"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Result r = Call("AddZzsjsfapz", std::string("<Param l_id=\"3\" vc_code=\"") + codes[i] +
                                                  "\" l_jtbz=\"1\" en_zzsl=\"" + cases[i].sent + "\" vc_jmsxzdm=\"\"/>");
        ASSERT_TRUE(r.ok()) << r.error;
    }
    const auto rows = Query("getZzsjsfapz", R"(<Param l_id="3" sclb="" zqlb=""/>)");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Without this flag a code missing from the list would skip both checks below and pass
        // unnoticed.
        bool found = false;
        for (const Row& r : rows)
            if (r.at("VC_CODE") == codes[i]) {
                EXPECT_EQ(r.at("EN_ZZSL"), cases[i].read) << cases[i].sent;
                // count is used because at() would throw on the absent attribute.
                EXPECT_EQ(r.count("VC_JMSXZDM"), 0u) << "no relief code is a null";
                found = true;
            }
        EXPECT_TRUE(found) << codes[i];
    }
}

TEST_P(ReadMethods, OneItemAndTheCodesATemplateLacks)
{
    const auto item = Query("Zzsjsfapz_item", R"(<Param l_id="1" l_sx="1"/>)");
    ASSERT_EQ(item.size(), 1u);
    EXPECT_EQ(item[0].at("SXDMMC"), item[0].at("VC_CODE") + " " + item[0].at("VC_NAME_HS"));
    EXPECT_EQ(item[0].at("EN_ZZSL"), "0");
    // An unknown item number in a known template gives an empty list; an unknown template is an
    // error.
    EXPECT_TRUE(Query("Zzsjsfapz_item", R"(<Param l_id="1" l_sx="9999"/>)").empty());
    EXPECT_LT(Call("Zzsjsfapz_item", R"(<Param l_id="77" l_sx="1"/>)").rc, 0);

    const auto free = Query("ZzsjsfapzVc_code_item", R"(<Param l_id="3"/>)");
    const auto held = Query("getZzsjsfapz", R"(<Param l_id="3" sclb="" zqlb=""/>)");
    // The two sizes add up to the whole attributes table, and the nested loops below find no code
    // on both sides, so the lists split the table between them.
    EXPECT_EQ(free.size() + held.size(), static_cast<std::size_t>(Scalar("SELECT count(*) FROM attributes")));
    for (std::size_t i = 1; i < free.size(); ++i)
        EXPECT_LT(free[i - 1].at("VC_CODE"), free[i].at("VC_CODE"));
    for (const Row& h : held)
        for (const Row& f : free)
            ASSERT_NE(h.at("VC_CODE"), f.at("VC_CODE"));
    EXPECT_LT(Call("ZzsjsfapzVc_code_item", R"(<Param l_id="77"/>)").rc, 0);

    const auto relief = Query("GetJmsxzdm_Zzsjsfapz");
    ASSERT_GT(relief.size(), 5u);
    EXPECT_EQ(relief[0].at("VC_JMSXZDM"), "0001011608");
}

TEST_P(ReadMethods, AccountSetsOfTheUser)
{
    // Template 1 holds sets 2, 3, 4, 7, 8; sets 9 and 12 are free; admin sees all twelve.
    const auto rows = Query("ZzsjsfapzAccount_UserZTItem", R"(<Param AccountID="1" iFlag="2"/>)");
    std::vector<std::string> ids, flagged;
    for (const Row& r : rows) {
        ids.push_back(r.at("l_id"));
        if (r.at("l_flag") == "1")
            flagged.push_back(r.at("l_id"));
    }
    // Comparing vectors checks the order too: 9 comes before 12, where text order would put "12"
    // first.
    EXPECT_EQ(ids, (std::vector<std::string>{"2", "3", "4", "7", "8", "9", "12"}));
    EXPECT_EQ(flagged, (std::vector<std::string>{"2", "3", "4", "7", "8"}));

    auto zhangsan = OpenAs("zhangsan");  // sees sets 1 to 8
    ASSERT_TRUE(zhangsan);
    // The free sets 9 and 12 lie outside what zhangsan sees, so nothing is left to offer him for a
    // template that holds none of the others.
    const auto his = Rows(CallAs(*zhangsan, "ZzsjsfapzAccount_UserZTItem", R"(<Param AccountID="25" iFlag="1"/>)").reply);
    EXPECT_TRUE(his.empty()) << "sets 1 to 8 all belong to templates";
}

TEST_P(ReadMethods, UnknownMethodIsRefused)
{
    const Result r = Call("DropEverything", "");
    EXPECT_LT(r.rc, 0);
    EXPECT_EQ(r.error, "未知的业务方法[DropEverything]");
}
