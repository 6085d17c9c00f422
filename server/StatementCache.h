#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vat {

struct SqlTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Prepared statements of one connection by their SQL text; looked up without copying the text,
// since some methods prepare the same statement once per row.
template <typename StatementType>
using StatementCache =
    std::unordered_map<std::string, std::unique_ptr<StatementType>, SqlTextHash, std::equal_to<>>;

}  // namespace vat
