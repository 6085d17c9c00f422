#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vat {

// The XML parameter of one business method, read with typed getters. Every getter refuses
// (throws Refusal) with a text naming the attribute and the value when the input is wrong.
class ParamDoc {
public:
    // Parses `text` as UTF-8 whatever its declaration says; the root must be one of `roots`.
    ParamDoc(std::string_view text, std::initializer_list<const char*> roots = {"Param"});

    pugi::xml_node root() const { return m_root; }

    std::string_view Text(const char* name) const;               // required
    std::string_view TextOr(const char* name, std::string_view fallback) const;
    std::int64_t Int(const char* name) const;                    // required integer
    std::vector<std::int64_t> IntList(const char* name) const;   // "3,7,12", at least one
    std::vector<std::string> CodeList(const char* name) const;   // "'A01','B02'", at least one

    static std::int64_t ParseInt(const char* name, std::string_view value);
    static std::string_view Attribute(pugi::xml_node node, const char* name);  // required

private:
    pugi::xml_document m_doc;
    pugi::xml_node m_root;
};

}  // namespace vat
