#pragma once

#include "server/Transport.h"

#include <memory>
#include <string>

namespace vat {

class Store;

// Runs business methods in this process, against a store opened by URL. Each call is one
// transaction: all of its work or none of it.
class InProcessTransport : public vat::Transport {
public:
    // Null with `error` set when the store cannot be opened. `user` names the host's user
    // for SQLite; on PostgreSQL the user is the connection's role and `user` is ignored.
    static std::unique_ptr<InProcessTransport> Open(const std::string& storeUrl,
                                                    const std::string& user, std::string& error);
    // Over a store already open (tests, tools).
    InProcessTransport(std::unique_ptr<Store> store, const std::string& user);
    ~InProcessTransport() override;

    int Call(const std::string& method, const std::string& param, std::string& reply,
             std::string& error) override;

    const std::string& user() const { return m_user; }
    Store& store() { return *m_store; }

private:
    std::unique_ptr<Store> m_store;
    std::string m_user;
};

}  // namespace vat
