// The HLSL compiler's public face: source text in, Shader Model 2.0 tokens and the
// description of the shader's constants out, with every message as one text.
//
// It is a pure library: the caller reads files and wraps the result in D3DX objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hlsl {

struct Macro {
    std::string name;
    std::string value;
};

// Resolves `#include`. `from` is the name of the including file; false when the file
// cannot be opened.
class IncludeHandler {
public:
    virtual ~IncludeHandler() = default;
    virtual bool open(bool system, const std::string& name, const std::string& from,
                      std::string* text) = 0;
};

// The bits of Options::flags that the compiler reads, with D3DX's values.
inline constexpr uint32_t kFlagSkipOptimization = 1u << 2;  // the unoptimised code to compare against
inline constexpr uint32_t kFlagRowMajorMatrices = 1u << 3;
// Older shaders' rules: the entry may write to non-static globals (a copy local to the run).
inline constexpr uint32_t kFlagBackwardsCompatibility = 1u << 12;
inline constexpr uint32_t kFlagIeeeStrict = 1u << 13;  // no rewrites exact only to within rounding

struct Options {
    std::string entry = "main";
    std::string profile;  // "vs_2_0" or "ps_2_0"
    uint32_t flags = 0;
    std::vector<Macro> macros;
    IncludeHandler* include = nullptr;
    bool dump_ir = false;  // fill Result::ir with the IR after each stage of the back end
};

struct Result {
    bool ok = false;
    std::vector<uint32_t> code;  // with the constant table as its 'CTAB' comment block
    std::string messages;  // errors and warnings, one per line
    std::string ir;        // with Options::dump_ir: "; after <stage>" and the IR, for each stage
};

// Compiles `source`, naming it `file` in messages.
Result compile(const std::string& source, const std::string& file, const Options& options);

// Only the preprocessor (macros, conditions, #include) over any text: shader assembly uses it.
// Lines keep their numbers. False with the messages when a directive fails.
bool preprocess_text(const std::string& source, const std::string& file, const Options& options,
                     std::string* text, std::string* messages);

}  // namespace hlsl
