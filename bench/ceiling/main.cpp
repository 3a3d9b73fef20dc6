// orv-ceiling: the ceiling on its own. Draws a number of frames and prints the rate, and
// writes the last frame as a PNG when asked, to compare it with the demo's screenshot.
//
//   orv-ceiling [--lit-block] [frames] [width height] [screenshot.png]   (run in data/)
#include "bench/ceiling/ceiling.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    ceiling::Options options;
    if (argc > 1 && std::string(argv[1]) == "--lit-block") {
        options.lit_block = true;
        --argc;
        ++argv;
    }
    const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (argc > 3) {
        options.width = std::atoi(argv[2]);
        options.height = std::atoi(argv[3]);
    }
    std::string error;
    auto ceiling = ceiling::Ceiling::create(options, &error);
    if (!ceiling) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ceiling->begin();
    for (int i = 0; i < 100; ++i) ceiling->frame();
    ceiling->finish();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) ceiling->frame();
    ceiling->finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("ceiling %dx%d: %.1f frames per second\n", options.width, options.height, frames / seconds);
    if (argc > 4 && !ceiling->screenshot(argv[4])) std::fprintf(stderr, "could not write %s\n", argv[4]);
    ceiling->end();
    return 0;
}
