#pragma once

#include "server/InProcessTransport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vat::test {

struct Result {
    int rc = 0;
    std::string reply;
    std::string error;
    bool ok() const { return rc >= 0; }
};

using Row = std::map<std::string, std::string>;

// Rows of a reply, attribute name -> value; a null value is absent from the map.
std::vector<Row> Rows(const std::string& reply);

// One test against a fresh store: "sqlite" (a temp file) or "postgres" (a schema of its own
// in the cluster of VAT_TEST_PG_URL; skipped when that is unset). Seeded with the demo data.
class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool postgres() const { return GetParam() == "postgres"; }
    // A connection as `user` (on PostgreSQL: as that role).
    std::unique_ptr<InProcessTransport> OpenAs(const std::string& user);
    Result Call(const std::string& method, const std::string& param = {});
    Result CallAs(InProcessTransport& t, const std::string& method, const std::string& param = {});
    std::vector<Row> Query(const std::string& method, const std::string& param = {});
    // Every table's rows as text, to prove that a refused call changed nothing.
    std::string Snapshot();
    std::int64_t Scalar(const std::string& sql);

    std::string m_url;     // of the store under test
    std::unique_ptr<InProcessTransport> m_admin;  // user "admin" (SQLite) / the cluster owner

private:
    std::string m_dir;
    std::string m_schema;
    std::string m_adminUrl;
};

// Declares a suite of ServerTest cases run once per store.
#define VAT_STORE_SUITE(Suite)                                                                  \
    class Suite : public ::vat::test::ServerTest {};                                            \
    INSTANTIATE_TEST_SUITE_P(Stores, Suite,                                                     \
                             ::testing::Values(std::string("sqlite"), std::string("postgres")), \
                             [](const ::testing::TestParamInfo<std::string>& info) { return info.param; })

std::string PgUrlFor(const std::string& baseUrl, const std::string& role, const std::string& schema);
std::string TempDir();

}  // namespace vat::test
