#pragma once

#include <string>

namespace vat {

// How a business method reaches the server. The host library runs every call through one
// transport: in-process over a store by default, a scripted one in tests.
class Transport {
public:
    virtual ~Transport() = default;

    // Runs one business method. `param` is the XML parameter text (UTF-8, may be empty).
    // Returns 0 or more on success with `reply` set (the reply row format, UTF-8); a negative
    // number on a refusal, with `error` set to a Chinese text naming the offending value.
    virtual int Call(const std::string& method, const std::string& param,
                     std::string& reply, std::string& error) = 0;
};

}  // namespace vat
