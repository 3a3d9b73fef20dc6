// Recording, object ids and fault injection. The recording and fault switches are read
// once from ORV_TRACE and ORV_FAULTS when the process starts.
#include "journal.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

namespace journal {

// Turns API calls into one-line text records and decides which calls are to fail on request. A
// Call builds its text piece by piece, the opening name, then arguments, then a result, and finish
// hands the line to write_line, which sends it to the open file or, without one, to memory. Faults
// are kept by call name and matched against a running count. Output, object ids and faults share
// one State behind one mutex, which is not recursive, so no function here may call another locking
// one while holding it.
bool g_recording = false;
bool g_faults_armed = false;
bool g_quiet = false;

namespace {

struct Fault {
    unsigned occurrence;
    HRESULT result;
};

// The transparent comparators on the two maps allow a lookup by string_view without building a
// std::string. Entries in ids are not erased when an object goes away, which is why new_object has
// to overwrite.
struct State {
    std::mutex mutex;
    FILE* file = nullptr;
    std::vector<std::string> memory;
    std::unordered_map<const void*, unsigned> ids;
    unsigned next_id = 1;
    std::map<std::string, std::vector<Fault>, std::less<>> faults;
    std::map<std::string, unsigned, std::less<>> calls;
};

// Built on first use, so it is ready for from_environment's constructor, which runs during static
// initialisation.
State& state() {
    static State* s = new State;  // never destroyed: objects may be released during exit
    return *s;
}

// The two variables fail differently: an unopenable trace file is reported at once and the process
// carries on unrecorded, while a bad fault specification is kept in error for faults_error to hand
// out.
struct FromEnvironment {
    FromEnvironment() {
        if (const char* path = std::getenv("ORV_TRACE"); path && *path) {
            if (!record_to_file(path)) report("could not open the trace file %s", path);
        }
        if (const char* spec = std::getenv("ORV_FAULTS"); spec && *spec) {
            if (!add_faults(spec, &error)) error = "ORV_FAULTS: " + error;
        }
    }
    std::string error;
} from_environment;

}  // namespace

void report_as(const char* layer, const char* format, va_list args) {
    // The whole line is made first and written at once, so that two threads' lines never
    // interleave; a longer message is cut.
    char line[2048];
    int used = std::snprintf(line, sizeof line - 1, "%s: ", layer);
    if (used < 0) return;
    // The size leaves one byte spare for the newline that replaces the terminator.
    int text = std::vsnprintf(line + used, sizeof line - 1 - used, format, args);
    // vsnprintf returns the length it wanted, not what it stored, hence the min. With layer "d3d9"
    // used is 6, so a 10-character text puts the newline at 16; a 3000-character one is cut and
    // puts it at 2046. On a formatting error only the prefix is printed.
    size_t end = text < 0 ? used : std::min(sizeof line - 2, static_cast<size_t>(used + text));
    line[end] = '\n';
    line[end + 1] = '\0';
    std::fputs(line, stderr);
}

void report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report_as("journal", format, args);
    va_end(args);
}

void record_to_memory() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.memory.clear();
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    g_recording = true;
}

bool record_to_file(const char* path) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The new file is opened before the old one is closed, so a failure leaves the current
    // recording as it was.
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    if (s.file) std::fclose(s.file);
    s.file = f;
    g_recording = true;
    return true;
}

// Lines held in memory are kept, so lines() can still be read afterwards.
void stop_recording() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    g_recording = false;
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
}

std::vector<std::string> lines() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.memory;
}

void write_line(const std::string& line) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) {
        std::fputs(line.c_str(), s.file);
        std::fputc('\n', s.file);
        std::fflush(s.file);  // a crash must not lose the calls that led to it
    } else {
        s.memory.push_back(line);
    }
}

void add_fault(const std::string& call, unsigned occurrence, HRESULT result) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.faults[call].push_back({occurrence, result});
    g_faults_armed = true;
}

// Parses the whole list before arming anything, so an error in a later item leaves the earlier
// ones unarmed too. Empty items are skipped, which permits a trailing comma, and an empty
// specification succeeds with no faults.
bool add_faults(const char* spec, std::string* error) {
    struct Parsed {
        std::string call;
        unsigned occurrence;
        HRESULT result;
    };
    std::vector<Parsed> parsed;
    std::string text = spec;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        // When no comma was left, end is text.size(), so this steps past the size and ends the
        // loop.
        start = end + 1;
        if (item.empty()) continue;
        size_t hash = item.find('#');
        // The search starts at the '#', so an '=' before it is not taken for the separator.
        size_t eq = item.find('=', hash == std::string::npos ? 0 : hash);
        if (hash == std::string::npos || eq == std::string::npos || hash == 0) {
            *error = "expected Interface::Method#N=CODE in '" + item + "'";
            return false;
        }
        std::string count = item.substr(hash + 1, eq - hash - 1);
        char* stop = nullptr;
        unsigned long n = std::strtoul(count.c_str(), &stop, 10);
        // n can exceed 32 bits where unsigned long is 64 bits wide; without this limit the cast to
        // unsigned below would wrap it to a different occurrence.
        if (count.empty() || *stop != '\0' || n == 0 || n > 0xFFFFFFFFul) {
            *error = "the occurrence in '" + item + "' must be a whole number from 1";
            return false;
        }
        HRESULT result;
        std::string reason;
        if (!fault_result(item.substr(0, hash), item.substr(eq + 1), &result, &reason)) {
            *error = reason + " (in '" + item + "')";
            return false;
        }
        parsed.push_back({item.substr(0, hash), static_cast<unsigned>(n), result});
    }
    // add_fault takes the mutex itself for each entry, so it must not be held here.
    for (const Parsed& p : parsed) add_fault(p.call, p.occurrence, p.result);
    return true;
}

