/*
 * Fills a store with reference rows, a small demo set or generated bulk data. InitReference
 * belongs first: it adds the public template with its counter row and the id sequence setting, on
 * which the other two build. SeedDemo derives attributes from the category table and gives them to
 * users and templates; Generate makes numbered attributes and templates in any quantity. Each of
 * the three works inside one transaction and commits it as its last database step.
 */
#include "server/DemoData.h"

#include "server/BatchInsert.h"
#include "server/Lookups.h"
#include "server/Store.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vat {

namespace {

struct Pair {
    const char* code;
    const char* name;
};

// Codes are text, and sorted as text "10" would come before "2"; InsertPairs therefore stores the
// position in the array as l_order.
const Pair kAccrualFlags[] = {
    {"0", "不计提"},       {"1", "按比例计提"},     {"2", "按差价计提"},
    {"3", "按全额计提"},   {"4", "按利息计提"},     {"5", "免税"},
    {"6", "不征税"},       {"7", "按简易计税计提"}, {"8", "按月汇总计提"},
    {"9", "按季汇总计提"}, {"10", "减税"},          {"11", "即征即退"},
};

// Codes must run from 1 without gaps: Generate computes them from the array's size, and
// kMarketShort is indexed by them.
const Pair kMarkets[] = {
    {"1", "上海证券交易所"}, {"2", "深圳证券交易所"}, {"3", "银行间市场"},
    {"4", "北京证券交易所"}, {"5", "场外市场"},       {"6", "期货交易所"},
    {"7", "港股通"},         {"8", "上海黄金交易所"},
};
// Indexed by market code. Codes start at 1, so entry 0 only fills the place; a market added above
// needs its short name here at the same position.
const char* const kMarketShort[] = {"", "上交所", "深交所", "银行间", "北交所", "场外", "期货所", "港股通", "金交所"};

// Category 34 (标准化票据) is in the data but not in the dictionary: the module adds it
// when feature 317 is on.
const Pair kSecurityKinds[] = {
    {"1", "股票"},   {"2", "债券"},   {"3", "基金"},         {"4", "回购"},
    {"5", "存款"},   {"6", "权证"},   {"7", "资产支持证券"}, {"8", "期货"},
    {"9", "期权"},   {"10", "同业存单"}, {"11", "理财产品"}, {"12", "贵金属"},
};

// TreatmentOf and the value table in Generate repeat some of these codes as literals, so a code
// changed here must be changed there too.
const Pair kReliefCodes[] = {
    {"0001011608", "国债、地方政府债利息收入免征增值税"},
    {"0001011609", "金融同业往来利息收入免征增值税"},
    {"0001011610", "统借统还利息收入免征增值税"},
    {"0001011611", "国家助学贷款利息收入免征增值税"},
    {"0001011612", "个人从事金融商品转让业务免征增值税"},
    {"0001011613", "合格境外投资者委托境内公司买卖证券差价收入免征增值税"},
    {"0001011614", "香港市场投资者通过沪深港通买卖A股差价收入免征增值税"},
    {"0001011615", "证券投资基金管理人运用基金买卖股票、债券差价收入免征增值税"},
    {"0001011616", "金融机构农户小额贷款利息收入免征增值税"},
    {"0001011701", "社保基金买卖证券投资基金、股票、债券差价收入免征增值税"},
    {"0001064002", "政策性金融债利息收入免征增值税"},
    {"0001129914", "其他免征增值税项目"},
    {"0001183101", "资管产品运营业务简易计税减按3%征收"},
};

// Position plus 1 becomes the account set id. The ranges given to AddUser and the sets of the demo
// templates refer to these ids, so new names belong at the end.
const char* const kAccountSets[] = {
    "稳健收益债券型证券投资基金", "成长精选混合型证券投资基金", "沪深300指数增强型证券投资基金",
    "中证500交易型开放式指数基金", "货币市场基金A",             "短债优选债券型证券投资基金",
    "科技创新混合型证券投资基金", "医疗健康股票型证券投资基金", "绿色能源主题证券投资基金",
    "纯债一年定期开放债券型基金", "可转债增强债券型证券投资基金", "养老目标2035三年持有期基金",
};

// One attribute is made for each market listed, combined with each kind of the category.
struct Sub {
    const char* name;
    std::vector<int> markets;
};
// The same code can carry different names: 3 is 限售股转让收入 in category 1 but 分红收入 in category 3.
// TreatmentOf goes by the code and never sees the name.
struct Kind {
    int code;
    const char* name;
};
struct Category {
    int code;
    std::vector<Sub> subs;
    std::vector<Kind> kinds;
};

// The order of the subs matters: the position goes into the attribute code, and TreatmentOf picks
// out the first three of category 2 by position. Inserting a sub in the middle would shift both.
// The table is built on the first call and shared afterwards.
const std::vector<Category>& Categories()
{
    static const std::vector<Category> categories = {
        {1,
         {{"主板A股", {1, 2}}, {"创业板股票", {2}}, {"科创板股票", {1}}, {"北交所股票", {4}},
          {"港股通股票", {7}}, {"优先股", {1, 2}}, {"存托凭证", {1, 2}}, {"风险警示股票", {1, 2}}},
         {{1, "买卖价差收入"}, {2, "股息红利收入"}, {3, "限售股转让收入"}}},
        {2,
         {{"国债", {1, 2, 3}}, {"地方政府债", {1, 2, 3}}, {"政策性金融债", {3}},
          {"商业银行金融债", {3}}, {"企业债", {1, 2, 3}}, {"公司债", {1, 2}}, {"中期票据", {3}},
          {"短期融资券", {3}}, {"超短期融资券", {3}}, {"可转换债券", {1, 2}},
          {"可交换债券", {1, 2}}, {"次级债", {3}}, {"永续债", {3}}, {"政府支持机构债", {3}},
          {"国际机构债", {3}}, {"项目收益债", {1, 2}}},
         {{1, "买卖价差收入"}, {2, "利息收入"}, {3, "到期兑付收益"}}},
        {3,
         {{"ETF基金", {1, 2}}, {"LOF基金", {1, 2}}, {"封闭式基金", {1, 2}}, {"开放式基金", {5}},
          {"货币市场基金", {5}}, {"基础设施REITs", {1, 2}}, {"QDII基金", {5}},
          {"FOF基金", {5}}},
         {{1, "买卖价差收入"}, {3, "分红收入"}, {4, "赎回收入"}}},
        {4,
         {{"质押式正回购", {1, 2, 3}}, {"质押式逆回购", {1, 2, 3}}, {"买断式回购", {3}},
          {"协议回购", {1}}},
         {{2, "利息收入"}, {5, "违约金收入"}}},
        {5,
         {{"活期存款", {5}}, {"定期存款", {5}}, {"协议存款", {5}}, {"通知存款", {5}}, {"结算备付金", {1, 2}},
          {"存出保证金", {1, 2, 6}}},
         {{2, "利息收入"}}},
        {6, {{"认购权证", {1, 2}}, {"认沽权证", {1, 2}}}, {{1, "买卖价差收入"}}},
        {7,
         {{"信贷资产支持证券", {3}}, {"企业资产支持证券", {1, 2}}, {"资产支持票据", {3}}},
         {{1, "买卖价差收入"}, {2, "利息收入"}}},
        {8, {{"股指期货", {6}}, {"国债期货", {6}}, {"商品期货", {6}}}, {{1, "买卖价差收入"}}},
        {9, {{"股票期权", {1, 2}}, {"ETF期权", {1, 2}}, {"股指期权", {6}}, {"商品期权", {6}}}, {{1, "买卖价差收入"}}},
        {10, {{"同业存单", {3}}}, {{1, "买卖价差收入"}, {2, "利息收入"}}},
        {11, {{"银行理财产品", {5}}, {"信托计划", {5}}, {"资产管理计划", {5}}}, {{2, "投资收益"}}},
        {12, {{"黄金现货", {8}}, {"黄金延期交收", {8}}}, {{1, "买卖价差收入"}}},
        {34, {{"标准化票据", {3}}}, {{1, "买卖价差收入"}, {2, "利息收入"}}},
    };
    return categories;
}

struct Attribute {
    std::string code;
    std::string name;
    int market;
    int category;
    int sub;   // position in its category, from 1
    int kind;
};

// Walks categories, subs, markets and kinds, so attributes of one category stay together. The code
// joins category, market, sub and kind: 1, 2, 1, 1 gives "012011" with the name 深交所主板A股买卖价差收入.
// Codes stay six digits long and unique while market and kind have one digit and category and sub
// at most two.
std::vector<Attribute> DemoAttributes()
{
    std::vector<Attribute> out;
    for (const Category& c : Categories()) {
        for (std::size_t s = 0; s < c.subs.size(); ++s) {
            for (int market : c.subs[s].markets) {
                for (const Kind& k : c.kinds) {
                    char code[16];
                    std::snprintf(code, sizeof code, "%02d%d%02d%d", c.code, market,
                                  static_cast<int>(s + 1), k.code);
                    out.push_back({code,
                                   std::string(kMarketShort[market]) + c.subs[s].name + k.name,
                                   market, c.code, static_cast<int>(s + 1), k.code});
                }
            }
        }
    }
    return out;
}

// The rate is text because it is bound as text; an empty relief code is stored as null through
// OptionalText.
struct ItemValue {
    int flag;
    const char* rate;
    const char* relief;  // empty: none
};

// Plausible treatment of an attribute under the VAT rules for funds.
ItemValue TreatmentOf(const Attribute& a)
{
    const bool equity = a.category == 1 || a.category == 3 || a.category == 6;
    switch (a.kind) {
    // A price gain on a stock (category 1) gets flag 0 with a relief code, on a bond (category 2)
    // flag 2 at rate 6.
    case 1:
        if (equity)
            return {0, "0", "0001011615"};
        return {2, "6", ""};
    // The tests run from special to general. In category 2, subs 1 and 2 share one relief code and
    // sub 3 has its own, while sub 5 passes all the tests and ends at flag 4 with rate 3.
    case 2:
        if (a.category == 1 || a.category == 3)
            return {6, "0", ""};
        if (a.category == 2 && a.sub <= 2)
            return {0, "0", "0001011608"};
        if (a.category == 2 && a.sub == 3)
            return {0, "0", "0001064002"};
        if (a.category == 4 || a.category == 10)
            return {10, "0", "0001011609"};
        if (a.category == 5)
            return {6, "0", ""};
        return {4, "3", ""};
    case 3:
    case 4:
        return a.category == 1 ? ItemValue{5, "0", ""} : ItemValue{6, "0", ""};
    // From the table above only kind 5 gets here, which occurs in category 4.
    default:
        return {7, "3", ""};
    }
}

// Has no conflict clause, so the caller must make sure that the dictionary is not there yet.
void InsertPairs(Store& store, const char* dict, const Pair* pairs, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        store.Prepare("INSERT INTO dictionaries (vc_dict, vc_code, vc_name, l_order) VALUES (?, ?, ?, ?)")
            .Bind(1, dict).Bind(2, pairs[i].code).Bind(3, pairs[i].name).Bind(4, static_cast<std::int64_t>(i))
            .Exec();
}

void SetSetting(Store& store, const char* key, const std::string& value)
{
    // Updates first and inserts only when no row was changed, so one call serves both a new and an
    // existing key.
    if (store.Prepare("UPDATE settings SET vc_value = ? WHERE vc_key = ?").Bind(1, value).Bind(2, key).Exec() == 0)
        store.Prepare("INSERT INTO settings (vc_key, vc_value) VALUES (?, ?)").Bind(1, key).Bind(2, value).Exec();
}

// Each template needs its counter row. The counter holds the last item number given out, hence 0
// for a template without items.
void AddTemplate(Store& store, std::int64_t id, const std::string& name, std::int64_t type)
{
    store.Prepare("INSERT INTO templates (l_id, vc_name_mb, l_type) VALUES (?, ?, ?)")
        .Bind(1, id).Bind(2, name).Bind(3, type).Exec();
    store.Prepare("INSERT INTO item_counters (l_id, l_last_sx) VALUES (?, 0)").Bind(1, id).Exec();
}

void AddItems(Store& store, std::int64_t templateId, const std::vector<const Attribute*>& attrs, bool plain)
{
    // Reserves the numbers for the whole list in one call; sx++ then hands them out in list order.
    std::int64_t sx = lookups::ReserveItemNumbers(store, templateId, static_cast<std::int64_t>(attrs.size()));
    BatchInsert items(store, "INSERT INTO items (l_id, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm)", 6);
    for (const Attribute* a : attrs) {
        // Plain items all get flag 0, rate "0" and no relief code, whatever the attribute.
        const ItemValue v = plain ? ItemValue{0, "0", ""} : TreatmentOf(*a);
        items.Int(templateId).Int(sx++).Text(a->code).Int(v.flag).Text(v.rate).OptionalText(v.relief);
        items.EndRow();
    }
    items.Flush();
}

// Where a row already exists it is kept, so a repeated call does not reset a user's rights. Both
// ends of the set range are included: 1 to 8 adds eight rows.
void AddUser(Store& store, const std::string& code, const std::string& name, std::int64_t rights,
             int firstSet, int lastSet)
{
    store.Prepare("INSERT INTO users (vc_code, vc_name, l_rights) VALUES (?, ?, ?) ON CONFLICT DO NOTHING")
        .Bind(1, code).Bind(2, name).Bind(3, rights).Exec();
    for (int set = firstSet; set <= lastSet; ++set)
        store.Prepare("INSERT INTO user_account_sets (vc_user, l_ztbh) VALUES (?, ?) ON CONFLICT DO NOTHING")
            .Bind(1, code).Bind(2, std::int64_t{set}).Exec();
    // The number of users listed so far puts a new one at the end; the first gets 0, as in
    // InsertPairs.
    const std::int64_t order = store.Prepare("SELECT count(*) FROM dictionaries WHERE vc_dict = '用户列表'").ScalarInt();
    store.Prepare("INSERT INTO dictionaries (vc_dict, vc_code, vc_name, l_order) VALUES ('用户列表', ?, ?, ?) "
                  "ON CONFLICT DO NOTHING")
        .Bind(1, code).Bind(2, name).Bind(3, order).Exec();
}

}  // namespace

