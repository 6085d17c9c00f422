#include "module/kySwhs_Zzsjsfapz.h"

#include "host/TApplication.h"
#include "module/kyPubUtils.h"
#include "scheme/kyZzsjspzMainfrm.h"

#include <string>
#include <system_error>

namespace {

std::string g_startupError;

// Load and unload: attach to the host's shared block once the module's parts have started,
// detach when it goes. An exception cannot leave a loader callback, so a failure is kept and
// the entry refuses to build windows without the block.
struct ModuleLifetime {
    ModuleLifetime()
    {
        try {
            kyPubUtils::OpenSharedBlock(Application()->Handle());
        } catch (const std::system_error& e) {
            g_startupError = e.what();
        }
    }
    // The item editor's context goes with the library's own globals.
    ~ModuleLifetime() { kyPubUtils::CloseSharedBlock(); }
};

ModuleLifetime g_lifetime __attribute__((init_priority(65535)));

}  // namespace

extern "C" __attribute__((visibility("default")))
void* TVATAXPZ_MB(const char16_t* unused, int reserved, int* status)
{
    if (status)
        *status = 0;
    (void)unused;
    (void)reserved;
    if (!kyPubUtils::SharedBlockView)
        return nullptr;
    auto* window = new TfrmkyZzsjspzMain(nullptr);
    Application()->Own(window);  // the host's application object owns and frees it
    return window;
}

extern "C" __attribute__((visibility("default")))
const char* kySwhs_StartupError()
{
    return g_startupError.c_str();
}
