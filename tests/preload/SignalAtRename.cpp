// Preloaded (LD_PRELOAD) into a program under test: when the program renames
// a file to the target that SIGNAL_AT_RENAME names ("target:signal"), the
// program is sent that signal just before the rename, as if it had come in
// at that moment; the rename then goes on. A target without a '/' is a file
// name, met in any folder. Only the first such rename is signalled.

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<bool> g_sent{false};

// Whether the rename to `to` is the one to signal; its signal in sig.
bool Chosen(const char* to, int& sig) {
    const char* setting = getenv("SIGNAL_AT_RENAME");
    if (setting == nullptr || to == nullptr) return false;
    const std::string value = setting;
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string target = value.substr(0, colon);
    sig = atoi(value.c_str() + colon + 1);
    std::string name = to;
    if (target.find('/') == std::string::npos) {
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos) name.erase(0, slash + 1);
    }
    return sig > 0 && name == target;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    int sig = 0;
    if (Chosen(to, sig) && !g_sent.exchange(true)) kill(getpid(), sig);
    return real(from, to);
}
