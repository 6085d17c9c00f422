#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vat {

class Store;

// The values of one item, checked: flag one of those the module offers, rate a plain
// decimal from 0 to 100 with at most four places (above 0 for the accrual flags), relief
// code empty or known and only with flags 0, 10, 11.
struct ItemValues {
    std::int64_t flag = 0;
    std::string rate;    // canonical decimal text, "6.5"
    std::string relief;  // empty: none

    // Refuses values that break the rules; `store` checks that the relief code is known.
    static ItemValues Check(Store& store, std::string_view flag, std::string_view rate,
                            std::string_view relief);
    // The same rules but the relief code's existence, which the caller checks.
    static ItemValues CheckForm(std::string_view flag, std::string_view rate, std::string_view relief);
    static void RequireKnownRelief(Store& store, const std::string& relief);
    // The canonical text of a plain decimal, or empty when `text` is not one.
    static std::string CanonicalDecimal(std::string_view text, int& decimals);
};

}  // namespace vat
