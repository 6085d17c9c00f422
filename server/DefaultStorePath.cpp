/*
 * Builds the path from environment variables alone; it neither creates the directories nor checks
 * that they exist.
 */
#include "server/DefaultStorePath.h"

#include <cstdlib>

namespace vat {

std::string DefaultStorePath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // An empty or relative value is passed over. Without a usable HOME either, the base becomes
    // ./.local/share.
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/vat-scheme/demo.sqlite";
}

}  // namespace vat
