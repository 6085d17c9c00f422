#pragma once

#include <string>
#include <string_view>

namespace vat {

class Store;

// What one business-method call works with: the store (inside the call's transaction), the
// user it runs for, its parameter text and the reply it fills.
struct MethodContext {
    Store& store;
    const std::string& user;
    std::string_view param;
    std::string& reply;
};

}  // namespace vat
