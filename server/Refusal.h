#pragma once

#include <stdexcept>
#include <string>

namespace vat {

// A business method refusing its call; the text is shown to the user as it is.
class Refusal : public std::runtime_error {
public:
    explicit Refusal(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace vat
