/*
 * Creates, renames, copies and deletes templates, checking each answer and then the lists or
 * tables behind it. Creating takes two calls: ZzsjsfapzNewID hands out an id, and Zzsjsfapz_Add or
 * Zzsjsfapz_Copy uses it up. Refusals are grouped between two snapshots, so a trace left by any
 * one of them fails the comparison at the end. The id for such a group is fetched before the first
 * snapshot, which keeps that call out of the comparison.
 */
#include "ServerFixture.h"

using namespace vat::test;

VAT_STORE_SUITE(TemplateMethods);

namespace {

// The values go into the XML unescaped, so callers must not pass quotes, "&" or "<" in them.
std::string NewAccount(const std::string& id, const std::string& name, const std::string& sets,
                       const std::string& type = "1")
{
    return "<?xml version=\"1.0\" encoding=\"GBK\"?><NewAccount AccountID=\"" + id + "\" AccountName=\"" + name +
           "\" MbID=\"1\" sL_type=\"" + type + "\" ZTBH=\"" + sets + "\"/>";
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string NextId(const Result& r)
{
    // at() throws when the reply has no row, so a failed request ends the test here instead of
    // carrying an empty id onward.
    return Rows(r.reply).at(0).at("l_id");
}

}  // namespace

TEST_P(TemplateMethods, CreateWithReservedId)
{
    const std::string id = NextId(Call("ZzsjsfapzNewID"));
    // The demo data holds templates 0 to 3, so the first id handed out is 4.
    EXPECT_EQ(id, "4");
    Result r = Call("Zzsjsfapz_Add", NewAccount(id, "方案A", "9,12", ""));
    ASSERT_TRUE(r.ok()) << r.error;
    const auto list = Query("Zzsjsfapz_List");
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.back().at("vc_name_mb"), "方案A");
    EXPECT_EQ(list.back().at("l_type"), "1") << "empty type means 1";
    const auto sets = Query("ZzsjsfapzAccount_UserZTItem", "<Param AccountID=\"" + id + "\" iFlag=\"2\"/>");
    // The list may also offer free account sets, so only the flagged ones are counted as belonging
    // to the new template.
    int flagged = 0;
    for (const Row& s : sets)
        flagged += s.at("l_flag") == "1";
    EXPECT_EQ(flagged, 2);
    // Set 9 is taken by now as well, yet the error names the id, so the id is checked before the
    // account sets.
    EXPECT_EQ(Call("Zzsjsfapz_Add", NewAccount(id, "方案A2", "9")).error, "模板编号[4]未申请或已被使用");
}

TEST_P(TemplateMethods, IdsAreNeverReused)
{
    const std::string first = NextId(Call("ZzsjsfapzNewID"));
    ASSERT_TRUE(Call("Zzsjsfapz_Add", NewAccount(first, "临时方案", "9")).ok());
    ASSERT_TRUE(Call("DeleteZzsjsfapz", "<Param l_id=\"" + first + "\"/>").ok());
    const std::string second = NextId(Call("ZzsjsfapzNewID"));
    EXPECT_GT(std::stoi(second), std::stoi(first));
    // This request is the same as the one that succeeded above, and the delete has freed its name
    // and set, so the id is the only reason left to refuse it.
    EXPECT_LT(Call("Zzsjsfapz_Add", NewAccount(first, "临时方案", "9")).rc, 0) << "a deleted id stays used";
    EXPECT_LT(Call("Zzsjsfapz_Add", NewAccount("50", "未申请", "9")).rc, 0);
}

TEST_P(TemplateMethods, CreateRefusalsChangeNothing)
{
    // All cases share this one id. A refusal must not use it up, which the last call of the test
    // proves by succeeding with it.
    const std::string id = NextId(Call("ZzsjsfapzNewID"));
    auto zhangsan = OpenAs("zhangsan");
    ASSERT_TRUE(zhangsan);
    // The name limit counts two bytes per ideograph and one per ASCII letter: 51 x 2 = 102 and 101
    // x 1 = 101 are both too long. The name with blanks around it is compared trimmed, and in
    // "9,2" and "9,x" one bad entry refuses the whole list.
    const struct {
        std::string name;
        std::string sets;
        std::string error;
    } cases[] = {
        {"", "9", "方案模板名称不能为空"},
        {" \t ", "9", "方案模板名称不能为空"},
        {Repeat("方", 51), "9", "超过100字节（102字节）"},
        {Repeat("a", 101), "9", "超过100字节（101字节）"},
        {"  股票型基金计税方案 ", "9", "方案模板名称[股票型基金计税方案]已被方案模板[1]使用"},
        {"新方案", "99", "账套[99]不存在"},
        {"新方案", "9,2", "账套[2 成长精选混合型证券投资基金]已属于方案模板[股票型基金计税方案]"},
        {"新方案", "", "参数[ZTBH]的列表为空"},
        {"新方案", "9,x", "参数[ZTBH]的值[x]不是整数"},
    };
    const std::string before = Snapshot();
    for (const auto& c : cases) {
        const Result r = Call("Zzsjsfapz_Add", NewAccount(id, c.name, c.sets));
        EXPECT_LT(r.rc, 0) << c.name;
        // Searches for a part of the text, because the two length cases give only the end of their
        // message.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << " -> " << r.error;
    }
    // Set 12 is free, so admin could use it; zhangsan sees only sets 1 to 8 and is refused for
    // that reason alone.
    const Result hidden = CallAs(*zhangsan, "Zzsjsfapz_Add", NewAccount(id, "新方案", "12"));
    EXPECT_EQ(hidden.error, "账套[12 养老目标2035三年持有期基金]不是用户[zhangsan]可用的账套");
    EXPECT_EQ(Snapshot(), before);

    // Fifty ideographs are exactly 100 bytes.
    const Result fits = Call("Zzsjsfapz_Add", NewAccount(id, Repeat("方", 50), "9"));
    EXPECT_TRUE(fits.ok()) << fits.error;
}

