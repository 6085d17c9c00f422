/*
 * Tests adding, changing, deleting and filling up the items of a template, together with the right
 * needed to do so. Writes go through the service methods, and results are read back either by a
 * query method or by SQL on the items table. An item is addressed by template and number, l_sx,
 * and new numbers follow the highest one present. Tests that expect refusals take a snapshot after
 * any successful setup and compare it once the bad calls are done, so no refused call may leave a
 * trace.
 */
#include "ServerFixture.h"

using namespace vat::test;

VAT_STORE_SUITE(ItemMethods);

namespace {

// Flag and rate are strings so that the tests can send values such as x or 1.2.3. Nothing is
// escaped, so the arguments must not contain XML special characters.
std::string AddParam(const std::string& id, const std::string& code, const std::string& flag,
                     const std::string& rate, const std::string& relief)
{
    return "<Param l_id=\"" + id + "\" vc_code=\"" + code + "\" l_jtbz=\"" + flag + "\" en_zzsl=\"" + rate +
           "\" vc_jmsxzdm=\"" + relief + "\"/>";
}

}  // namespace

TEST_P(ItemMethods, AddAppendsAfterTheHighestNumber)
{
    // Read before the first add, because the numbers expected below are counted from it.
    const std::int64_t highest = Scalar("SELECT max(l_sx) FROM items WHERE l_id = 3");
    Result r = Call("AddZzsjsfapz", AddParam("3", "011011", "1", "6", ""));
    ASSERT_TRUE(r.ok()) << r.error;
    // A relief code is accepted here with flag 0. The same code is refused with flag 1 in the next
    // test.
    r = Call("AddZzsjsfapz", AddParam("3", "011012", "0", "0", "0001011608"));
    ASSERT_TRUE(r.ok()) << r.error;
    const auto item = Query("Zzsjsfapz_item", "<Param l_id=\"3\" l_sx=\"" + std::to_string(highest + 2) + "\"/>");
    ASSERT_EQ(item.size(), 1u);
    EXPECT_EQ(item[0].at("VC_CODE"), "011012");
    EXPECT_EQ(item[0].at("VC_JMSXZDM"), "0001011608");

    // After the highest item is deleted, the next one takes its number again.
    r = Call("DeleteZzsjsfapz_Item", "<Param l_id=\"3\" items=\"" + std::to_string(highest + 2) + "\"/>");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_TRUE(Call("AddZzsjsfapz", AddParam("3", "011013", "5", "0", "")).ok());
    // The number comes from the current maximum and not from a stored counter. With a highest of
    // 40, the adds take 41 and 42, and once 42 is deleted the next add takes 42 again. A caller
    // therefore cannot treat a number as a lasting identity.
    EXPECT_EQ(Scalar("SELECT l_sx FROM items WHERE l_id = 3 AND vc_code = '011013'"), highest + 2);
}

