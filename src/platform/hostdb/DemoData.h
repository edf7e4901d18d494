#pragma once
// Demo data for a host database: companies, users and their rights, suppliers with branches
// and head offices, and a year of purchase orders with items. Deterministic from the seed.

#include <QString>

#include <cstdint>

struct sqlite3;

namespace hostdb {

struct DemoOptions {
    std::uint64_t seed = 1;
    // About this many order items; orders and suppliers grow in proportion.
    std::int64_t items = 100000;
    int year = 2025;
};

struct DemoSummary {
    int companies = 0;
    std::int64_t suppliers = 0;
    std::int64_t orders = 0;
    std::int64_t items = 0;
};

// Fills an empty host database (schema already created). Throws db::EDatabaseError when the
// database already holds suppliers or orders.
DemoSummary FillDemoData(sqlite3 *handle, const DemoOptions &options);

} // namespace hostdb
