// Receivers that no sound reached in a run: named at its end, with where
// they may stand, on the console and in the run's room information.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "TRoom.h"

// A receiver is named only when every source's pair exists, has its responses ready, got no
// arrival and peaks at 0. One missing or unready pair keeps it out. Returns an empty text without
// the matrix or without sources.
std::string TRoom::UnreachedReceiversNotice() const {
    if (!MatrixReady() || NumSources == 0) return std::string();
    std::string told;
    for (unsigned int R = 0; R < NumReceivers; R++) {
        bool nothing = true;
        // The loop stops at the first pair that rules the receiver out.
        for (unsigned int S = 0; S < NumSources && nothing; S++) {
            const TResult* pair = spcresult[R][S];
            nothing = pair != nullptr && pair->ResponsesReady && pair->NothingArrived() &&
                      pair->GetMaxIRAmplitude() == 0.0f;
        }
        if (!nothing) continue;
        const TPoint3D& p = receiver[R]->Position;
        // snprintf cuts an over-long line to this buffer instead of overrunning it.
        char line[320];
        snprintf(line, sizeof line,
                 "Warning: Receiver %u at (%1.2f, %1.2f, %1.2f) was reached by nothing: no direct sound and no "
                 "arrival from any source. It may stand inside a solid, outside the room or behind closed walls.\n",
                 R + 1, p.x, p.y, p.z);
        told += line;
    }
    return told;
}

bool TRoom::AppendRunInfo(const std::string& text) const {
    const std::string info = RunFilePath("SIM-INFO.txt");
    std::error_code ec;
    // With no run folder or no info file there is nothing to extend, and this counts as success.
    if (RunFolder.empty() || !std::filesystem::is_regular_file(info, ec)) return true;
    std::ifstream in(info, std::ios::binary);
    if (!in.is_open()) return false;
    std::ostringstream held;
    held << in.rdbuf();
    if (in.bad()) return false;
    // The whole file is rewritten: the old text, a newline, then the new text.
    return SaveRunText("SIM-INFO.txt", held.str() + "\n" + text);
}
