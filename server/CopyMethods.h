#pragma once

namespace vat {

struct MethodContext;

// Copying items into other templates: the targets offered, the conflict report, the copy.
class CopyMethods {
public:
    static void Targets(MethodContext& ctx);  // Zzsjsfapz_CopyTo_MBName
    static void Alerts(MethodContext& ctx);   // Zzsjsfapz_CopyTo_Alerts
    static void CopyTo(MethodContext& ctx);   // Zzsjsfapz_CopyTo
};

}  // namespace vat
