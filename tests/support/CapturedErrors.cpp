/*
 * Keep stores each message in file-level state that every instance shares. The constructor
 * installs Keep as the handler and clears the state, and the destructor restores the previous
 * handler.
 */
#include "CapturedErrors.h"

namespace {
std::string g_last;
int g_count = 0;
void Keep(const char* text) {
    g_last = text;
    g_count++;
}
}  // namespace

CapturedErrors::CapturedErrors() : previous_(SetErrorMessageHandler(Keep)) { Clear(); }
CapturedErrors::~CapturedErrors() { SetErrorMessageHandler(previous_); }
const std::string& CapturedErrors::Last() const { return g_last; }
int CapturedErrors::Count() const { return g_count; }
void CapturedErrors::Clear() {
    g_last.clear();
    g_count = 0;
}
