/*
 * Sends awkward, undecodable and malformed input to the service and checks that it is either
 * stored literally or refused with the expected message. Names and codes are escaped before they
 * go into the XML, so their special characters arrive as data and not as markup. The refusal tests
 * take a snapshot first and compare it at the end, after the whole run of bad calls, so one
 * comparison covers them together. Messages are mostly matched by a fragment, because the full
 * text can include the offending value.
 */
#include "ServerFixture.h"

using namespace vat::test;

VAT_STORE_SUITE(InputHygiene);

namespace {

// Works byte by byte in a single pass, so the ampersand of an inserted entity is not escaped
// again. Bytes outside the five special characters pass through unchanged, which lets control
// characters and broken UTF-8 reach the server.
std::string Escaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// Renames template 3 and holds the set at 5, so the name is the only thing that differs between
// calls.
std::string RenameParam(const std::string& name)
{
    return "<AccountInfo AccountID=\"3\" AccountName=\"" + Escaped(name) + "\" ZTBH=\"5\"/>";
}

}  // namespace

TEST_P(InputHygiene, AwkwardNamesAreStoredLiterally)
{
    // The first name already contains the text &amp;, which is sent as &amp;amp; and must come
    // back as &amp;. Decoding it twice would shorten it to a bare ampersand.
    for (const std::string& name : {std::string("<b>&amp;\"引号\"'单'</b>"), std::string("x'; drop table items; --"),
                                   std::string("方案 \"A\" & <B>")}) {
        const Result r = Call("Zzsjsfapz_Update", RenameParam(name));
        ASSERT_TRUE(r.ok()) << name << ": " << r.error;
        EXPECT_EQ(Query("Zzsjsfapz_List").at(3).at("vc_name_mb"), name);
    }
    // The count can only be read if the items table still exists after the name that contains a
    // drop statement.
    EXPECT_GT(Scalar("SELECT count(*) FROM items"), 0);
}

