/*
 * Turns the XML argument of a call into checked values. The constructor validates the bytes,
 * parses them and settles on the root element; the getters then read attributes of that root. Int,
 * IntList and CodeList fetch their raw text through Text, which goes through Attribute, so a
 * missing attribute is refused in one place. Views of attribute values point into the parsed
 * document, so they must not outlive the ParamDoc.
 */
#include "server/ParamDoc.h"

#include "server/Refusal.h"
#include "server/TextRules.h"

#include <charconv>

namespace vat {

namespace {

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

ParamDoc::ParamDoc(std::string_view text, std::initializer_list<const char*> roots)
{
    // Checked up front, so no stray byte reaches a query or a stored text.
    if (!text::IsValidUtf8(text))
        throw Refusal("参数不是有效的UTF-8文本");
    // The parser works on its own copy of the buffer, so the caller's text may go away once
    // construction is over.
    const pugi::xml_parse_result result =
        m_doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        throw Refusal(std::string("参数不是有效的XML: ") + result.description() + "，位置" +
                      std::to_string(result.offset));
    m_root = m_doc.document_element();
    std::string expected;
    for (const char* name : roots) {
        if (std::string_view(m_root.name()) == name)
            return;
        // Builds the list for the refusal: roots A and B that both fail to match give "A/B".
        expected += expected.empty() ? name : std::string("/") + name;
    }
    throw Refusal("参数的根元素应为[" + expected + "]，实际为[" + text::Quote(m_root.name()) + "]");
}

std::string_view ParamDoc::Attribute(pugi::xml_node node, const char* name)
{
    const pugi::xml_attribute attr = node.attribute(name);
    // Only an absent attribute is refused here; one that is present but empty comes back as an
    // empty view.
    if (!attr)
        throw Refusal(std::string("参数缺少属性[") + name + "]");
    return attr.value();
}

std::string_view ParamDoc::Text(const char* name) const
{
    return Attribute(m_root, name);
}

std::string_view ParamDoc::TextOr(const char* name, std::string_view fallback) const
{
    const pugi::xml_attribute attr = m_root.attribute(name);
    // The fallback stands in for an absent attribute only. A present, empty one yields empty text.
    return attr ? std::string_view(attr.value()) : fallback;
}

std::int64_t ParamDoc::ParseInt(const char* name, std::string_view value)
{
    const std::string_view digits = TrimBlanks(value);
    std::int64_t number = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, number);
    // The whole trimmed text must be consumed, so "12x" stops early and is refused, and a leading
    // plus sign is not accepted. Parsing is 64-bit but the accepted range is 32-bit: 2147483648
    // parses and is still refused.
    if (digits.empty() || ec != std::errc() || ptr != end || number < INT32_MIN || number > INT32_MAX)
        throw Refusal(std::string("参数[") + name + "]的值[" + text::Quote(value) + "]不是整数");
    return number;
}

std::int64_t ParamDoc::Int(const char* name) const
{
    return ParseInt(name, Text(name));
}

std::vector<std::int64_t> ParamDoc::IntList(const char* name) const
{
    const std::string_view list = Text(name);
    if (TrimBlanks(list).empty())
        throw Refusal(std::string("参数[") + name + "]的列表为空");
    std::vector<std::int64_t> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        // With "3, 12" the first piece is "3" and start becomes 2; the second is " 12", which
        // ParseInt trims. An empty piece, as in "3,,7" or after a trailing comma, is refused
        // there. Order and duplicates are kept.
        const std::string_view piece = list.substr(start, comma == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : comma - start);
        values.push_back(ParseInt(name, piece));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return values;
}

// Each code in single quotes, a quote inside a code doubled, codes separated by commas.
std::vector<std::string> ParamDoc::CodeList(const char* name) const
{
    const std::string_view list = Text(name);
    auto malformed = [&] {
        return Refusal(std::string("参数[") + name + "]的代码列表[" + text::Quote(list) +
                       "]格式错误，应为'代码1','代码2'");
    };
    if (TrimBlanks(list).empty())
        throw Refusal(std::string("参数[") + name + "]的列表为空");
    std::vector<std::string> codes;
    std::size_t i = 0;
    while (true) {
        while (i < list.size() && list[i] == ' ')
            ++i;
        if (i >= list.size() || list[i] != '\'')
            throw malformed();
        ++i;
        std::string code;
        bool closed = false;
        while (i < list.size()) {
            if (list[i] == '\'') {
                // A quote followed by another is one literal quote and the code goes on; a lone
                // quote ends it. So 'A''1', 'B' yields A'1 and B.
                if (i + 1 < list.size() && list[i + 1] == '\'') {
                    code += '\'';
                    i += 2;
                    continue;
                }
                ++i;
                closed = true;
                break;
            }
            code += list[i++];
        }
        if (!closed)
            throw malformed();
        codes.push_back(std::move(code));
        while (i < list.size() && list[i] == ' ')
            ++i;
        // The list may end only here, after a closed code. After a comma the loop demands another
        // opening quote, so a trailing comma is malformed.
        if (i == list.size())
            break;
        if (list[i] != ',')
            throw malformed();
        ++i;
    }
    return codes;
}

}  // namespace vat
