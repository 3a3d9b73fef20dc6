// The API call journal: one line per recorded call, and fault injection by call name.
//
// Every entry point of the layer that a program calls opens a `journal::Call`, adds its
// arguments and closes it with its result. Nothing is formatted unless a test or
// ORV_TRACE asked for recording, so the journal costs one load and a branch when off.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace journal {

extern bool g_recording;
extern bool g_faults_armed;

inline bool recording() { return g_recording; }

// Keeps the calls that the layer makes on itself (a font drawing through its device, the
// device asking for its window's size) out of the journal, which records what the
// program called. Fault injection still counts them.
class Quiet {
public:
    Quiet() : was_(g_recording) { g_recording = false; }
    ~Quiet() { g_recording = was_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    bool was_;
};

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
// Reads "Interface::Method#N=CODE,…"; CODE is a result name or a number. On a bad
// specification nothing is armed and `error` says why.
bool add_faults(const char* spec, std::string* error);
void clear_faults();
// Counts one call of `call`; true when this call is to fail, with the result to return.
bool should_fail(const char* call, HRESULT* result);
inline bool inject(const char* call, HRESULT* result) {
    return g_faults_armed && should_fail(call, result);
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

    Call& arg(long long value);
    Call& arg(unsigned long long value);
    Call& arg(int value) { return arg(static_cast<long long>(value)); }
    Call& arg(long value) { return arg(static_cast<long long>(value)); }
    Call& arg(unsigned value) { return arg(static_cast<unsigned long long>(value)); }
    Call& arg(unsigned long value) { return arg(static_cast<unsigned long long>(value)); }
    Call& arg(double value);
    Call& arg(float value) { return arg(static_cast<double>(value)); }
    Call& arg(bool value) = delete;
    // A string argument, quoted; NULL when absent.
    Call& str(const char* text);
    // An object argument as #id; NULL when absent.
    Call& obj(const void* object);
    // An argument already formatted by the caller (a record, a list).
    Call& raw(const std::string& text);
    // Floats of a vector or matrix as {a, b, …}.
    Call& floats(const float* values, unsigned count);

    HRESULT ret(HRESULT result);
    // The result of a call that made an object, which follows it: "-> S_OK, #12".
    HRESULT ret_made(HRESULT result, const void* object);
    long long ret_value(long long value);
    void* ret_obj(void* object);
    void done();

private:
    void begin(const char* name);
    void sep();
    void finish(const std::string& result);

    bool on_;
    bool first_ = true;
    std::string text_;
};

}  // namespace journal
