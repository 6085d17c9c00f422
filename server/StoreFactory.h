#pragma once

#include <memory>
#include <string>

namespace vat {

class Store;

struct StoreOptions {
    bool create = true;           // a missing SQLite file is created
    bool seedDemoWhenNew = true;  // and filled with the demo data
};

// Opens a store by URL: a plain path or "sqlite:PATH" is SQLite, "postgresql://..." is
// PostgreSQL. Creates or migrates the schema. An existing file that is not one of our stores,
// or one with a newer schema, is refused untouched. Returns null with `error` set on failure.
std::unique_ptr<Store> OpenStore(const std::string& url, const StoreOptions& options, std::string& error);

bool IsPostgresUrl(const std::string& url);

}  // namespace vat
