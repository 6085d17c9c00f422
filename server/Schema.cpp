/*
 * Creates the tables, moves them forward by version, and prepares each connection's scratch table.
 * Upgrade reads the stored version, refuses one that is too new, and applies the missing
 * migrations in order before committing. PrepareSession stands apart from versioning: its table is
 * temporary and belongs to one connection, so each connection needs the call. Where the two
 * databases differ, the store's dialect decides.
 */
#include "server/Schema.h"

#include "server/Store.h"

#include <string>

namespace vat {

namespace {

// Version 1. The text is the same for both dialects; NUMERIC(9,4) keeps rates exact on
// PostgreSQL and within the exact range of a double on SQLite.
const char* const kCreateV1 = R"SQL(
CREATE TABLE vat_schema_version (l_version INTEGER NOT NULL);
CREATE TABLE settings (vc_key TEXT PRIMARY KEY, vc_value TEXT NOT NULL);
CREATE TABLE account_sets (l_id INTEGER PRIMARY KEY, vc_name TEXT NOT NULL);
CREATE TABLE templates (
  l_id INTEGER PRIMARY KEY,
  vc_name_mb TEXT NOT NULL UNIQUE,
  l_type INTEGER NOT NULL);
CREATE TABLE template_ids (l_id INTEGER PRIMARY KEY);
CREATE TABLE item_counters (
  l_id INTEGER PRIMARY KEY REFERENCES templates(l_id) ON DELETE CASCADE,
  l_last_sx INTEGER NOT NULL);
CREATE TABLE template_account_sets (
  l_id INTEGER NOT NULL REFERENCES templates(l_id) ON DELETE CASCADE,
  l_ztbh INTEGER NOT NULL UNIQUE REFERENCES account_sets(l_id),
  PRIMARY KEY (l_id, l_ztbh));
CREATE TABLE attributes (
  vc_code TEXT PRIMARY KEY,
  vc_name_hs TEXT NOT NULL,
  vc_sclb TEXT,
  vc_zqlb TEXT);
CREATE TABLE relief_codes (vc_jmsxzdm TEXT PRIMARY KEY, vc_name TEXT NOT NULL);
CREATE TABLE items (
  l_id INTEGER NOT NULL REFERENCES templates(l_id) ON DELETE CASCADE,
  l_sx INTEGER NOT NULL,
  vc_code TEXT NOT NULL REFERENCES attributes(vc_code),
  l_jtbz INTEGER NOT NULL,
  en_zzsl NUMERIC(9,4) NOT NULL,
  vc_jmsxzdm TEXT REFERENCES relief_codes(vc_jmsxzdm),
  PRIMARY KEY (l_id, l_sx),
  UNIQUE (l_id, vc_code));
CREATE TABLE dictionaries (
  vc_dict TEXT NOT NULL,
  vc_code TEXT NOT NULL,
  vc_name TEXT NOT NULL,
  l_order INTEGER NOT NULL,
  PRIMARY KEY (vc_dict, vc_code));
CREATE TABLE users (
  vc_code TEXT PRIMARY KEY,
  vc_name TEXT NOT NULL,
  l_rights INTEGER NOT NULL DEFAULT 0);
CREATE TABLE user_account_sets (
  vc_user TEXT NOT NULL REFERENCES users(vc_code) ON DELETE CASCADE,
  l_ztbh INTEGER NOT NULL REFERENCES account_sets(l_id),
  PRIMARY KEY (vc_user, l_ztbh));
INSERT INTO vat_schema_version (l_version) VALUES (1);
)SQL";

// Migrations[i] takes the schema from version i to i + 1; [0] creates it.
const char* const kMigrations[] = {kCreateV1};
// A new migration and a higher kVersion must come together, or the build stops here.
static_assert(sizeof(kMigrations) / sizeof(kMigrations[0]) == Schema::kVersion);

// Asks the catalog instead of querying the table itself: on PostgreSQL a query on a missing table
// is an error that would abort the surrounding transaction.
bool HasVersionTable(Store& store)
{
    if (store.dialect() == Dialect::Sqlite)
        return store.Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                             "name = 'vat_schema_version'")
                   .ScalarInt() > 0;
    // Limited to the current schema, where unqualified CREATE TABLE statements put their tables,
    // so a table of the same name in another schema does not count.
    return store.Prepare("SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                         "current_schema() AND table_name = 'vat_schema_version'")
               .ScalarInt() > 0;
}

}  // namespace

// Tells an empty store from a versioned one. The table check has to come first, since the version
// query fails on a store without tables.
int Schema::StoredVersion(Store& store)
{
    if (!HasVersionTable(store))
        return 0;
    return static_cast<int>(store.Prepare("SELECT max(l_version) FROM vat_schema_version").ScalarInt());
}

void Schema::Upgrade(Store& store)
{
    Transaction tx(store, true);
    if (store.dialect() == Dialect::Postgres) {
        // Two first opens at once must not both create the tables.
        store.Prepare("SELECT pg_advisory_xact_lock(7366001)").Exec();
    }
    const int stored = StoredVersion(store);
    if (stored > kVersion)
        throw StoreError(StoreError::Kind::General,
                         "数据结构版本[" + std::to_string(stored) + "]比本程序支持的版本[" +
                             std::to_string(kVersion) + "]新，请升级程序");
    // Starting from 0, the loop runs kMigrations[0] and ends at version 1. A store already at
    // kVersion skips it entirely.
    for (int v = stored; v < kVersion; ++v) {
        store.ExecScript(kMigrations[v]);
        // The creating script inserts its own version row, so only later steps update it: a step
        // from 1 to 2 would write 2.
        if (v > 0)
            store.Prepare("UPDATE vat_schema_version SET l_version = ?").Bind(1, std::int64_t{v + 1}).Exec();
    }
    tx.Commit();
}

// May be called again on the same connection: the table is then kept together with its rows, so
// this does not empty it. On PostgreSQL the message level is raised first, which keeps the
// "already exists" notice quiet. On SQLite the temp_store setting has to come before the table,
// because changing it drops existing temporary tables.
void Schema::PrepareSession(Store& store)
{
    // One row per (target, code): a code listed twice for a target is staged once. l_pos is
    // the code's place among its target's codes, in document order.
    if (store.dialect() == Dialect::Postgres)
        store.ExecScript("SET client_min_messages = warning;"
                         "CREATE TEMP TABLE IF NOT EXISTS copy_items ("
                         "l_ord INTEGER NOT NULL, l_pos INTEGER NOT NULL, l_id INTEGER NOT NULL, vc_code TEXT NOT NULL, "
                         "PRIMARY KEY (l_id, vc_code))");
    else
        store.ExecScript("PRAGMA temp_store = MEMORY;"
                         "CREATE TEMP TABLE IF NOT EXISTS copy_items ("
                         "l_ord INTEGER NOT NULL, l_pos INTEGER NOT NULL, l_id INTEGER NOT NULL, vc_code TEXT NOT NULL, "
                         "PRIMARY KEY (l_id, vc_code)) WITHOUT ROWID");
}

}  // namespace vat
