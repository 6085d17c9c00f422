#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vat {

struct MethodContext;
class Store;

// The templates themselves: list, new id, create, rename, copy, delete, and their account sets.
class TemplateMethods {
public:
    static void List(MethodContext& ctx);             // Zzsjsfapz_List
    static void NewId(MethodContext& ctx);            // ZzsjsfapzNewID
    static void Add(MethodContext& ctx);              // Zzsjsfapz_Add
    static void Update(MethodContext& ctx);           // Zzsjsfapz_Update
    static void Copy(MethodContext& ctx);             // Zzsjsfapz_Copy
    static void Delete(MethodContext& ctx);           // DeleteZzsjsfapz
    static void UserAccountSets(MethodContext& ctx);  // ZzsjsfapzAccount_UserZTItem

    // The checked, trimmed template name; refuses an empty, too long or taken name.
    static std::string CheckName(Store& store, std::string_view name, std::int64_t ownId);

private:
    static std::int64_t TypeOf(std::string_view text, const char* attribute);
    static void ClaimReservedId(Store& store, std::int64_t id);
    static void Create(Store& store, std::int64_t id, const std::string& name, std::int64_t type);
    static void AssignAccountSets(MethodContext& ctx, std::int64_t templateId,
                                  const std::vector<std::int64_t>& accountSets);
};

}  // namespace vat
