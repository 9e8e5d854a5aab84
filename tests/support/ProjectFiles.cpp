/*
 * Test helpers for files and messages: a temporary folder made by mkdtemp and cleared by
 * remove_all, whole-file text reads and writes, CR-LF conversion, a tiny 16-bit PCM WAV writer,
 * and an ErrorLog routing ErrorMessage texts into one list.
 */
#include "ProjectFiles.h"

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "util.h"

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

void WriteTextFile(const std::string& path, const std::string& text) {
    // Binary mode writes the text byte for byte, so line endings stay as the caller or WithCrLf
    // made them.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void WriteTestWav(const std::string& path, unsigned int rate, unsigned int channels) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&f](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&f](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t samples = 16;
    f.write("RIFF", 4);
    u32(36 + samples * 2);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16((uint16_t)channels);
    u32(rate);
    // Byte rate and block align for 2-byte samples: 44100 Hz stereo gives 176400 and 4.
    u32(rate * 2 * channels);
    u16((uint16_t)(2 * channels));
    u16(16);
    f.write("data", 4);
    u32(samples * 2 * channels);
    for (uint32_t i = 0; i < samples * channels; i++) u16((uint16_t)(i * 100));
}

namespace {
// One list serves every ErrorLog: each constructor clears it, and Messages, Has and Clear all read
// or clear the same vector.
std::vector<std::string> g_messages;
ErrorMessageHandler g_previous = nullptr;
void Keep(const char* text) { g_messages.push_back(text); }
}  // namespace

ErrorLog::ErrorLog() {
    g_messages.clear();
    // The handler in place before is kept so the destructor can put it back.
    g_previous = SetErrorMessageHandler(Keep);
}
ErrorLog::~ErrorLog() { SetErrorMessageHandler(g_previous); }
const std::vector<std::string>& ErrorLog::Messages() const { return g_messages; }
bool ErrorLog::Has(const std::string& text) const {
    for (const std::string& m : g_messages)
        if (m.find(text) != std::string::npos) return true;
    return false;
}
void ErrorLog::Clear() { g_messages.clear(); }
