#pragma once

#include <string>

namespace vat {

// The embedded store the host and vatctl use when no other is named:
// $XDG_DATA_HOME/vat-scheme/demo.sqlite, else ~/.local/share/vat-scheme/demo.sqlite.
std::string DefaultStorePath();

}  // namespace vat