TEST_P(TemplateMethods, UpdateRenamesAndReplacesAccountSets)
{
    Result r = Call("Zzsjsfapz_Update", R"(<?xml version="1.0" encoding="GBK"?><AccountInfo AccountID="3" AccountName=" 货币方案 " ZTBH="5,9"/>)");
    ASSERT_TRUE(r.ok()) << r.error;
    // The list starts with template 0 and has no gaps yet, so position 3 is template 3. Its name
    // is stored without the surrounding blanks.
    EXPECT_EQ(Query("Zzsjsfapz_List").at(3).at("vc_name_mb"), "货币方案");
    EXPECT_EQ(Scalar("SELECT count(*) FROM template_account_sets WHERE l_id = 3"), 2);
    // The new list replaces the old one: sets 5 and 9 are given up and 12 takes their place.
    r = Call("Zzsjsfapz_Update", R"(<AccountInfo AccountID="3" AccountName="货币方案" ZTBH="12"/>)");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(Scalar("SELECT l_ztbh FROM template_account_sets WHERE l_id = 3"), 12);

    const std::string before = Snapshot();
    EXPECT_EQ(Call("Zzsjsfapz_Update", R"(<AccountInfo AccountID="0" AccountName="公共" ZTBH="9"/>)").error,
              "不能修改公共模板[公共模板]");
    EXPECT_EQ(Call("Zzsjsfapz_Update", R"(<AccountInfo AccountID="42" AccountName="x" ZTBH="9"/>)").error,
              "方案模板[42]不存在");
    // Refused in turn: a name in use elsewhere, an account set held by another template, and a
    // root element NewAccount where an update expects AccountInfo. Set 9 was given up by the
    // second update, so it is not the cause in the first and last of these.
    EXPECT_LT(Call("Zzsjsfapz_Update", R"(<AccountInfo AccountID="3" AccountName="债券型基金计税方案" ZTBH="9"/>)").rc, 0);
    EXPECT_LT(Call("Zzsjsfapz_Update", R"(<AccountInfo AccountID="3" AccountName="货币方案" ZTBH="1"/>)").rc, 0);
    EXPECT_LT(Call("Zzsjsfapz_Update", R"(<NewAccount AccountID="3" AccountName="货币方案" ZTBH="9"/>)").rc, 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(TemplateMethods, CopyTakesEveryItemWithItsNumber)
{
    const std::string id = NextId(Call("ZzsjsfapzNewID"));
    Result r = Call("Zzsjsfapz_Copy", "<NewAccount AccountID=\"" + id +
                                          "\" AccountName=\"债券方案副本\" from_id=\"2\" from_id_type=\"0\" ZTBH=\"9\"/>");
    ASSERT_TRUE(r.ok()) << r.error;
    const auto source = Query("getZzsjsfapz", R"(<Param l_id="2" sclb="" zqlb=""/>)");
    const auto copy = Query("getZzsjsfapz", "<Param l_id=\"" + id + "\" sclb=\"\" zqlb=\"\"/>");
    // Row maps compare every attribute, L_SX included, so the copy must keep the source's numbers
    // and not count afresh.
    EXPECT_EQ(copy, source);
    // The copy's counter continues after the copied numbers.
    ASSERT_TRUE(Call("AddZzsjsfapz", "<Param l_id=\"" + id + "\" vc_code=\"011011\" l_jtbz=\"1\" en_zzsl=\"6\" vc_jmsxzdm=\"\"/>").ok());
    // The source is listed by rising L_SX, so its last row has the highest number; if that were
    // 40, the added item must get 41.
    EXPECT_EQ(Scalar("SELECT max(l_sx) FROM items WHERE l_id = " + id),
              std::stoll(source.back().at("L_SX")) + 1);

    const std::string next = NextId(Call("ZzsjsfapzNewID"));
    const std::string before = Snapshot();
    EXPECT_EQ(Call("Zzsjsfapz_Copy", "<NewAccount AccountID=\"" + next +
                                         "\" AccountName=\"无源\" from_id=\"66\" from_id_type=\"1\" ZTBH=\"12\"/>").error,
              "源方案模板[66]不存在");
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(TemplateMethods, DeleteRemovesItemsAndAccountSets)
{
    ASSERT_TRUE(Call("DeleteZzsjsfapz", R"(<Param l_id="2"/>)").ok());
    EXPECT_EQ(Scalar("SELECT count(*) FROM items WHERE l_id = 2"), 0);
    EXPECT_EQ(Scalar("SELECT count(*) FROM template_account_sets WHERE l_id = 2"), 0);
    // Four templates at the start less the deleted one.
    EXPECT_EQ(Query("Zzsjsfapz_List").size(), 3u);
    const std::string before = Snapshot();
    EXPECT_EQ(Call("DeleteZzsjsfapz", R"(<Param l_id="0"/>)").error, "不能删除公共模板[公共模板]");
    // Deleting the same template twice is an error, not a silent success.
    EXPECT_EQ(Call("DeleteZzsjsfapz", R"(<Param l_id="2"/>)").error, "方案模板[2]不存在");
    EXPECT_EQ(Snapshot(), before);
}