void DemoData::InitReference(Store& store)
{
    Transaction tx(store, true);
    if (store.Prepare("SELECT count(*) FROM templates WHERE l_id = 0").ScalarInt() == 0)
        AddTemplate(store, lookups::kPublicTemplateId, "公共模板", 0);
    // The three dictionaries are inserted together, so finding the first stands for all of them.
    // An entry added to the arrays later does not reach a store that already has 10366.
    if (store.Prepare("SELECT count(*) FROM dictionaries WHERE vc_dict = '10366'").ScalarInt() == 0) {
        InsertPairs(store, "10366", kAccrualFlags, std::size(kAccrualFlags));
        InsertPairs(store, "市场类别", kMarkets, std::size(kMarkets));
        InsertPairs(store, "证券类别", kSecurityKinds, std::size(kSecurityKinds));
    }
    // Goes row by row, unlike the dictionaries above, so codes added to the array later also reach
    // an existing store.
    for (const Pair& r : kReliefCodes)
        store.Prepare("INSERT INTO relief_codes (vc_jmsxzdm, vc_name) VALUES (?, ?) ON CONFLICT DO NOTHING")
            .Bind(1, r.code).Bind(2, r.name).Exec();
    // Written only when the key is missing, so a value changed since then survives another run.
    if (store.Prepare("SELECT count(*) FROM settings WHERE vc_key = 'AddedValue'").ScalarInt() == 0)
        SetSetting(store, "AddedValue", "317");
    // Comes after the public template has been added, so the maximum covers it: a new store starts
    // at 0, one whose highest id is 7 starts at 7.
    if (store.Prepare("SELECT count(*) FROM settings WHERE vc_key = 'TemplateIdSeq'").ScalarInt() == 0)
        SetSetting(store, "TemplateIdSeq",
                   std::to_string(store.Prepare("SELECT coalesce(max(l_id), 0) FROM templates").ScalarInt()));
    tx.Commit();
}

