#pragma once

namespace vat {

class Store;

// The store's tables, created on first open and migrated forward by the version kept in
// vat_schema_version.
class Schema {
public:
    static constexpr int kVersion = 1;

    // The stored version, 0 when the store has no schema yet.
    static int StoredVersion(Store& store);
    // Creates or migrates the schema to kVersion inside one transaction. Throws StoreError
    // when the stored version is newer than this code knows.
    static void Upgrade(Store& store);
    // The per-connection scratch table that copies stage their items in.
    static void PrepareSession(Store& store);
};

}  // namespace vat
