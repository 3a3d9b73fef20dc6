// The HLSL compiler over arbitrary input, read as: one byte of options (bit 0: ps_2_0 rather
// than vs_2_0, bit 1: row-major matrices), then macro definitions NAME=VALUE one a line up
// to the first NUL, then the source. `#include "self"` includes the source again, up to eight
// times a run (deeper self-inclusion is the hostile-input table's); any other include fails. What compiles must be a stream the validator accepts, with a constant table
// that reads.
#include <string_view>

#include <d3dx9shader.h>

#include "fuzz.h"
#include "hlsl.h"
#include "sm2.h"

namespace {

class SelfInclude : public hlsl::IncludeHandler {
public:
    explicit SelfInclude(std::string source) : source_(std::move(source)) {}
    bool open(bool, const std::string& name, const std::string&, std::string* text) override {
        if (name != "self" || ++opened_ > 8) return false;
        *text = source_;
        return true;
    }

private:
    std::string source_;
    int opened_ = 0;
};

}  // namespace

ORV_FUZZ_TARGET {
    if (size == 0) return 0;
    const uint8_t options = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    hlsl::Options o;
    o.profile = options & 1 ? "ps_2_0" : "vs_2_0";
    o.flags = options & 2 ? D3DXSHADER_PACKMATRIX_ROWMAJOR : 0;
    size_t nul = rest.find('\0');
    if (nul != std::string_view::npos) {
        std::string_view defines = rest.substr(0, nul);
        rest.remove_prefix(nul + 1);
        while (!defines.empty()) {
            size_t end = defines.find('\n');
            std::string_view line = defines.substr(0, end);
            defines.remove_prefix(end == std::string_view::npos ? defines.size() : end + 1);
            size_t eq = line.find('=');
            hlsl::Macro m;
            m.name = std::string(line.substr(0, eq));
            if (eq != std::string_view::npos) m.value = std::string(line.substr(eq + 1));
            o.macros.push_back(std::move(m));
        }
    }
    std::string source(rest);
    SelfInclude include(source);
    o.include = &include;

    hlsl::Result r = hlsl::compile(source, "fuzz.hlsl", o);
    if (!r.ok) {
        fuzz::check(!r.messages.empty(), "a failed compilation has no message");
        return 0;
    }
    std::string why;
    sm2::Program p;
    fuzz::check(sm2::validate(r.code.data(), r.code.size() * 4, &why, &p) == S_OK,
                "the compiler's output does not validate: " + why + "\n" + sm2::disassemble(p));
    fuzz::check(p.version.is_pixel() == bool(options & 1), "the output has the other profile");
    const uint32_t* table = nullptr;
    size_t table_bytes = 0;
    fuzz::check(sm2::find_constant_table(r.code.data(), r.code.size() * 4, &table, &table_bytes),
                "the output has no constant table");
    sm2::ConstantTable t;
    fuzz::check(sm2::read_constant_table(table, table_bytes, &t, &why), "its constant table does not read: " + why);
    return 0;
}