void DemoData::SeedDemo(Store& store)
{
    Transaction tx(store, true);
    for (std::size_t i = 0; i < std::size(kAccountSets); ++i)
        store.Prepare("INSERT INTO account_sets (l_id, vc_name) VALUES (?, ?) ON CONFLICT DO NOTHING")
            .Bind(1, static_cast<std::int64_t>(i + 1)).Bind(2, kAccountSets[i]).Exec();

    const std::vector<Attribute> attrs = DemoAttributes();
    // The conflict clause lets seeding run again over attributes that are already there.
    BatchInsert attributes(store, "INSERT INTO attributes (vc_code, vc_name_hs, vc_sclb, vc_zqlb)", 4,
                           "ON CONFLICT DO NOTHING");
    for (const Attribute& a : attrs) {
        // Market and category are written as text, the form their codes have in the dictionaries.
        attributes.Text(a.code).Text(a.name).Text(std::to_string(a.market)).Text(std::to_string(a.category));
        attributes.EndRow();
    }
    attributes.Flush();

    AddUser(store, "admin", "系统管理员", 0xFF, 1, 12);
    AddUser(store, "zhangsan", "张三", 0x03, 1, 8);
    AddUser(store, "lisi", "李四", 0x00, 1, 6);
    // When the store reports an authenticated user, that user gets the same rights and account
    // sets as admin, under one string for both code and name.
    const std::string role = store.AuthenticatedUser();
    if (!role.empty())
        AddUser(store, role, role, 0xFF, 1, 12);

    // The demo templates have fixed ids and are inserted without a conflict clause, so they are
    // added only while no template besides the public one exists.
    if (store.Prepare("SELECT count(*) FROM templates WHERE l_id <> 0").ScalarInt() == 0) {
        struct Demo {
            std::int64_t id;
            const char* name;
            std::vector<int> categories;
            std::vector<int> sets;
        };
        // No account set appears in two templates; sets 9 and 12 stay unassigned.
        const Demo demos[] = {
            {1, "股票型基金计税方案", {1, 3, 6, 9, 5}, {2, 3, 4, 7, 8}},
            {2, "债券型基金计税方案", {2, 4, 7, 10, 5}, {1, 6, 10, 11}},
            {3, "货币型基金计税方案", {4, 5, 10, 11}, {5}},
        };
        for (const Demo& d : demos) {
            AddTemplate(store, d.id, d.name, 1);
            // Pointers into attrs, which must not change while they are in use. Items follow the
            // order of the category list: template 3 gets 16 items of category 4, then 9 of
            // category 5, 2 of category 10 and 3 of category 11.
            std::vector<const Attribute*> chosen;
            for (int c : d.categories)
                for (const Attribute& a : attrs)
                    if (a.category == c)
                        chosen.push_back(&a);
            AddItems(store, d.id, chosen, false);
            for (int set : d.sets)
                store.Prepare("INSERT INTO template_account_sets (l_id, l_ztbh) VALUES (?, ?)")
                    .Bind(1, d.id).Bind(2, std::int64_t{set}).Exec();
        }
        // The public template lacks the newest categories, so the fill-up has work to do.
        std::vector<const Attribute*> common;
        for (const Attribute& a : attrs)
            if (a.category != 11 && a.category != 34)
                common.push_back(&a);
        if (store.Prepare("SELECT count(*) FROM items WHERE l_id = 0").ScalarInt() == 0)
            AddItems(store, lookups::kPublicTemplateId, common, true);
        // The ids above were set by hand, so the sequence has to catch up; with templates 0 to 3
        // it becomes 3.
        SetSetting(store, "TemplateIdSeq",
                   std::to_string(store.Prepare("SELECT coalesce(max(l_id), 0) FROM templates").ScalarInt()));
    }
    tx.Commit();
}

