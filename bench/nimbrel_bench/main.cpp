// nimbrel-bench: the demo's frame rate beside the ceiling's, in one process.
//
// The demo and the ceiling take turns: each run's frames are drawn in blocks (100 frames
// unless --block says otherwise) that alternate between the two, the order flipping every
// block, so that a drift of the shared machine's speed falls on both. The figure that
// counts is each run's ratio, demo over ceiling, and its median over the runs is the last
// line printed.
//
//   nimbrel-bench [--size WxH] [--grid RxC] [--runs N] [--frames N] [--warmup N] [--block N]
//   nimbrel-bench --table [--runs N] [--frames N]        every size and grid of the table; a
//                                                        run of a slow variant is cut to ~2 s
//   nimbrel-bench --ceiling-block ...                   the same, with the ceiling's lit
//                                                        constants in uniform blocks
//   nimbrel-bench --callgrind N                          N demo frames, instrumented alone
//   nimbrel-bench --startup N                            N start-ups, stage medians
#include <windows.h>

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/ceiling/ceiling.h"
#include "bench/nimbrel_bench/demo_runner.h"
#include "bench/nimbrel_bench/gl_counts.h"
#include "bench/nimbrel_bench/hooks.h"

namespace {

// Compares the demo's frame rate with the ceiling's, or examines the demo alone. main reads the
// options, moves to the data folder and picks one mode: callgrind, start-ups, the table, or a
// single comparison. Both comparing modes go through measure, which starts the demo and the
// ceiling, warms them up, times them in turns and fills a Result. The printing functions then
// reduce that Result to medians over the runs and averages per frame.
struct Options {
    int width = 784, height = 561;
    int rows = 20, columns = 30;
    int runs = 5;
    int frames = 2000;
    int warmup = 300;
    int block = 100;  // frames of one before the other takes its turn
    bool table = false;
    bool ceiling_block = false;  // the ceiling's lit constants in uniform blocks
    int callgrind_frames = 0;
    int startups = 0;
    // The table's slow variants: a run is cut to about this many seconds, but never
    // below 300 frames.
    double max_run_seconds = 0;
};

struct Run {
    double fps = 0;
    double p50 = 0;  // milliseconds
    double p99 = 0;
};

// Entry k of demo, ceiling and ratios belongs to the same run. measure appends to the vectors and
// adds to the GL totals, so each measurement needs a fresh Result.
struct Result {
    std::vector<Run> demo, ceiling;
    std::vector<double> ratios;
    double demo_mallocs_per_frame = 0;
    double demo_news_per_frame = 0;
    bench::GlCounts demo_gl, ceiling_gl;  // over all timed frames
    int frames = 0;  // per run
};

// The vector is taken by value, so sorting leaves the caller's order alone. An even count gives
// the mean of the middle two: 1, 2, 4, 9 gives 3. An empty vector gives 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Sorts the caller's vector in place, so the order of the frames is lost. The vector must hold at
// least one value, or size() - 1 would wrap round.
double percentile(std::vector<double>& v, double p) {
    std::sort(v.begin(), v.end());
    // The index is cut down to a whole number and kept inside the vector. Of 2000 times, p = 0.50
    // picks index 1000 and p = 0.99 picks index 1980.
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

// Frames timed one by one, added to a run that may be measured in several blocks.
struct Timing {
    std::vector<double> times;  // milliseconds, one per frame
    double seconds = 0;

    template <class Frame, class Finish>
    void block(int frames, Frame frame, Finish finish) {
        const bench::Seconds start = bench::now();
        bench::Seconds last = start;
        for (int i = 0; i < frames; ++i) {
            frame();
            const bench::Seconds t = bench::now();
            // A frame's time runs from the end of the previous one, so the frames of a block leave
            // no gap between them. It ends when frame returns, whether or not the GL has finished
            // the work.
            times.push_back((t - last) * 1000.0);
            last = t;
        }
        finish();
        // The total includes the wait in finish, so the frame rate covers work still queued after
        // the last frame. The single frame times do not include that wait.
        seconds += bench::now() - start;
    }

    Run run() {
        Run r;
        // The rate comes from the total over all blocks, not from the single times: 2000 frames in
        // 0.5 s give 4000. At least one block must have been timed.
        r.fps = static_cast<double>(times.size()) / seconds;
        r.p50 = percentile(times, 0.50);
        r.p99 = percentile(times, 0.99);
        return r;
    }
};

// VmHWM is the highest resident size the whole process has reached, in KiB. The result is -1 when
// the file cannot be opened or lacks that line.
long peak_resident_kib() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    // The six characters of the label are skipped, and atol passes over the blanks before the
    // number.
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
    std::fclose(f);
    return kib;
}

void print_startup(const bench::Startup& s) {
    std::printf("demo start-up (ms): SDL window and GL driver %.2f, window %.2f, GL context %.2f, device %.2f", s.video, s.window,
                s.context, s.device);
    for (const bench::Startup::Shader& shader : s.shaders)
        std::printf(", %s %.2f + %.2f", shader.file.c_str(), shader.compile, shader.create);
    std::printf(", timer and font %.2f, textures %.2f, buffers %.2f, first frame %.2f\n", s.timer_and_font, s.textures,
                s.buffers, s.first_frame);
    std::printf("demo start-up to the first frame: %.2f ms, %.2f ms beyond the GL driver and context\n",
                s.total(), s.beyond_gl());
}

void print_ceiling_startup(const ceiling::StartupTimes& s) {
    std::printf("ceiling start-up (ms): window and GL context %.2f, programs %.2f %.2f %.2f, textures %.2f, buffers %.2f, "
                "first frame %.2f\n",
                s.context, s.shaders[0], s.shaders[1], s.shaders[2], s.textures, s.buffers, s.first_frame);
}

// One size and grid: the demo and the ceiling, warmed up, then alternating timed runs.
bool measure(const Options& o, bool verbose, Result* result) {
    bench::DemoRunner demo;
    std::string error;
    if (!demo.start(o.width, o.height, o.rows, o.columns, &error)) {
        std::fprintf(stderr, "nimbrel-bench: %s\n", error.c_str());
        return false;
    }
    // These times are thrown away. The block only brings the demo past its first frames before
    // timing begins.
    Timing warmup;
    warmup.block(o.warmup, [&] { demo.frame(); }, [&] { demo.finish(); });
    // The memory figure is read before the ceiling is created, because the peak belongs to the
    // whole process and would otherwise include the ceiling's share.
    if (verbose) {
        print_startup(demo.startup());
        std::printf("peak resident memory after the demo's start-up and %d frames: %.1f MiB\n", o.warmup,
                    peak_resident_kib() / 1024.0);
    }

    ceiling::Options co;
    co.width = o.width;
    co.height = o.height;
    co.rows = o.rows;
    co.columns = o.columns;
    co.lit_block = o.ceiling_block;
    // The demo's window is at (100, 100) with its frame: the ceiling's goes to its right.
    co.x = 100 + o.width + 64;
    co.y = 100;
    auto ceiling = ceiling::Ceiling::create(co, &error);
    if (!ceiling) {
        std::fprintf(stderr, "nimbrel-bench: %s\n", error.c_str());
        demo.stop();
        return false;
    }
    if (verbose) print_ceiling_startup(ceiling->startup());
    // The wrappers go in after both start-ups, so the calls made there are not counted in this
    // measurement. In the table, later measurements find them installed already, which does no
    // harm since only differences are used.
    bench::count_gl_calls();
    // The pointer stays null through the warm-up and the probe, so their GL calls are left out of
    // the result.
    bench::GlCounts* ceiling_gl = nullptr;
    auto ceiling_block = [&](Timing& timing, int frames) {
        // begin and end lie outside both the snapshots and the timed block, so the cost of
        // switching to the ceiling and back is not charged to its frames.
        ceiling->begin();
        const bench::GlCounts before = bench::gl_counts();
        timing.block(frames, [&] { ceiling->frame(); }, [&] { ceiling->finish(); });
        if (ceiling_gl) *ceiling_gl += bench::gl_counts() - before;
        ceiling->end();
    };
    Timing ceiling_warmup;
    ceiling_block(ceiling_warmup, o.warmup);

    int frames = o.frames;
    if (o.max_run_seconds > 0) {
        Timing probe;
        ceiling_block(probe, 100);
        // The count comes from the ceiling's speed over 100 frames. With 2 s and the default 2000
        // frames, 500 fps gives 1000 frames, 100 fps gives 200 and is raised to 300, and 5000 fps
        // is held at 2000. The inner min keeps the lower bound from passing the upper one, which
        // std::clamp requires.
        frames = std::clamp(static_cast<int>(probe.run().fps * o.max_run_seconds), std::min(300, o.frames), o.frames);
    }
    // The count can be below o.frames, so averages per frame have to use this field.
    result->frames = frames;
    ceiling_gl = &result->ceiling_gl;

    // Each run's frames go in blocks that alternate between the two, the order flipping
    // every block, so that a change of the machine's speed within the run falls on both.
    uint64_t mallocs = 0, news = 0;
    const int block = std::min(o.block, frames);
    for (int k = 0; k < o.runs; ++k) {
        Timing d, c;
        for (int done = 0, n = 0; done < frames; done += block, ++n) {
            // The last block takes what is left: 250 frames in blocks of 100 are drawn as 100, 100
            // and 50.
            const int count = std::min(block, frames - done);
            // The snapshots are taken directly around the demo's block, so the ceiling's turns add
            // nothing to the demo's allocation and GL figures.
            auto demo_block = [&] {
                const bench::Allocations before = bench::allocations();
                const bench::GlCounts gl_before = bench::gl_counts();
                d.block(count, [&] { demo.frame(); }, [&] { demo.finish(); });
                result->demo_gl += bench::gl_counts() - gl_before;
                const bench::Allocations after = bench::allocations();
                mallocs += after.malloc_calls - before.malloc_calls;
                news += after.new_calls - before.new_calls;
            };
            // Run 0 goes demo, ceiling, then ceiling, demo, and so on. Adding k makes run 1 open
            // with the ceiling, so neither side has the first turn in every run.
            if ((k + n) % 2 == 0) {
                demo_block();
                ceiling_block(c, count);
            } else {
                ceiling_block(c, count);
                demo_block();
            }
        }
        const Run dr = d.run(), cr = c.run();
        result->demo.push_back(dr);
        result->ceiling.push_back(cr);
        // The ratio is formed within each run. The median of these ratios can therefore differ
        // from the quotient of the two median rates that are printed.
        result->ratios.push_back(dr.fps / cr.fps);
        if (verbose)
            std::printf("run %d: demo %.1f fps (p50 %.3f ms, p99 %.3f ms), ceiling %.1f fps (p50 %.3f ms, p99 %.3f ms), "
                        "ratio %.3f\n",
                        k + 1, dr.fps, dr.p50, dr.p99, cr.fps, cr.p50, cr.p99, dr.fps / cr.fps);
    }
    // The counts were summed over all runs, so they are divided by all demo frames: 5 runs of 2000
    // frames make 10000, and 25 allocations would show as 0.0025 per frame.
    const double all_frames = static_cast<double>(o.runs) * frames;
    result->demo_mallocs_per_frame = static_cast<double>(mallocs) / all_frames;
    result->demo_news_per_frame = static_cast<double>(news) / all_frames;
    // The two are taken down in the reverse order of their creation, the ceiling while the demo's
    // window and device still exist.
    ceiling.reset();
    demo.stop();
    return true;
}

// The member pointer chooses the figure, so each of fps, p50 and p99 gets its own median, and the
// three may come from different runs.
double median_of(const std::vector<Run>& runs, double Run::*field) {
    std::vector<double> v;
    for (const Run& r : runs) v.push_back(r.*field);
    return median(v);
}

struct GlPerFrame {
    double buffer_uploads, uniforms, buffer_binds, texture_binds, sampler_binds, program_binds, state, draws, copies;
    double uploads() const { return buffer_uploads + uniforms; }
    double bindings() const { return buffer_binds + texture_binds + sampler_binds + program_binds; }
};

GlPerFrame per_frame(const bench::GlCounts& c, const Options& o, const Result& r) {
    const double n = static_cast<double>(o.runs) * r.frames;
    // The values are matched to the fields of GlPerFrame by position, so a field added or moved
    // there must be added or moved here too.
    return {c.buffer_uploads / n, c.uniforms / n,      c.buffer_binds / n, c.texture_binds / n,
            c.sampler_binds / n,  c.program_binds / n, c.state / n,        c.draws / n, c.copies / n};
}

void print_gl(const char* who, const GlPerFrame& g) {
    std::printf("GL calls per %s frame: %.1f uploads (%.1f buffer data, %.1f uniform), %.1f bindings (%.1f buffer, "
                "%.1f texture, %.1f sampler, %.1f program), %.1f other state, %.1f draws, %.1f blits\n",
                who, g.uploads(), g.buffer_uploads, g.uniforms, g.bindings(), g.buffer_binds, g.texture_binds,
                g.sampler_binds, g.program_binds, g.state, g.draws, g.copies);
}

void print_summary(const Options& o, const Result& r) {
    // o.frames is the true length of a run here, because max_run_seconds is 0 outside the table
    // and measure then leaves the count as it was asked for.
    std::printf("demo    %dx%d, grid %dx%d: %.1f fps, frame p50 %.3f ms, p99 %.3f ms (median of %d runs of %d frames)\n",
                o.width, o.height, o.rows, o.columns, median_of(r.demo, &Run::fps), median_of(r.demo, &Run::p50),
                median_of(r.demo, &Run::p99), o.runs, o.frames);
    std::printf("ceiling %dx%d, grid %dx%d: %.1f fps, frame p50 %.3f ms, p99 %.3f ms\n", o.width, o.height, o.rows,
                o.columns, median_of(r.ceiling, &Run::fps), median_of(r.ceiling, &Run::p50),
                median_of(r.ceiling, &Run::p99));
    std::printf("heap allocations per demo frame: %.3f malloc/calloc/realloc from our code, %.3f operator new in the "
                "process\n",
                r.demo_mallocs_per_frame, r.demo_news_per_frame);
    print_gl("demo", per_frame(r.demo_gl, o, r));
    print_gl("ceiling", per_frame(r.ceiling_gl, o, r));
}

// The options are taken by value because each variant writes its size and grid into them. Runs,
// frames, warm-up and block size stay as given on the command line.
int run_table(Options o) {
    struct Variant {
        int width, height, rows, columns;
    };
    // The demo's own size and grid come last on purpose: the closing line prints the ratio of the
    // last variant measured.
    const Variant variants[] = {
        {392, 280, 20, 30}, {1568, 1122, 20, 30}, {784, 561, 80, 120}, {784, 561, 320, 480}, {784, 561, 20, 30},
    };
    std::printf("| back buffer | torus grid | frames per run | demo fps | ceiling fps | demo/ceiling | demo p50 / p99 ms | "
                "ceiling p50 / p99 ms | GL uploads / bindings per frame, demo · ceiling |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    double last_ratio = 0;
    for (const Variant& v : variants) {
        o.width = v.width;
        o.height = v.height;
        o.rows = v.rows;
        o.columns = v.columns;
        Result r;
        // A variant that cannot be measured ends the table without the closing ratio. The rows
        // printed so far remain.
        if (!measure(o, false, &r)) return 1;
        last_ratio = median(r.ratios);
        const GlPerFrame dg = per_frame(r.demo_gl, o, r), cg = per_frame(r.ceiling_gl, o, r);
        std::printf("| %d × %d | %d × %d | %d | %.1f | %.1f | %.3f | %.3f / %.3f | %.3f / %.3f | %.0f / %.0f · %.0f / %.0f |\n",
                    v.width, v.height, v.rows, v.columns, r.frames, median_of(r.demo, &Run::fps),
                    median_of(r.ceiling, &Run::fps), last_ratio, median_of(r.demo, &Run::p50), median_of(r.demo, &Run::p99),
                    median_of(r.ceiling, &Run::p50), median_of(r.ceiling, &Run::p99), dg.uploads(), dg.bindings(),
                    cg.uploads(), cg.bindings());
        std::fflush(stdout);
    }
    std::printf("demo/ceiling = %.3f\n", last_ratio);
    return 0;
}

// The demo alone, with instrumentation on for its frames only, so that callgrind counts
// what one frame costs and nothing of start-up.
int run_callgrind(const Options& o) {
    bench::DemoRunner demo;
    std::string error;
    if (!demo.start(o.width, o.height, o.rows, o.columns, &error)) {
        std::fprintf(stderr, "nimbrel-bench: %s\n", error.c_str());
        return 1;
    }
    // Twenty frames are drawn and finished first, so that work done only on the first frames stays
    // out of the counts.
    for (int i = 0; i < 20; ++i) demo.frame();
    demo.finish();
    const bench::Allocations before = bench::allocations();
    // The macro starts counting only if callgrind was run with --instr-atstart=no; otherwise
    // start-up is counted as well. Outside Valgrind it does nothing, and the allocation figures
    // are still printed.
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < o.callgrind_frames; ++i) demo.frame();
    CALLGRIND_STOP_INSTRUMENTATION;
    const bench::Allocations after = bench::allocations();
    demo.finish();
    demo.stop();
    std::printf("frames: %d\n", o.callgrind_frames);
    std::printf("heap allocations in those frames: %llu malloc, %llu operator new\n",
                static_cast<unsigned long long>(after.malloc_calls - before.malloc_calls),
                static_cast<unsigned long long>(after.new_calls - before.new_calls));
    return 0;
}

// Start-up alone, several times over in one process, each stage's median.
int run_startups(const Options& o) {
    std::vector<bench::Startup> all;
    for (int k = 0; k < o.startups; ++k) {
        bench::DemoRunner demo;
        std::string error;
        if (!demo.start(o.width, o.height, o.rows, o.columns, &error)) {
            std::fprintf(stderr, "nimbrel-bench: %s\n", error.c_str());
            return 1;
        }
        all.push_back(demo.startup());
        // Each start-up is taken down completely before the next, which registers the same window
        // class and fills the same globals again.
        demo.stop();
    }
    // The first start-up supplies the shader file names and their number, and its figures are
    // replaced by medians below. There is at least one, since main calls this only with a count
    // above 0.
    bench::Startup m = all[0];
    auto med = [&](auto get) {
        std::vector<double> v;
        for (const bench::Startup& s : all) v.push_back(get(s));
        return median(v);
    };
    m.video = med([](const bench::Startup& s) { return s.video; });
    m.window = med([](const bench::Startup& s) { return s.window; });
    m.context = med([](const bench::Startup& s) { return s.context; });
    m.device = med([](const bench::Startup& s) { return s.device; });
    // Shader i is taken to be the same file in each start-up, so the compilations must come in the
    // same number and order every time.
    for (size_t i = 0; i < m.shaders.size(); ++i) {
        m.shaders[i].compile = med([i](const bench::Startup& s) { return s.shaders[i].compile; });
        m.shaders[i].create = med([i](const bench::Startup& s) { return s.shaders[i].create; });
    }
    m.timer_and_font = med([](const bench::Startup& s) { return s.timer_and_font; });
    m.textures = med([](const bench::Startup& s) { return s.textures; });
    m.buffers = med([](const bench::Startup& s) { return s.buffers; });
    m.first_frame = med([](const bench::Startup& s) { return s.first_frame; });
    std::printf("median of %d start-ups in one process (the first pays the driver's own first use):\n", o.startups);
    // The totals printed here are sums of stage medians, which need not equal the median of the
    // whole start-ups.
    print_startup(m);
    return 0;
}

// Both numbers must be read and be above 0: "784x561" passes, while "784" and "0x561" fail. Text
// after the second number is ignored.
bool parse_pair(const char* text, int* a, int* b) { return std::sscanf(text, "%dx%d", a, b) == 2 && *a > 0 && *b > 0; }

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // This is null for the last argument. The two options without a value are handled before
        // it is needed.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (arg == "--ceiling-block") {
            o.ceiling_block = true;
            continue;
        }
        if (arg == "--table") {
            o.table = true;
            // With a time limit set, the --frames value becomes the upper bound of a run, and
            // measure may choose fewer.
            o.max_run_seconds = 2.0;
            continue;
        }
        // atoi gives 0 for text that is not a number, so the tests for values above 0 reject both
        // "abc" and "0".
        if (!value) ok = false;
        else if (arg == "--size") ok = parse_pair(value, &o.width, &o.height);
        else if (arg == "--grid") ok = parse_pair(value, &o.rows, &o.columns);
        else if (arg == "--runs") ok = (o.runs = std::atoi(value)) > 0;
        else if (arg == "--frames") ok = (o.frames = std::atoi(value)) > 0;
        else if (arg == "--warmup") ok = (o.warmup = std::atoi(value)) > 0;
        else if (arg == "--block") ok = (o.block = std::atoi(value)) > 0;
        else if (arg == "--callgrind") ok = (o.callgrind_frames = std::atoi(value)) > 0;
        else if (arg == "--startup") ok = (o.startups = std::atoi(value)) > 0;
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "usage: nimbrel-bench [--table] [--ceiling-block] [--size WxH] [--grid RxC] [--runs N] [--frames N] "
                                 "[--warmup N] [--block N] [--callgrind N] [--startup N]\n");
            return 2;
        }
        // The value has been used together with its option, so the loop steps over it.
        ++i;
    }
    // The demo reads its shaders and bitmaps from its working directory.
    if (chdir(NIMBREL_DATA_DIR) != 0) {
        std::fprintf(stderr, "nimbrel-bench: no data folder at %s\n", NIMBREL_DATA_DIR);
        return 1;
    }
    // Line buffering lets each finished line appear at once even when the output goes to a pipe or
    // file, which matters in long measurements.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // When several modes are given, the order of these tests decides: callgrind comes before
    // start-ups, and start-ups before the table.
    if (o.callgrind_frames) return run_callgrind(o);
    if (o.startups) return run_startups(o);
    if (o.table) return run_table(o);

    Result r;
    if (!measure(o, true, &r)) return 1;
    print_summary(o, r);
    std::printf("demo/ceiling = %.3f\n", median(r.ratios));
    return 0;
}
