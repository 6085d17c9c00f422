#pragma once

// The module's one entry: creates a new scheme window owned by the host's application object
// and returns it hidden. `unused` is a length-prefixed UTF-16 text (an OLE string) and
// `reserved` an integer, neither read; when `status` is not null it receives 0 first.
// Returns null when the module could not attach to the host's shared block at load; the
// reason is then in kySwhs_StartupError().
extern "C" {
void* TVATAXPZ_MB(const char16_t* unused, int reserved, int* status);
const char* kySwhs_StartupError();
}
