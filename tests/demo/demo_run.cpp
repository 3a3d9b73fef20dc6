// The demo runs in a child process with a deadline, so a test that would hang fails instead.
#include "demo_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Starts the demo in a scratch directory, waits for it and gathers its exit code, error text and
// call journal before the directory is deleted. The remaining functions work on the journal's
// lines alone: they pick calls by prefix, cut out one frame, and find or rename object ids.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

DemoRun RunDemo(int frames, const Environment& environment, const Preparation& prepare) {
    // mkdtemp overwrites the X's in place, so the path must be a writable string.
    std::string pattern = (fs::temp_directory_path() / "nimbrel-test-XXXXXX").string();
    fs::path dir = mkdtemp(pattern.data());
    fs::path data = fs::path(ORV_SOURCE_DIR) / "data";
    if (fs::is_directory(data))
        for (const auto& entry : fs::directory_iterator(data))
            fs::copy_file(entry.path(), dir / entry.path().filename());
    // Runs after the copying, so it can remove or spoil the copies.
    if (prepare) prepare(dir);

    fs::path trace = dir / "trace.txt";
    fs::path errors = dir / "stderr.txt";
    std::string executable = std::string(ORV_BINARY_DIR) + "/bin/nimbrel";

    pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        unsetenv("ORV_FAULTS");
        unsetenv("ORV_SCREENSHOT");
        setenv("ORV_TRACE", trace.c_str(), 1);
        setenv("ORV_EXIT_AFTER_FRAMES", std::to_string(frames).c_str(), 1);
        // Applied last, so the caller's values win over the settings above, including ORV_FAULTS,
        // which is first cleared of anything inherited.
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int out = open("/dev/null", O_WRONLY);
        dup2(err, 2);
        dup2(out, 1);
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit ends the child without running the test program's own
        // exit handlers.
        _exit(127);
    }

    DemoRun run;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Collects the killed child, which would otherwise stay a zombie.
            waitpid(child, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After a timeout or death by a signal exitCode stays -1.
    if (!run.timedOut && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.errors = ReadFile(errors);
    run.calls = SplitLines(ReadFile(trace));
    fs::remove_all(dir);
    return run;
}

std::vector<std::string> CallsStartingWith(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
}

std::string RenameIds(const std::string& call, const std::function<std::string(const std::string&)>& rename) {
    std::string out;
    for (size_t i = 0; i < call.size();) {
        size_t end = i + 1;
        while (call[i] == '#' && end < call.size() && std::isdigit(static_cast<unsigned char>(call[end]))) ++end;
        if (end > i + 1) {
            out += rename(call.substr(i, end - i));
        } else {
            out += call[i];
        }
        i = end;
    }
    return out;
}

std::string MadeId(const std::string& call) {
    size_t end = call.rfind(") -> S_OK");
    if (end == std::string::npos) return "";
    size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(call[begin - 1]))) --begin;
    // For "f(1, #12) -> S_OK" begin stops at the 1 of 12, the three characters before it are ",
    // #", and "#12" is returned. An id that is the only argument does not count.
    if (begin == end || begin < 3 || call.compare(begin - 3, 3, ", #") != 0) return "";
    return call.substr(begin - 1, end - begin + 1);
}

int IndexOf(const std::vector<std::string>& calls, const std::string& prefix, int from) {
    for (int i = from; i < static_cast<int>(calls.size()); ++i)
        if (calls[i].rfind(prefix, 0) == 0) return i;
    return -1;
}

std::vector<std::string> FrameCalls(const std::vector<std::string>& calls, int frame) {
    int start = 0;
    // Skips frame - 1 Presents; a journal with too few gives an empty list.
    for (int n = 1; n < frame; ++n) {
        start = IndexOf(calls, "IDirect3DDevice9::Present(", start);
        if (start < 0) return {};
        ++start;
    }
    int end = IndexOf(calls, "IDirect3DDevice9::Present(", start);
    if (end < 0) return {};
    // The frame starts at its Clear; messages dispatched between frames are not part of it.
    int clear = IndexOf(calls, "IDirect3DDevice9::Clear(", start);
    // With no Clear before this frame's Present, the frame starts right after the previous
    // Present.
    if (clear < 0 || clear > end) clear = start;
    return std::vector<std::string>(calls.begin() + clear, calls.begin() + end + 1);
}
