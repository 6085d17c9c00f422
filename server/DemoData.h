#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vat {

class Store;

// What a store holds besides its schema. Each function runs in its own transaction.
class DemoData {
public:
    // The public template, the dictionaries, the relief codes and the settings: what every
    // store needs before the first call.
    static void InitReference(Store& store);
    // Account sets, attribute codes, users, three templates with items. On PostgreSQL the
    // connection's role also becomes a user with full rights, so the demo works for it.
    static void SeedDemo(Store& store);
    // Bulk data for benchmarks and large lists: `attributes` codes, `templates` templates
    // of `itemsPerTemplate` items each; `progress` is told the share done (0 to 1).
    static void Generate(Store& store, int attributes, int templates, int itemsPerTemplate,
                         const std::function<void(double)>& progress = {});
};

}  // namespace vat
