/*
 * Builds a SQLite file with one full template and five empty ones, then forks a child per round
 * that copies the full one into the five, and kills it after a longer delay each time. After every
 * round the parent reopens the file, runs SQLite's integrity check, counts the copied items and
 * clears them again. The request text is built before the first fork, so each child inherits it
 * ready-made.
 */
#include "ServerFixture.h"

#include "server/DemoData.h"
#include "server/Store.h"
#include "server/StoreFactory.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vat;
using namespace vat::test;

// A desktop process killed in the middle of a large copy: after reopening, the copy is there
// entirely or not at all, and the file is sound.
TEST(KilledCopy, LeavesAllOrNothingAndASoundFile)
{
    constexpr int kItems = 20000;
    constexpr int kTargets = 5;
    const std::string dir = TempDir();
    const std::string path = dir + "/killed.sqlite";
    std::string doc;
    {
        // This scope ends the connection before the first fork, because an open SQLite connection
        // must not be carried into a child process.
        std::string error;
        auto store = OpenStore(path, StoreOptions{}, error);
        ASSERT_TRUE(store) << error;
        DemoData::Generate(*store, kItems, 1, kItems);   // template 4, the source
        DemoData::Generate(*store, 0, kTargets, 0);      // templates 5 to 9, empty
        // One Item per target and code: 5 x 20000 = 100000 elements, G0000001 to G0020000 under
        // each target.
        doc = "<Param l_id_old=\"4\">";
        for (int t = 5; t < 5 + kTargets; ++t)
            for (int i = 1; i <= kItems; ++i) {
                char code[16];
                std::snprintf(code, sizeof code, "G%07d", i);
                doc += "<Item l_id=\"" + std::to_string(t) + "\" vc_code=\"" + code + "\"/>";
            }
        doc += "</Param>";
    }
    int killed = 0;
    for (const int delayMs : {0, 40, 120, 300}) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string error, reply;
            auto transport = InProcessTransport::Open(path, "admin", error);
            if (!transport)
                _exit(3);
            (void)!write(ready[1], "x", 1);
            const int rc = transport->Call("Zzsjsfapz_CopyTo", doc, reply, error);
            // _exit skips the exit handlers and destructors inherited from the parent, so the
            // child does not run gtest's own shutdown.
            _exit(rc < 0 ? 4 : 0);
        }
        char byte;
        // Waits until the child has the store open, so the delay runs from the start of the copy
        // and not from the fork.
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // A child that has already ended is still unreaped here, so the signal changes nothing and
        // waitpid reports its own exit code.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(ready[0]);
        close(ready[1]);
        if (WIFSIGNALED(status))
            ++killed;
        else
            ASSERT_EQ(WEXITSTATUS(status), 0) << "the copy itself failed";

        std::string error;
        auto store = OpenStore(path, StoreOptions{}, error);
        ASSERT_TRUE(store) << error;
        Statement& check = store->Prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.Step());
        EXPECT_EQ(check.Text(0), "ok");
        while (check.Step()) {
        }
        const std::int64_t copied = store->Prepare("SELECT count(*) FROM items WHERE l_id >= 5").ScalarInt();
        EXPECT_TRUE(copied == 0 || copied == std::int64_t{kItems} * kTargets) << copied << " after " << delayMs << " ms";
        // Start the next round from empty targets.
        store->Prepare("DELETE FROM items WHERE l_id >= 5").Exec();
        store->Prepare("UPDATE item_counters SET l_last_sx = 0 WHERE l_id >= 5").Exec();
    }
    // If every copy ended before its kill, the rounds above would pass without having tested
    // anything.
    EXPECT_GT(killed, 0) << "no round was killed before the copy ended";
    std::filesystem::remove_all(dir);
}