const char* faults_error() { return from_environment.error.empty() ? nullptr : from_environment.error.c_str(); }

// The counts go along with the faults, so faults added later count from 1 again.
void clear_faults() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.faults.clear();
    s.calls.clear();
    g_faults_armed = false;
}

// Only names with a fault entry are counted. With a fault at occurrence 2, the first call returns
// false, the second true and the third false, since the count keeps rising and the entry stays. If
// two faults name the same occurrence, the one added first wins. result is written only when true
// is returned.
bool should_fail(const char* call, HRESULT* result) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.faults.find(std::string_view(call));
    if (it == s.faults.end()) return false;
    unsigned n = ++s.calls[call];
    for (const Fault& f : it->second) {
        if (f.occurrence == n) {
            *result = f.result;
            return true;
        }
    }
    return false;
}

// Overwrites any id left by an earlier object at the same address: if that one was #1 and next_id
// is 5, the address now means #5.
unsigned new_object(const void* object) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    unsigned id = s.next_id++;
    s.ids[object] = id;
    return id;
}

// An object not seen before gets the next id here, so objects that never went through new_object
// can be shown as well.
unsigned object_id(const void* object) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto [it, added] = s.ids.try_emplace(object, s.next_id);
    // next_id moves on only if its value was used; looking up a known object consumes no number.
    if (added) ++s.next_id;
    return it->second;
}

// ---- Call ----------------------------------------------------------------------------

void Call::begin(const char* name) {
    text_ = name;
    text_ += '(';
}

void Call::sep() {
    if (!first_) text_ += ", ";
    first_ = false;
}

void Call::arg_on(long long value) {
    sep();
    text_ += std::to_string(value);
}

void Call::arg_on(unsigned long long value) {
    sep();
    text_ += std::to_string(value);
}

void Call::arg_on(double value) {
    sep();
    char buffer[40];
    // Nine significant digits are enough to tell any two floats apart, so 0.1f appears as
    // 0.100000001.
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    text_ += buffer;
}

namespace {

// A string as the journal shows it: quoted, with quotes, backslashes and control bytes escaped.
std::string quoted(const char* text) {
    // Left unquoted, so a null pointer differs from the string "NULL".
    if (!text) return "NULL";
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        // Where char is signed, a byte such as 0xE9 would be negative and print as ffffffe9; the
        // cast makes it \xe9.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7f) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + '"';
}

}  // namespace

void Call::str_on(const char* text) {
    sep();
    text_ += quoted(text);
}

void Call::ret_str_on(const char* text) { finish(quoted(text)); }

void Call::obj_on(const void* object) {
    sep();
    text_ += object ? "#" + std::to_string(object_id(object)) : std::string("NULL");
}

void Call::raw_on(const std::string& text) {
    sep();
    text_ += text;
}

void Call::floats_on(const float* values, unsigned count) {
    sep();
    text_ += '{';
    char buffer[40];
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(buffer, sizeof buffer, i ? ", %.9g" : "%.9g", values[i]);
        text_ += buffer;
    }
    text_ += '}';
}

// Closes the argument list and writes the line, so it must come last and once per Call. An empty
// result, as done() passes, leaves out the arrow: "Name(1, 2)" rather than "Name(1, 2) -> 3".
void Call::finish(const std::string& result) {
    text_ += ')';
    if (!result.empty()) {
        text_ += " -> ";
        text_ += result;
    }
    write_line(text_);
}

void Call::ret_on(HRESULT result) {
    const char* name = hresult_name(result);
    // A code without a name is shown as a signed decimal number.
    finish(name ? std::string(name) : std::to_string(result));
}

void Call::ret_made_on(HRESULT result, const void* object) {
    const char* name = hresult_name(result);
    std::string text = name ? std::string(name) : std::to_string(result);
    // Without an object, as when creation fails and the caller passes null, just the code is
    // shown.
    if (object) text += ", #" + std::to_string(object_id(object));
    finish(text);
}

void Call::ret_value_on(long long value) { finish(std::to_string(value)); }

void Call::ret_obj_on(void* object) {
    finish(object ? "#" + std::to_string(object_id(object)) : std::string("NULL"));
}

}  // namespace journal
