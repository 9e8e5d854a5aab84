#ifndef ORVEX_PAIRFILENAME_H
#define ORVEX_PAIRFILENAME_H

#include <string>

// The name of a file that belongs to one source-receiver pair:
// "<prefix>-S001-R002<tail>" for the 0-based source S = 0 and receiver R = 1,
// or "S001-R002<tail>" without a prefix. Every per-pair file of a run is
// named here: the ray and hit files ("RAYS-S001-R002.txt",
// "RAYS-S001-R002-EARLY.txt", "HITS-..."), the responses ("S001-R002.txt"),
// their parameter tables ("PARAMS-S001-R002.txt") and audio
// ("S001-R002.wav", "S001-R002-IR.wav"). The prefix may carry a folder.
std::string PairFileName(const char* prefix, int S, int R, const char* tail);

#endif