void DemoData::Generate(Store& store, int attributes, int templates, int itemsPerTemplate,
                        const std::function<void(double)>& progress)
{
    static const ItemValue kValues[] = {
        {0, "0", ""}, {1, "6", ""}, {2, "6", ""}, {4, "3", ""}, {5, "0", ""},
        {6, "0", ""}, {7, "3", ""}, {10, "0", "0001011609"}, {11, "0", ""}, {0, "0", "0001011615"},
    };
    Transaction tx(store, true);
    // Converted before multiplying, so large counts do not overflow an int.
    const double total = static_cast<double>(attributes) + static_cast<double>(templates) * itemsPerTemplate;
    double done = 0;
    // Reports at each multiple of 5000 steps. 2000 attributes and 100 templates of 100 items make
    // 12000 steps, reported at 5000 (0.42) and 10000 (0.83). An empty callback is allowed.
    auto tick = [&](double step) {
        done += step;
        if (progress && static_cast<std::int64_t>(done) % 5000 == 0)
            progress(total > 0 ? done / total : 1.0);
    };
    const int markets = static_cast<int>(std::size(kMarkets));
    const int kinds = static_cast<int>(std::size(kSecurityKinds));
    BatchInsert codes(store, "INSERT INTO attributes (vc_code, vc_name_hs, vc_sclb, vc_zqlb)", 4,
                      "ON CONFLICT DO NOTHING");
    for (int i = 0; i < attributes; ++i) {
        char code[16];
        // The letter keeps generated codes apart from those of DemoAttributes, which consist of
        // digits only.
        std::snprintf(code, sizeof code, "G%07d", i + 1);
        // The market changes with every attribute, the kind after each round of 8 markets. For i =
        // 9 both are 2, which gives code G0000010 and the name 深交所债券生成属性10.
        const int market = 1 + i % markets;
        const int kind = 1 + (i / markets) % kinds;
        codes.Text(code)
            .Text(std::string(kMarketShort[market]) + kSecurityKinds[kind - 1].name + "生成属性" + std::to_string(i + 1))
            .Text(std::to_string(market))
            .Text(std::to_string(kind));
        codes.EndRow();
        tick(1);
    }
    codes.Flush();
    // New templates continue after the highest id in the table, so a further run adds to the data
    // of earlier ones.
    std::int64_t id = store.Prepare("SELECT coalesce(max(l_id), 0) FROM templates").ScalarInt();
    // More items than attributes would repeat a code within one template. With no attributes the
    // count is 0 and the loop that divides by `attributes` is not entered.
    const int items = itemsPerTemplate < attributes ? itemsPerTemplate : attributes;
    BatchInsert insert(store, "INSERT INTO items (l_id, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm)", 6);
    for (int t = 0; t < templates; ++t) {
        ++id;
        AddTemplate(store, id, "生成方案" + std::to_string(id), 1);
        for (int i = 0; i < items; ++i) {
            char code[16];
            // Each template starts one code further on and wraps at the end. With 10 attributes
            // and 4 items, t = 8 takes codes 9, 10, 1 and 2.
            std::snprintf(code, sizeof code, "G%07d", (i + t) % attributes + 1);
            // Cycles through the ten values by the same sum, so the first item of t = 3 gets flag
            // 4 with rate 3.
            const ItemValue& v = kValues[(i + t) % std::size(kValues)];
            insert.Int(id).Int(i + 1).Text(code).Int(v.flag).Text(v.rate).OptionalText(v.relief);
            insert.EndRow();
            tick(1);
        }
        // Ends the batch with the template: 100 items go out as 64 and then 36 rows.
        insert.Flush();
        // Items were numbered from 1 directly, without ReserveItemNumbers, so the counter must be
        // set to the last number used; otherwise later items would get numbers already taken.
        store.Prepare("UPDATE item_counters SET l_last_sx = ? WHERE l_id = ?").Bind(1, std::int64_t{items}).Bind(2, id).Exec();
    }
    const std::int64_t seq =
        store.Prepare("SELECT CAST(vc_value AS INTEGER) FROM settings WHERE vc_key = 'TemplateIdSeq'").ScalarInt();
    // The sequence is only ever raised. If it stands at 9 and the last id is 5, it stays at 9.
    if (id > seq)
        SetSetting(store, "TemplateIdSeq", std::to_string(id));
    tx.Commit();
    // Sent after the commit, so this closing 1.0 also tells the caller that the data is stored.
    if (progress)
        progress(1.0);
}

}  // namespace vat
