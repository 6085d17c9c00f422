/*
 * Puts a scripted layer in front of a vat::Transport so that a test decides which methods fail or
 * get a canned reply. Call records the method and parameter, then looks for a handler under the
 * exact method name, then falls through to the next transport, and ends with -1 if it finds
 * neither. On, Refuse and Reply fill one handler map, so they have to run before the request they
 * should answer. TempStore supplies the real transport for the end of that chain, opened on a
 * database file in its own folder.
 */
#pragma once

// Test transports: a real store in a temporary folder, and a script that answers chosen
// methods itself (to make the server fail) and passes the rest on, recording every call.

#include "server/InProcessTransport.h"
#include "server/Transport.h"

#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct RecordedCall {
    std::string method;
    std::string param;
};

class ScriptedTransport : public vat::Transport {
public:
    using Handler = std::function<int(const std::string& param, std::string& reply, std::string& error)>;

    explicit ScriptedTransport(std::shared_ptr<vat::Transport> next = nullptr) : m_next(std::move(next)) {}

    // A later registration for the same method replaces the earlier one, so a test can refuse a
    // call first and let it succeed afterwards.
    void On(const std::string& method, Handler handler) { m_handlers[method] = std::move(handler); }
    void Refuse(const std::string& method, const std::string& error)
    {
        On(method, [error](const std::string&, std::string&, std::string& e) { e = error; return -1; });
    }
    void Reply(const std::string& method, const std::string& reply)
    {
        On(method, [reply](const std::string&, std::string& r, std::string&) { r = reply; return 0; });
    }

    int Call(const std::string& method, const std::string& param, std::string& reply, std::string& error) override
    {
        // Recorded before a handler or the next transport runs, so a refused call counts too:
        // CountOf gives attempts, not successes.
        calls.push_back({method, param});
        if (auto it = m_handlers.find(method); it != m_handlers.end())
            return it->second(param, reply, error);
        if (m_next)
            return m_next->Call(method, param, reply, error);
        error = "no script for " + method;
        return -1;
    }

    int CountOf(const std::string& method) const
    {
        int n = 0;
        for (const auto& call : calls)
            n += call.method == method ? 1 : 0;
        return n;
    }

    // Oldest call first; a search for the latest call has to run from the back.
    std::vector<RecordedCall> calls;

private:
    std::shared_ptr<vat::Transport> m_next;
    std::map<std::string, Handler> m_handlers;
};

// A fresh embedded store with the demo data, removed with the object.
class TempStore {
public:
    explicit TempStore(const std::string& user = "admin")
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        path = m_dir.filePath(QStringLiteral("store.sqlite")).toStdString();
        std::string error;
        transport = vat::InProcessTransport::Open(path, user, error);
        if (!transport)
            throw std::runtime_error("cannot open store: " + error);
    }

    std::string path;
    std::shared_ptr<vat::Transport> transport;

private:
    QTemporaryDir m_dir;
};