TEST_P(ItemMethods, AddRefusalsChangeNothing)
{
    // Most rows change one value of a request that would otherwise pass: template 3, code 011011,
    // flag 1, rate 6 and no relief code. The rate 1e2 would be 100 and within range, but exponent
    // notation is refused. 0.0 counts as zero, which flags 4 and 7 do not allow, and 6.12345 has
    // one decimal too many.
    const struct {
        std::string param;
        std::string error;
    } cases[] = {
        {AddParam("77", "011011", "1", "6", ""), "方案模板[77]不存在"},
        {AddParam("0", "011011", "1", "6", ""), "不能修改公共模板[公共模板]"},
        {AddParam("3", "999999", "1", "6", ""), "属性代码[999999]不存在"},
        {AddParam("3", "041012", "1", "6", ""), "属性代码[041012]已存在于方案模板[货币型基金计税方案]"},
        {AddParam("3", "011011", "3", "6", ""), "计提标志[3]无效"},
        {AddParam("3", "011011", "x", "6", ""), "参数[l_jtbz]的值[x]不是整数"},
        {AddParam("3", "011011", "1", "", ""), "计提比例[]不是有效的数字"},
        {AddParam("3", "011011", "1", "1.2.3", ""), "计提比例[1.2.3]不是有效的数字"},
        {AddParam("3", "011011", "1", "-", ""), "不是有效的数字"},
        {AddParam("3", "011011", "1", "1e2", ""), "不是有效的数字"},
        {AddParam("3", "011011", "1", "100.01", ""), "计提比例[100.01]超出范围[0-100]"},
        {AddParam("3", "011011", "0", "-1", ""), "超出范围"},
        {AddParam("3", "011011", "1", "6.12345", ""), "最多保留4位小数"},
        {AddParam("3", "011011", "7", "0", ""), "计提标志[7]的计提比例不能为0"},
        {AddParam("3", "011011", "4", "0.0", ""), "计提标志[4]的计提比例不能为0"},
        {AddParam("3", "011011", "1", "6", "0001011608"), "计提标志[1]不能设置减免性质代码[0001011608]"},
        {AddParam("3", "011011", "0", "0", "123"), "减免性质代码[123]不存在"},
        {R"(<Param l_id="3" l_jtbz="1" en_zzsl="6" vc_jmsxzdm=""/>)", "参数缺少属性[vc_code]"},
    };
    const std::string before = Snapshot();
    for (const auto& c : cases) {
        const Result r = Call("AddZzsjsfapz", c.param);
        EXPECT_LT(r.rc, 0) << c.param;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.param << " -> " << r.error;
    }
    // Compared once after the loop, so a difference here does not tell which case caused it.
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(ItemMethods, RatesAtTheEdgesPass)
{
    // Template 3 holds no stock codes, so each of these is new there.
    const struct {
        // Flags 0, 5, 6, 10 and 11 accept a zero rate, including one written as -0. The range
        // includes 100, 0.0001 uses all four permitted decimals, and spaces round a number are
        // tolerated.
        const char* code;
        const char* flag;
        const char* rate;
    } cases[] = {{"011011", "0", "0"},   {"011012", "5", "0"},      {"011013", "6", "0"},
                 {"012011", "10", "0"},  {"012012", "11", "-0"},    {"012013", "1", "100"},
                 {"011031", "2", "0.0001"}, {"011032", "7", " 3 "}};
    // The rows added earlier stay in place, so each case needs its own code. A repeated one would
    // be refused as already present.
    for (const auto& c : cases) {
        const Result r = Call("AddZzsjsfapz", AddParam("3", c.code, c.flag, c.rate, ""));
        EXPECT_TRUE(r.ok()) << c.code << " " << c.rate << ": " << r.error;
    }
}

TEST_P(ItemMethods, UpdateOneItem)
{
    Result r = Call("updateZzsjsfapz", R"(<Param l_id="1" l_sx="2" l_jtbz="10" en_zzsl="0" vc_jmsxzdm="0001011609"/>)");
    ASSERT_TRUE(r.ok()) << r.error;
    const auto item = Query("Zzsjsfapz_item", R"(<Param l_id="1" l_sx="2"/>)");
    EXPECT_EQ(item.at(0).at("L_JTBZ"), "10");
    EXPECT_EQ(item.at(0).at("VC_JMSXZDM"), "0001011609");

    // Taken after the successful update, so the comparison below covers only the three refused
    // calls.
    const std::string before = Snapshot();
    r = Call("updateZzsjsfapz", R"(<Param l_id="1" l_sx="9999" l_jtbz="0" en_zzsl="0" vc_jmsxzdm=""/>)");
    EXPECT_EQ(r.error, "方案模板[股票型基金计税方案]中没有序号为[9999]的明细");
    r = Call("updateZzsjsfapz", R"(<Param l_id="0" l_sx="1" l_jtbz="0" en_zzsl="0" vc_jmsxzdm=""/>)");
    EXPECT_EQ(r.error, "不能修改公共模板[公共模板]");
    // Item 1 exists and the flag is valid, so the zero rate is what gets this refused.
    r = Call("updateZzsjsfapz", R"(<Param l_id="1" l_sx="1" l_jtbz="2" en_zzsl="0" vc_jmsxzdm=""/>)");
    EXPECT_LT(r.rc, 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(ItemMethods, LastWriteWinsBetweenTwoDesktops)
{
    auto other = OpenAs("zhangsan");
    ASSERT_TRUE(other);
    ASSERT_TRUE(Call("updateZzsjsfapz", R"(<Param l_id="2" l_sx="1" l_jtbz="1" en_zzsl="5" vc_jmsxzdm=""/>)").ok());
    // Neither request says which values its desktop last read, so the server cannot tell that the
    // second is based on old data. It overwrites both flag and rate without an error.
    const Result second = CallAs(*other, "updateZzsjsfapz", R"(<Param l_id="2" l_sx="1" l_jtbz="2" en_zzsl="7.25" vc_jmsxzdm=""/>)");
    ASSERT_TRUE(second.ok()) << second.error;
    const auto item = Query("Zzsjsfapz_item", R"(<Param l_id="2" l_sx="1"/>)");
    EXPECT_EQ(item.at(0).at("L_JTBZ"), "2");
    EXPECT_EQ(item.at(0).at("EN_ZZSL"), "7.25");
}

TEST_P(ItemMethods, BatchUpdateIsAllOrNothing)
{
    const std::string codes = "'041012','041022','055012'";
    Result r = Call("updateZzsjsfapzBatch", "<Param l_id=\"3\" vc_code=\"" + codes + "\" l_jtbz=\"7\" en_zzsl=\"3\" vc_jmsxzdm=\"\"/>");
    ASSERT_TRUE(r.ok()) << r.error;
    // Counting on flag, rate and code together gives 3 only if all the listed items took both new
    // values.
    EXPECT_EQ(Scalar("SELECT count(*) FROM items WHERE l_id = 3 AND l_jtbz = 7 AND en_zzsl = 3 AND vc_code IN ('041012', '041022', '055012')"), 3);

    const std::string before = Snapshot();
    // Code 041012 is in the template and comes before the one that is not. Its rate is now 3, so
    // an early write of 9 would show up in the snapshot.
    r = Call("updateZzsjsfapzBatch", R"(<Param l_id="3" vc_code="'041012','011011'" l_jtbz="1" en_zzsl="9" vc_jmsxzdm=""/>)");
    EXPECT_EQ(r.error, "属性代码[011011]不在方案模板[货币型基金计税方案]中");
    r = Call("updateZzsjsfapzBatch", R"(<Param l_id="0" vc_code="'011011'" l_jtbz="1" en_zzsl="9" vc_jmsxzdm=""/>)");
    EXPECT_LT(r.rc, 0);
    // Codes without quotes are a format error, even though both exist in the template.
    r = Call("updateZzsjsfapzBatch", R"(<Param l_id="3" vc_code="041012,041022" l_jtbz="1" en_zzsl="9" vc_jmsxzdm=""/>)");
    EXPECT_NE(r.error.find("格式错误"), std::string::npos) << r.error;
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(ItemMethods, DeleteListedNumbers)
{
    const std::int64_t count = Scalar("SELECT count(*) FROM items WHERE l_id = 2");
    Result r = Call("DeleteZzsjsfapz_Item", R"(<Param l_id="2" items="3,7,12"/>)");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(Scalar("SELECT count(*) FROM items WHERE l_id = 2"), count - 3);
    // This would also fail if the remaining items were renumbered to close the gaps. Deleting
    // leaves the other numbers as they were.
    EXPECT_EQ(Scalar("SELECT count(*) FROM items WHERE l_id = 2 AND l_sx IN (3, 7, 12)"), 0);

    const std::string before = Snapshot();
    // Two of the lists start with a usable number, so deleting while still reading the list would
    // remove items before the bad entry is found. An empty entry and a fraction are errors too and
    // are not skipped or rounded.
    for (const char* bad : {R"(<Param l_id="2" items="1,2,x"/>)", R"(<Param l_id="2" items=""/>)",
                            R"(<Param l_id="2" items="1,,2"/>)", R"(<Param l_id="0" items="1"/>)",
                            R"(<Param l_id="2" items="1.5"/>)"}) {
        r = Call("DeleteZzsjsfapz_Item", bad);
        EXPECT_LT(r.rc, 0) << bad;
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(ItemMethods, FillUpGivesThePublicTemplateEveryCode)
{
    const std::int64_t attributes = Scalar("SELECT count(*) FROM attributes");
    const std::int64_t had = Scalar("SELECT count(*) FROM items WHERE l_id = 0");
    // Without at least one missing code the fill-up would have nothing to add, and the checks
    // below would prove nothing.
    ASSERT_LT(had, attributes);
    const std::int64_t highest = Scalar("SELECT max(l_sx) FROM items WHERE l_id = 0");
    ASSERT_TRUE(Call("setVcCodeHSToCommon").ok());
    EXPECT_EQ(Scalar("SELECT count(*) FROM items WHERE l_id = 0"), attributes);
    // One number is used per missing code, after the old maximum. For example, 30 rows numbered up
    // to 32 and 50 codes give 20 new rows, ending at 52.
    EXPECT_EQ(Scalar("SELECT max(l_sx) FROM items WHERE l_id = 0"), highest + attributes - had);
    // Rows above the old maximum are the new ones, and they must start with flag 0, rate 0 and a
    // NULL relief code. An empty string would be counted here as a failure.
    EXPECT_EQ(Scalar("SELECT count(*) FROM items WHERE l_id = 0 AND l_sx > " + std::to_string(highest) +
                     " AND (l_jtbz <> 0 OR en_zzsl <> 0 OR vc_jmsxzdm IS NOT NULL)"), 0);
    const std::string after = Snapshot();
    // Running it again must change nothing, so the call can be repeated without creating
    // duplicates.
    ASSERT_TRUE(Call("setVcCodeHSToCommon").ok());
    EXPECT_EQ(Snapshot(), after);
}

TEST_P(ItemMethods, UserWithoutTheItemRightIsRefusedEverywhere)
{
    auto lisi = OpenAs("lisi");
    ASSERT_TRUE(lisi);
    // The requests are well formed and name existing templates, so the missing right is what stops
    // them. A method that changes items and is added later needs a row here.
    const struct {
        const char* method;
        std::string param;
    } calls[] = {
        {"AddZzsjsfapz", AddParam("3", "011011", "1", "6", "")},
        {"updateZzsjsfapz", R"(<Param l_id="1" l_sx="1" l_jtbz="1" en_zzsl="6" vc_jmsxzdm=""/>)"},
        {"updateZzsjsfapzBatch", R"(<Param l_id="3" vc_code="'041012'" l_jtbz="1" en_zzsl="6" vc_jmsxzdm=""/>)"},
        {"DeleteZzsjsfapz_Item", R"(<Param l_id="1" items="1,2"/>)"},
        {"Zzsjsfapz_CopyTo", R"(<Param l_id_old="1" ><Item l_id="3" vc_code="011011" /></Param>)"},
        {"setVcCodeHSToCommon", ""},
    };
    const std::string before = Snapshot();
    for (const auto& c : calls) {
        const Result r = CallAs(*lisi, c.method, c.param);
        EXPECT_LT(r.rc, 0) << c.method;
        // The exact text matters, because a refusal for another reason would also give a negative
        // return value.
        EXPECT_EQ(r.error, "用户[lisi]没有修改计税方案明细的权限") << c.method;
    }
    EXPECT_EQ(Snapshot(), before);
    // Template methods need no right.
    const Result id = CallAs(*lisi, "ZzsjsfapzNewID");
    // Getting an id succeeds for the same user, which shows that the session itself works and only
    // item changes are blocked.
    ASSERT_TRUE(id.ok()) << id.error;
    const std::string newId = Rows(id.reply).at(0).at("l_id");
    const Result add = CallAs(*lisi, "Zzsjsfapz_Add",
                              "<NewAccount AccountID=\"" + newId + "\" AccountName=\"李四的方案\" MbID=\"1\" sL_type=\"1\" ZTBH=\"9\"/>");
    EXPECT_LT(add.rc, 0) << "set 9 is not visible to lisi";
    // The message names the set and not the missing right, so the call was stopped by the check on
    // which sets the user may use.
    EXPECT_EQ(add.error, "账套[9 绿色能源主题证券投资基金]不是用户[lisi]可用的账套");
}
