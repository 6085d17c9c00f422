/*
 * Races in-process clients against one store, one thread per client, and checks the tables after
 * the threads have joined. Each test opens its sessions and fetches what it needs on the main
 * thread, and a barrier then releases the workers together so that their calls overlap. A worker
 * uses its own session and writes only to its own slot of the result arrays, so the arrays need no
 * lock. No assertion runs until the joins are done.
 */
#include "ServerFixture.h"

#include "server/Store.h"

#include <barrier>
#include <set>
#include <thread>

using namespace vat::test;

VAT_STORE_SUITE(Concurrency);

TEST_P(Concurrency, EightClientsAddingToOneTemplateGetDistinctNumbers)
{
    constexpr int kClients = 8;
    constexpr int kEach = 50;
    {
        vat::Store& store = m_admin->store();
        // The block ends the transaction before any client starts. The 400 codes it adds, C1000 to
        // C1399, let each add name a different code, so the clients compete for the item number
        // alone.
        vat::Transaction tx(store, true);
        for (int i = 0; i < kClients * kEach; ++i)
            store.Prepare("INSERT INTO attributes (vc_code, vc_name_hs, vc_sclb, vc_zqlb) VALUES (?, ?, '1', '1')")
                .Bind(1, "C" + std::to_string(1000 + i))
                .Bind(2, "并发属性" + std::to_string(i))
                .Exec();
        tx.Commit();
    }
    const std::int64_t before = Scalar("SELECT count(*) FROM items WHERE l_id = 3");
    std::vector<std::unique_ptr<vat::InProcessTransport>> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(OpenAs("zhangsan"));
        ASSERT_TRUE(clients.back());
    }
    std::barrier start(kClients);
    // Threads may write neighbouring int elements at the same time. A vector of bool would not
    // allow that, because it packs several flags into one byte.
    std::vector<int> failures(kClients, 0);
    std::vector<std::string> lastError(kClients);
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            start.arrive_and_wait();
            for (int i = 0; i < kEach; ++i) {
                std::string reply, error;
                // Client 2 on pass 5 sends C1105, from 1000 + 2 * 50 + 5, so no two clients send
                // the same code.
                const std::string param = "<Param l_id=\"3\" vc_code=\"C" + std::to_string(1000 + c * kEach + i) +
                                          "\" l_jtbz=\"1\" en_zzsl=\"6\" vc_jmsxzdm=\"\"/>";
                if (clients[c]->Call("AddZzsjsfapz", param, reply, error) < 0) {
                    ++failures[c];
                    lastError[c] = error;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    for (int c = 0; c < kClients; ++c)
        EXPECT_EQ(failures[c], 0) << lastError[c];
    EXPECT_EQ(Scalar("SELECT count(*) FROM items WHERE l_id = 3"), before + kClients * kEach);
    EXPECT_EQ(Scalar("SELECT count(DISTINCT l_sx) FROM items WHERE l_id = 3"), before + kClients * kEach);
    // The maximum equals the row count only if template 3 was numbered from 1 without gaps
    // beforehand.
    EXPECT_EQ(Scalar("SELECT max(l_sx) FROM items WHERE l_id = 3"), before + kClients * kEach);
}

TEST_P(Concurrency, TwoClientsClaimingOneAccountSetOneWins)
{
    auto a = OpenAs("admin");
    auto b = OpenAs("admin");
    ASSERT_TRUE(a && b);
    // The second round reuses both sessions, so the client that lost the first round must still be
    // able to work.
    for (const char* set : {"9", "12"}) {
        std::string ids[2];
        vat::InProcessTransport* clients[2] = {a.get(), b.get()};
        for (int i = 0; i < 2; ++i)
            ids[i] = Rows(CallAs(*clients[i], "ZzsjsfapzNewID").reply).at(0).at("l_id");
        std::barrier start(2);
        Result results[2];
        std::thread threads[2];
        for (int i = 0; i < 2; ++i) {
            threads[i] = std::thread([&, i] {
                const std::string doc = "<NewAccount AccountID=\"" + ids[i] + "\" AccountName=\"争用方案" + ids[i] +
                                        "\" MbID=\"1\" sL_type=\"1\" ZTBH=\"" + set + "\"/>";
                start.arrive_and_wait();
                results[i].rc = clients[i]->Call("Zzsjsfapz_Add", doc, results[i].reply, results[i].error);
            });
        }
        for (auto& t : threads)
            t.join();
        // This has to be an ASSERT, because the winner index below means nothing when both calls
        // succeed or both fail.
        ASSERT_NE(results[0].ok(), results[1].ok()) << results[0].error << " / " << results[1].error;
        const int winner = results[0].ok() ? 0 : 1;
        // The text stops after the set number and leaves out the closing bracket, since the
        // message may carry the set's name there.
        EXPECT_NE(results[1 - winner].error.find(std::string("账套[") + set), std::string::npos) << results[1 - winner].error;
        EXPECT_NE(results[1 - winner].error.find("已属于方案模板[争用方案" + ids[winner] + "]"), std::string::npos)
            << results[1 - winner].error;
        EXPECT_EQ(Scalar("SELECT count(*) FROM templates WHERE l_id = " + ids[1 - winner]), 0) << "nothing half done";
    }
}
