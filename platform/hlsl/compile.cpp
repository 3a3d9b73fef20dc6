// The compiler's driver: runs the stages in order and gathers their messages, formatted as
// the classic compiler formats them: "file(line,col): error X3000: text".
#include "compiler.h"

namespace hlsl {

int Diagnostics::add_file(const std::string& name) {
    files.push_back(name);
    return static_cast<int>(files.size() - 1);
}

static std::string where(const Diagnostics& d, Pos pos) {
    std::string file = pos.file >= 0 && pos.file < static_cast<int>(d.files.size()) ? d.files[pos.file] : "";
    return file + "(" + std::to_string(pos.line) + "," + std::to_string(pos.col) + "): ";
}

static std::string code_text(int code) {
    std::string n = std::to_string(code);
    while (n.size() < 4) n = "0" + n;
    return "X" + n;
}

// A message quotes what it read, which may be any byte: those that would not print as text (a
// NUL would end it for a C caller) are shown as \xNN.
static std::string printable(const std::string& message) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : message) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

void Diagnostics::error(Pos pos, int code, const std::string& message) {
    ++errors;
    text += where(*this, pos) + "error " + code_text(code) + ": " + printable(message) + "\n";
}

void Diagnostics::warning(Pos pos, int code, const std::string& message) {
    if (disabled.count(code)) return;
    // A function inlined at several calls would say the same thing once per call.
    const std::string line = where(*this, pos) + "warning " + code_text(code) + ": " + printable(message) + "\n";
    if (!said.insert(line).second) return;
    ++warnings;
    text += line;
}

void Diagnostics::error(int code, const std::string& message) {
    ++errors;
    text += "error " + code_text(code) + ": " + printable(message) + "\n";
}

// The profiles, as D3DXGetPixelShaderProfile and D3DXGetVertexShaderProfile describe them:
// ps_2_a and ps_2_b are ps_2_0 with more temporaries and slots (and, for ps_2_a, gradients,
// arbitrary swizzles, predication and no dependent-read limit); vs_2_a is vs_2_0 with a 13th
// temporary, dynamic flow control and predication. Their code is ps_2_x or vs_2_x, checked
// against caps that hold just what the profile promises.
const Target* find_target(const std::string& profile) {
    // D3DPS20CAPS_* and D3DVS20CAPS_PREDICATION.
    constexpr uint32_t kSwizzle = 1, kGradients = 2, kPredication = 4, kNoDependentLimit = 8, kNoTextureLimit = 16;
    static const Target kTargets[] = {
        {"vs_2_0", false, 0, 12, 256, 0, 0, false, 0, 0, 1},
        {"ps_2_0", true, 0, 12, 64, 32, 4, false, 0, 0, 0},
        {"vs_2_a", false, 1, 13, 256, 0, 0, false, 1, 24, 1},
        {"ps_2_a", true, 1, 22, 512, 0, 0, true, kSwizzle | kGradients | kPredication | kNoDependentLimit | kNoTextureLimit,
         24, 4},
        {"ps_2_b", true, 1, 32, 512, 0, 4, false, kNoTextureLimit, 0, 0},
    };
    for (const Target& t : kTargets)
        if (profile == t.name) return &t;
    return nullptr;
}

Result compile(const std::string& source, const std::string& file, const Options& options) {
    Result result;
    Diagnostics diag;
    diag.add_file(file);
    const Target* target = find_target(options.profile);
    if (!target) {
        diag.error(3504, "'" + options.profile + "': invalid or unsupported target profile");
        result.messages = diag.text;
        return result;
    }
    const Profile profile = target->pixel ? Profile::Pixel : Profile::Vertex;
    std::vector<Token> tokens = preprocess(tokenize(source, 0, diag), options, diag);
    if (diag.errors) {
        result.messages = diag.text;
        return result;
    }
    Program program;
    parse(tokens, (options.flags & kFlagRowMajorMatrices) != 0, program, diag);
    if (diag.errors) {
        result.messages = diag.text;
        return result;
    }
    Function* entry = check(program, options.entry, profile, diag, (options.flags & kFlagBackwardsCompatibility) != 0);
    if (diag.errors || !entry) {
        result.messages = diag.text;
        return result;
    }
    const bool ieee_strict = (options.flags & kFlagIeeeStrict) != 0;
    auto lower_and_generate = [&](bool real_loops, Result& out, Diagnostics& d) {
        IR ir;
        ir.target = *target;
        ir.optimise = (options.flags & kFlagSkipOptimization) == 0;
        ir.real_loops = real_loops;
        if (lower(program, entry, profile, ieee_strict, ir, d) && !d.errors) back_end(ir, options, out, d);
    };
    const Diagnostics checked = diag;
    lower_and_generate(false, result, diag);
    // A vertex program too long unrolled runs its literal-count loops as loops instead; what
    // fits unrolled keeps its code.
    if (profile == Profile::Vertex && diag.errors && diag.text.find("error X5608") != std::string::npos) {
        Result looped;
        Diagnostics again = checked;
        lower_and_generate(true, looped, again);
        if (!again.errors && !looped.code.empty()) {
            result = looped;
            diag = again;
        }
    }
    result.ok = diag.errors == 0 && !result.code.empty();
    result.messages = diag.text;
    return result;
}

}  // namespace hlsl

namespace hlsl {

bool preprocess_text(const std::string& source, const std::string& file, const Options& options, std::string* text,
                     std::string* messages) {
    Diagnostics diag;
    diag.add_file(file);
    std::vector<Token> tokens = preprocess(tokenize(source, 0, diag), options, diag);
    text->clear();
    int line = 1;
    for (const Token& t : tokens) {
        if (t.kind == Tok::Eof || t.kind == Tok::Pragma) continue;
        if (t.pos.file == 0 && t.pos.line > line) {
            text->append(static_cast<size_t>(t.pos.line - line), '\n');
            line = t.pos.line;
        } else if (t.bol && !text->empty()) {
            text->push_back('\n');
        } else if (t.space) {
            text->push_back(' ');
        }
        text->append(t.text);
    }
    text->push_back('\n');
    *messages = diag.text;
    return diag.errors == 0;
}

}  // namespace hlsl

namespace hlsl {

bool parse_effect(const std::string& source, const std::string& file, const Options& options, Program& program,
                  Diagnostics& diag) {
    diag.add_file(file);
    std::vector<Token> tokens = preprocess(tokenize(source, 0, diag), options, diag);
    if (diag.errors) return false;
    parse(tokens, (options.flags & kFlagRowMajorMatrices) != 0, program, diag);
    return diag.errors == 0;
}

}  // namespace hlsl
