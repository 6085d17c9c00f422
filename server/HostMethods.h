#pragma once

namespace vat {

struct MethodContext;

// The host's own services from the store: rights word, dictionaries, feature list, clock.
class HostMethods {
public:
    static void RightsWord(MethodContext& ctx);
    static void Dictionary(MethodContext& ctx);
    static void SysInfo(MethodContext& ctx);
    static void DatabaseDate(MethodContext& ctx);
};

}  // namespace vat
