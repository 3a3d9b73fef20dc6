// Runs one hostile case in a child process held to a CPU-time and (without AddressSanitizer)
// an address-space limit, and hands back what the case reported: a hang or a runaway
// allocation ends the child and shows as a case that did not finish.
#pragma once

#include <functional>
#include <string>

struct Outcome {
    bool finished = false;  // the case returned, within the limits
    std::string how;        // when it did not: the signal or exit status
    std::string report;     // what the case returned
};

// `run` returns its report; it may create windows and devices of its own.
Outcome RunBounded(const std::function<std::string()>& run, int cpu_seconds = 20, long memory_mb = 2048);

// Writes `bytes` to `name` in the scratch folder and returns the path.
std::string ScratchFile(const std::string& name, const std::string& bytes);
