// Runs the demo as a user would — its own executable, in a working directory holding
// copies of data/ — with the call journal on, and hands back what it did.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct DemoRun {
    int exitCode = -1;
    bool timedOut = false;
    std::string errors;              // what it wrote to standard error
    std::vector<std::string> calls;  // the journal, one call a line
};

using Environment = std::vector<std::pair<std::string, std::string>>;
// Runs in the working directory before the demo starts (removes or spoils a file …).
using Preparation = std::function<void(const std::filesystem::path&)>;

// Runs the demo until it has presented `frames` frames (ORV_EXIT_AFTER_FRAMES) or
// ended by itself.
DemoRun RunDemo(int frames, const Environment& environment = {}, const Preparation& prepare = nullptr);

// Journal helpers. A call matches a pattern when the line starts with it.
std::vector<std::string> CallsStartingWith(const std::vector<std::string>& calls, const std::string& prefix);
int IndexOf(const std::vector<std::string>& calls, const std::string& prefix, int from = 0);
// The calls of frame n (from 1): from the call after the (n-1)-th Present to the n-th Present.
std::vector<std::string> FrameCalls(const std::vector<std::string>& calls, int frame);
// The call with each object id ("#12") replaced by what `rename` makes of it.
std::string RenameIds(const std::string& call, const std::function<std::string(const std::string&)>& rename);
// The object a successful call made: the id just before ") -> S_OK" ("...(…, #12) -> S_OK"),
// or "" when the call failed or ends in no id.
std::string MadeId(const std::string& call);
