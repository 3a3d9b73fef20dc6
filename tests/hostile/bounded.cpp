// The child process of RunBounded: fork, limits, the report back through a pipe.
#include "bounded.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#define ORV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_ASAN 1
#endif
#endif

// Runs `run` in a forked child, so a crash or an exceeded limit ends the child and not the caller.
// Only the returned string comes back; other changes `run` makes in memory are lost. `finished`
// means exit status 0, which includes a caught exception: that shows only in the report.
Outcome RunBounded(const std::function<std::string()>& run, int cpu_seconds, long memory_mb) {
    Outcome outcome;
    int fds[2];
    if (pipe(fds) != 0) {
        outcome.how = "no pipe";
        return outcome;
    }
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
#ifdef ORV_ASAN
        cpu_seconds *= 5;  // the sanitizers' own cost
#endif
        // This counts processor time, not elapsed time: a child that sleeps or waits does not use
        // it up.
        rlimit cpu = {static_cast<rlim_t>(cpu_seconds), static_cast<rlim_t>(cpu_seconds)};
        setrlimit(RLIMIT_CPU, &cpu);
#ifndef ORV_ASAN
        // AddressSanitizer reserves terabytes of shadow: its runs are bounded by time alone.
        // The limit is on address space, of which a GL driver reserves much more than it uses.
        rlimit as = {static_cast<rlim_t>(memory_mb) << 20, static_cast<rlim_t>(memory_mb) << 20};
        setrlimit(RLIMIT_AS, &as);
#else
        (void)memory_mb;
#endif
        std::string report;
        try {
            report = run();
        } catch (const std::exception& e) {
            report = std::string("exception: ") + e.what();
        }
        size_t at = 0;
        // A pipe may take only part of a long report at once, so the rest is sent in further
        // writes.
        while (at < report.size()) {
            ssize_t n = write(fds[1], report.data() + at, report.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        close(fds[1]);
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(0);
    }
    // While the parent held this end open, its read loop would never see the end of the report.
    // The loop comes before waitpid because a child blocked on a full pipe could not exit.
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) outcome.report.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.finished = true;
    } else if (WIFSIGNALED(status)) {
        outcome.how = std::string("killed by ") + strsignal(WTERMSIG(status));
    } else {
        outcome.how = "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return outcome;
}

std::string ScratchFile(const std::string& name, const std::string& bytes) {
    std::filesystem::path dir = std::filesystem::path(ORV_BINARY_DIR) / "hostile";
    std::filesystem::create_directories(dir);
    std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}
