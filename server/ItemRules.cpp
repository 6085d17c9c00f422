/*
 * Checks the flag, rate and relief code of an item and brings them into the form that is stored.
 * CheckForm applies the rules that need no store, and Check adds the lookup of the relief code.
 * The rate stays text throughout, so no floating-point rounding can change it.
 */
#include "server/ItemRules.h"

#include "server/ParamDoc.h"
#include "server/Refusal.h"
#include "server/Store.h"
#include "server/TextRules.h"

namespace vat {

namespace {

bool IsOfferedFlag(std::int64_t flag)
{
    switch (flag) {
    case 0: case 1: case 2: case 4: case 5: case 6: case 7: case 10: case 11:
        return true;
    default:
        return false;
    }
}

// For these flags a rate of 0 is refused; the other offered flags accept it.
bool NeedsRate(std::int64_t flag)
{
    return flag == 1 || flag == 2 || flag == 4 || flag == 7;
}

bool AllowsRelief(std::int64_t flag)
{
    return flag == 0 || flag == 10 || flag == 11;
}

}  // namespace

// Takes an optional minus, digits and at most one point; a plus sign, a space or an exponent gives
// the empty result. "007.50" becomes "7.5" with decimals 1, ".5" becomes "0.5" and "5." becomes
// "5". On an empty result decimals is left untouched.
std::string ItemValues::CanonicalDecimal(std::string_view text, int& decimals)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    std::string whole;
    std::string fraction;
    bool point = false;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            (point ? fraction : whole) += c;
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return {};
        }
    }
    // Refuses text without a digit, such as "", "-" or ".".
    if (!digits)
        return {};
    const std::size_t firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? "0" : whole.substr(firstNonZero);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    decimals = static_cast<int>(fraction.size());
    std::string out = whole;
    if (!fraction.empty())
        out += "." + fraction;
    // Zero carries no sign, so "-0.00" becomes "0" and is not taken for a negative rate.
    if (negative && out != "0")
        out = "-" + out;
    return out;
}

ItemValues ItemValues::Check(Store& store, std::string_view flag, std::string_view rate,
                             std::string_view relief)
{
    ItemValues v = CheckForm(flag, rate, relief);
    RequireKnownRelief(store, v.relief);
    return v;
}

void ItemValues::RequireKnownRelief(Store& store, const std::string& relief)
{
    // An empty code means none and needs no lookup.
    if (!relief.empty() &&
        store.Prepare("SELECT count(*) FROM relief_codes WHERE vc_jmsxzdm = ?").Bind(1, relief).ScalarInt() == 0)
        throw Refusal("减免性质代码[" + text::Quote(relief) + "]不存在");
}

ItemValues ItemValues::CheckForm(std::string_view flagText, std::string_view rateText, std::string_view relief)
{
    ItemValues v;
    v.flag = ParamDoc::ParseInt("l_jtbz", flagText);
    if (!IsOfferedFlag(v.flag))
        throw Refusal("计提标志[" + text::Quote(flagText) + "]无效，应为0、1、2、4、5、6、7、10、11之一");

    const std::string_view trimmed = text::Trim(rateText);
    int decimals = 0;
    v.rate = CanonicalDecimal(trimmed, decimals);
    if (v.rate.empty())
        throw Refusal("计提比例[" + text::Quote(rateText) + "]不是有效的数字");
    const bool negative = v.rate[0] == '-';
    const std::size_t point = v.rate.find('.');
    // Cuts out the digits before the point: for "-6.5" it starts at 1 and takes 2 - 1 = 1
    // character, "6".
    const std::string whole = v.rate.substr(negative ? 1 : 0, point == std::string::npos ? std::string::npos : point - (negative ? 1 : 0));
    // The length test comes first, so std::stoi sees at most three digits and cannot overflow.
    // "100.00" has already become "100" and passes, while "100.5" still has a point and is
    // refused.
    const bool above100 = whole.size() > 3 || std::stoi(whole) > 100 || (whole == "100" && point != std::string::npos);
    if (negative || above100)
        throw Refusal("计提比例[" + text::Quote(rateText) + "]超出范围[0-100]");
    // Trailing zeros are gone by now, so "6.50000" counts one place and passes, while "6.12345"
    // counts five.
    if (decimals > 4)
        throw Refusal("计提比例[" + text::Quote(rateText) + "]最多保留4位小数");
    // Comparing with "0" is enough, because the canonical form turns every spelling of zero into
    // it.
    if (NeedsRate(v.flag) && v.rate == "0")
        throw Refusal("计提标志[" + std::to_string(v.flag) + "]的计提比例不能为0");

    v.relief = std::string(text::Trim(relief));
    if (!v.relief.empty() && !AllowsRelief(v.flag))
        throw Refusal("计提标志[" + std::to_string(v.flag) + "]不能设置减免性质代码[" + text::Quote(v.relief) + "]");
    return v;
}

}  // namespace vat
