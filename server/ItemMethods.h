#pragma once

namespace vat {

struct MethodContext;

// The items of one template: list, read, free codes, relief codes, add, edit, delete,
// and the public template's fill-up.
class ItemMethods {
public:
    static void List(MethodContext& ctx);                // getZzsjsfapz
    static void Item(MethodContext& ctx);                // Zzsjsfapz_item
    static void FreeCodes(MethodContext& ctx);           // ZzsjsfapzVc_code_item
    static void ReliefCodes(MethodContext& ctx);         // GetJmsxzdm_Zzsjsfapz
    static void Add(MethodContext& ctx);                 // AddZzsjsfapz, runs its own transaction
    static void Update(MethodContext& ctx);              // updateZzsjsfapz
    static void UpdateBatch(MethodContext& ctx);         // updateZzsjsfapzBatch
    static void Delete(MethodContext& ctx);              // DeleteZzsjsfapz_Item
    static void FillPublicTemplate(MethodContext& ctx);  // setVcCodeHSToCommon

private:
    static void AddInTransaction(MethodContext& ctx);
    static bool AddInOneStatement(MethodContext& ctx);
};

}  // namespace vat
