// The API call journal: one line per recorded call, and fault injection by call name.
//
// Every entry point of the layer that a program calls opens a `journal::Call`, adds its
// arguments and closes it with its result. Nothing is formatted unless a test or
// ORV_TRACE asked for recording, so the journal costs one load and a branch when off.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace journal {

extern bool g_recording;
extern bool g_faults_armed;
extern bool g_quiet;

inline bool recording() { return g_recording; }

// Keeps the calls that the layer makes on itself (a font drawing through its device, the
// device asking for its window's size) out of the journal, which records what the
// program called, and out of fault injection, so that `Call#N` counts the calls a trace
// shows and no fault lands on a call the program never made.
class Quiet {
public:
    Quiet() : was_recording_(g_recording), was_quiet_(g_quiet) {
        g_recording = false;
        g_quiet = true;
    }
    ~Quiet() {
        g_recording = was_recording_;
        g_quiet = was_quiet_;
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    bool was_recording_;
    bool was_quiet_;
};

// The layer's own messages on standard error, one line each, named by the library that
// writes it: "d3d9: could not create the device: …". Each library has a function of its
// own over report_as that gives its name (d3d9::report, win32::report); this one is the
// journal's.
void report_as(const char* layer, const char* format, va_list args);
[[gnu::format(printf, 1, 2)]] void report(const char* format, ...);

// Records into memory from now on, dropping what was recorded before.
void record_to_memory();
// Records into a file, as ORV_TRACE does. False when the file cannot be opened.
bool record_to_file(const char* path);
void stop_recording();
// The lines recorded into memory so far.
std::vector<std::string> lines();
void write_line(const std::string& line);

// Makes the `occurrence`-th call (counting from 1) of `call` fail with `result`.
void add_fault(const std::string& call, unsigned occurrence, HRESULT result);
// Reads "Interface::Method#N=CODE,…"; CODE is a result name or a number that the call can
// return (faults.cpp). On a bad specification nothing is armed and `error` says why.
bool add_faults(const char* spec, std::string* error);
// What was wrong with ORV_FAULTS when the process started, or nullptr. The program's
// start-up reports it (journal::report) and ends rather than run without the faults it
// was asked for.
const char* faults_error();

// The table of fault points (faults.cpp). True when `call` has one.
bool has_fault_point(const std::string& call);
// The code a fault of `call` written as `result` carries, or false with `error` naming
// what is wrong: a call with no fault point, one that cannot fail, or a result it
// cannot return.
bool fault_result(const std::string& call, const std::string& result, HRESULT* code, std::string* error);
void clear_faults();
// Counts one call of `call`; true when this call is to fail, with the result to return.
bool should_fail(const char* call, HRESULT* result);
inline bool inject(const char* call, HRESULT* result) {
    return g_faults_armed && !g_quiet && should_fail(call, result);
}

// Short ids for objects, in the order they appear: #1, #2 … A newly created object
// always gets a fresh id, even where it reuses the memory of a released one.
unsigned new_object(const void* object);
unsigned object_id(const void* object);

// The symbolic name of a result code ("D3DERR_INVALIDCALL"), or nullptr when unknown.
const char* hresult_name(HRESULT result);
// The code of a symbolic name, or of a decimal or 0x-hexadecimal number.
bool hresult_from_name(const std::string& name, HRESULT* result);

// One journal line under construction: `Interface::Method(arg, …) -> RESULT`.
class Call {
public:
    explicit Call(const char* name) : on_(g_recording) {
        if (on_) begin(name);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // Each of these is one test of a flag when the journal is off; only a recording
    // journal formats anything.
    Call& arg(long long value) { return on_ ? (arg_on(value), *this) : *this; }
    Call& arg(unsigned long long value) { return on_ ? (arg_on(value), *this) : *this; }
    Call& arg(int value) { return arg(static_cast<long long>(value)); }
    Call& arg(long value) { return arg(static_cast<long long>(value)); }
    Call& arg(unsigned value) { return arg(static_cast<unsigned long long>(value)); }
    Call& arg(unsigned long value) { return arg(static_cast<unsigned long long>(value)); }
    Call& arg(double value) { return on_ ? (arg_on(value), *this) : *this; }
    Call& arg(float value) { return arg(static_cast<double>(value)); }
    Call& arg(bool value) = delete;
    // A string argument, quoted; NULL when absent.
    Call& str(const char* text) { return on_ ? (str_on(text), *this) : *this; }
    // An object argument as #id; NULL when absent.
    Call& obj(const void* object) { return on_ ? (obj_on(object), *this) : *this; }
    // An argument already formatted by the caller (a record, a list).
    Call& raw(const std::string& text) { return on_ ? (raw_on(text), *this) : *this; }
    // Floats of a vector or matrix as {a, b, …}.
    Call& floats(const float* values, unsigned count) { return on_ ? (floats_on(values, count), *this) : *this; }

    HRESULT ret(HRESULT result) {
        if (on_) ret_on(result);
        return result;
    }
    // The result of a call that made an object, which follows it: "-> S_OK, #12".
    HRESULT ret_made(HRESULT result, const void* object) {
        if (on_) ret_made_on(result, object);
        return result;
    }
    // A string result, quoted; NULL when absent.
    const char* ret_str(const char* text) {
        if (on_) ret_str_on(text);
        return text;
    }
    long long ret_value(long long value) {
        if (on_) ret_value_on(value);
        return value;
    }
    void* ret_obj(void* object) {
        if (on_) ret_obj_on(object);
        return object;
    }
    void done() {
        if (on_) finish("");
    }

private:
    void begin(const char* name);
    void arg_on(long long value);
    void arg_on(unsigned long long value);
    void arg_on(double value);
    void str_on(const char* text);
    void obj_on(const void* object);
    void raw_on(const std::string& text);
    void floats_on(const float* values, unsigned count);
    void ret_on(HRESULT result);
    void ret_made_on(HRESULT result, const void* object);
    void ret_str_on(const char* text);
    void ret_value_on(long long value);
    void ret_obj_on(void* object);
    void sep();
    void finish(const std::string& result);

    bool on_;
    bool first_ = true;
    std::string text_;
};

}  // namespace journal