TEST_P(InputHygiene, UnstorableNamesAreRefusedAndChangeNothing)
{
    // Bytes FF and FE never occur in UTF-8, and E6 96 is a three-byte character cut short. The F0
    // sequence is valid UTF-8 but has no GBK form, so it fails a different check. The last name is
    // 10000 bytes long against a limit of 100.
    const struct {
        std::string name;
        std::string error;
    } cases[] = {
        {"方案\x01控制", "含有控制字符"},
        {"bad\xff\xfe", "参数不是有效的UTF-8文本"},
        {"方案\xe6\x96", "参数不是有效的UTF-8文本"},
        {"表情\xf0\x9f\x98\x80", "含有GBK无法表示的字符"},
        {std::string(10000, 'x'), "超过100字节"},
    };
    const std::string before = Snapshot();
    for (const auto& c : cases) {
        const Result r = Call("Zzsjsfapz_Update", RenameParam(c.name));
        EXPECT_LT(r.rc, 0);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_LT(r.error.size(), 400u) << "long values are shortened in messages";
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(InputHygiene, HostileCodesAreRefusedAndChangeNothing)
{
    const std::string before = Snapshot();
    for (const std::string& code : {std::string("'; drop table items; --"), std::string("011011' OR '1'='1"),
                                   std::string(10000, '9')}) {
        const Result r = Call("AddZzsjsfapz", "<Param l_id=\"3\" vc_code=\"" + Escaped(code) +
                                                  "\" l_jtbz=\"1\" en_zzsl=\"6\" vc_jmsxzdm=\"\"/>");
        EXPECT_LT(r.rc, 0) << code;
        // The code is looked up as a plain value, so even one containing SQL is reported as not
        // existing.
        EXPECT_NE(r.error.find("不存在"), std::string::npos) << r.error;
        // Inside the added quotes, the first two codes close the quoted text early, while the row
        // of nines stays one well-formed code. The reasons for refusal therefore differ, and only
        // the return value is checked.
        const Result batch = Call("updateZzsjsfapzBatch", "<Param l_id=\"3\" vc_code=\"'" + Escaped(code) +
                                                              "'\" l_jtbz=\"1\" en_zzsl=\"6\" vc_jmsxzdm=\"\"/>");
        EXPECT_LT(batch.rc, 0);
    }
    // The raw FF byte makes the whole parameter unreadable, so the message concerns the text and
    // not the code.
    EXPECT_EQ(Call("AddZzsjsfapz", "<Param l_id=\"3\" vc_code=\"0110\xff\" l_jtbz=\"1\" en_zzsl=\"6\" vc_jmsxzdm=\"\"/>").error,
              "参数不是有效的UTF-8文本");
    // A doubled quote stands for a quote inside a code.
    const Result quoted = Call("updateZzsjsfapzBatch",
                               R"(<Param l_id="3" vc_code="'041012','x'';drop'" l_jtbz="1" en_zzsl="6" vc_jmsxzdm=""/>)");
    EXPECT_EQ(quoted.error, "属性代码[x';drop]不在方案模板[货币型基金计税方案]中");
    // Code 041012 is valid and comes first in the list above, so this also shows that it was not
    // updated before the second code failed.
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(InputHygiene, MalformedParametersAreRefusedAndChangeNothing)
{
    // The cases cover broken XML, a wrong root element, missing attributes, bad numbers and bad
    // lists. 99999999999 consists only of digits but does not fit in 32 bits, and it is reported
    // as not an integer. In '041012'' the doubled quote counts as part of the code, so the text is
    // never closed.
    const struct {
        const char* method;
        std::string param;
        std::string error;
    } cases[] = {
        {"AddZzsjsfapz", "not xml at all", "参数不是有效的XML"},
        {"AddZzsjsfapz", "<Param l_id=\"3\"", "参数不是有效的XML"},
        {"AddZzsjsfapz", "", "参数不是有效的XML"},
        {"AddZzsjsfapz", R"(<Params l_id="3" vc_code="011011" l_jtbz="1" en_zzsl="6" vc_jmsxzdm=""/>)", "根元素应为[Param]"},
        {"AddZzsjsfapz", R"(<Param vc_code="011011" l_jtbz="1" en_zzsl="6" vc_jmsxzdm=""/>)", "参数缺少属性[l_id]"},
        {"AddZzsjsfapz", R"(<Param l_id="three" vc_code="011011" l_jtbz="1" en_zzsl="6" vc_jmsxzdm=""/>)", "参数[l_id]的值[three]不是整数"},
        {"AddZzsjsfapz", R"(<Param l_id="99999999999" vc_code="011011" l_jtbz="1" en_zzsl="6" vc_jmsxzdm=""/>)", "不是整数"},
        {"updateZzsjsfapz", R"(<Param l_id="1" l_sx="" l_jtbz="1" en_zzsl="6" vc_jmsxzdm=""/>)", "参数[l_sx]的值[]不是整数"},
        {"DeleteZzsjsfapz_Item", R"(<Param l_id="1" items=" "/>)", "参数[items]的列表为空"},
        {"DeleteZzsjsfapz_Item", R"(<Param l_id="1"/>)", "参数缺少属性[items]"},
        {"updateZzsjsfapzBatch", R"(<Param l_id="3" vc_code="" l_jtbz="1" en_zzsl="6" vc_jmsxzdm=""/>)", "列表为空"},
        {"updateZzsjsfapzBatch", R"(<Param l_id="3" vc_code="'041012" l_jtbz="1" en_zzsl="6" vc_jmsxzdm=""/>)", "格式错误"},
        {"updateZzsjsfapzBatch", R"(<Param l_id="3" vc_code="'041012''" l_jtbz="1" en_zzsl="6" vc_jmsxzdm=""/>)", "格式错误"},
        {"updateZzsjsfapzBatch", R"(<Param l_id="3" vc_code="'041012' '055012'" l_jtbz="1" en_zzsl="6" vc_jmsxzdm=""/>)", "格式错误"},
        {"Zzsjsfapz_Add", R"(<Param AccountID="4" AccountName="x" ZTBH="9"/>)", "根元素应为[NewAccount]"},
        {"Zzsjsfapz_Add", R"(<NewAccount AccountName="x" ZTBH="9"/>)", "参数缺少属性[AccountID]"},
        {"Zzsjsfapz_Copy", R"(<NewAccount AccountID="4" AccountName="x" from_id="1" from_id_type="z" ZTBH="9"/>)", "参数[from_id_type]的值[z]不是整数"},
        {"DeleteZzsjsfapz", R"(<Param l_id="1 OR 1=1"/>)", "不是整数"},
        {"Zzsjsfapz_CopyTo", R"(<Param l_id_old="1"><Item l_id="x" vc_code="011011"/></Param>)", "参数[l_id]的值[x]不是整数"},
        {"Zzsjsfapz_CopyTo_Alerts", R"(<Param l_id="3,x" vc_code="'055012'" />)", "不是整数"},
    };
    const std::string before = Snapshot();
    for (const auto& c : cases) {
        const Result r = Call(c.method, c.param);
        EXPECT_LT(r.rc, 0) << c.method << " " << c.param;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.method << " " << c.param << " -> " << r.error;
        // A refused call must leave the reply empty, so a caller cannot mistake partial output for
        // a result.
        EXPECT_TRUE(r.reply.empty());
    }
    EXPECT_EQ(Snapshot(), before);
}
