// vatctl: runs business methods and maintains stores from the command line.
#include "server/DefaultStorePath.h"
#include "server/DemoData.h"
#include "server/InProcessTransport.h"
#include "server/Store.h"
#include "server/StoreFactory.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Exit codes: 1 means the business method ran and refused; 2 covers wrong usage, a store that
// would not open and exceptions, so scripts can tell them apart.
constexpr int kRefused = 1;
constexpr int kUsage = 2;

// Returns the exit code so that callers can write return Usage(). The text goes to stderr, which
// keeps stdout for replies.
int Usage()
{
    std::cerr << "usage: vatctl [--store URL] [--user CODE] call METHOD [PARAM]\n"
                 "       vatctl [--store URL] init\n"
                 "       vatctl [--store URL] seed\n"
                 "       vatctl [--store URL] generate --attributes N --templates T --items-per-template M\n"
                 "URL: a file path, sqlite:PATH or postgresql://...; default "
              << vat::DefaultStorePath() << "\n";
    return kUsage;
}

// An empty store means the default path, which Parse fills in. args[0] is the command and the rest
// are its own arguments.
struct Options {
    std::string store;
    std::string user = "admin";
    std::vector<std::string> args;
};

// Picks --store and --user out from any position and keeps the remaining words in order, including
// options such as --templates that Generate reads itself. False means help was asked for or no
// command was given.
bool Parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--store" || a == "--user") && i + 1 < argc) {
            (a == "--store" ? o.store : o.user) = argv[++i];
        } else if (a == "--help" || a == "-h") {
            return false;
        } else {
            o.args.push_back(a);
        }
    }
    if (o.store.empty())
        o.store = vat::DefaultStorePath();
    return !o.args.empty();
}

// The seed flag matters just for a store file that does not exist yet, which is created in either
// case. Returns null once the error has been printed.
std::unique_ptr<vat::Store> OpenOrReport(const std::string& url, bool seed)
{
    std::string error;
    vat::StoreOptions options;
    options.seedDemoWhenNew = seed;
    std::unique_ptr<vat::Store> store = vat::OpenStore(url, options, error);
    if (!store)
        std::cerr << "vatctl: " << error << "\n";
    return store;
}

int Call(const Options& o)
{
    // The command and the method are required, the parameter text is optional.
    if (o.args.size() < 2 || o.args.size() > 3)
        return Usage();
    std::string error;
    auto transport = vat::InProcessTransport::Open(o.store, o.user, error);
    if (!transport) {
        std::cerr << "vatctl: " << error << "\n";
        return kUsage;
    }
    std::string reply;
    const std::string param = o.args.size() == 3 ? o.args[2] : std::string();
    // Zero and positive results are both success; only a negative one is a refusal.
    if (transport->Call(o.args[1], param, reply, error) < 0) {
        std::cerr << error << "\n";
        return kRefused;
    }
    std::cout << reply << "\n";
    return 0;
}

int Generate(const Options& o)
{
    // -1 marks a count not given yet, since 0 is an accepted value.
    long attributes = -1, templates = -1, items = -1;
    for (std::size_t i = 1; i + 1 < o.args.size(); i += 2) {
        const std::string& key = o.args[i];
        char* end = nullptr;
        const long value = std::strtol(o.args[i + 1].c_str(), &end, 10);
        if (*end != '\0' || value < 0)
            return Usage();
        if (key == "--attributes")
            attributes = value;
        else if (key == "--templates")
            templates = value;
        else if (key == "--items-per-template")
            items = value;
        else
            return Usage();
    }
    // Seven arguments are the command and three pairs. Together with the three sign checks this
    // demands each option exactly once: repeating one leaves another at -1.
    if (attributes < 0 || templates < 0 || items < 0 || o.args.size() != 7)
        return Usage();
    auto store = OpenOrReport(o.store, false);
    if (!store)
        return kUsage;
    // The callback remembers the last percentage, so shares 0.424 and 0.427 print 42% once. The
    // carriage return redraws the same line, and 100% ends it.
    vat::DemoData::Generate(*store, static_cast<int>(attributes), static_cast<int>(templates),
                            static_cast<int>(items), [last = -1](double share) mutable {
                                const int percent = static_cast<int>(share * 100);
                                if (percent == last)
                                    return;
                                last = percent;
                                std::fprintf(stderr, "\rgenerate: %3d%%%s", percent, percent >= 100 ? "\n" : "");
                            });
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!Parse(argc, argv, o))
        return Usage();
    const std::string& command = o.args[0];
    try {
        if (command == "call")
            return Call(o);
        if (command == "init" || command == "seed") {
            if (o.args.size() != 1)
                return Usage();
            // Opening already creates the file and brings the schema up to date, which is all init
            // needs. Seeding on open is off, so init stays without demo data and seed writes it
            // once, below, also into an existing store.
            auto store = OpenOrReport(o.store, false);
            if (!store)
                return kUsage;
            if (command == "seed")
                vat::DemoData::SeedDemo(*store);
            return 0;
        }
        if (command == "generate")
            return Generate(o);
    } catch (const std::exception& e) {
        std::cerr << "vatctl: " << e.what() << "\n";
        return kUsage;
    }
    // Reached when the command is none of the known ones.
    return Usage();
}
