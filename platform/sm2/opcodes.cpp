// The opcode table in array form, version names and register names: the lookups every
// other stage makes through sm2_opcodes.h.
#include <cstdio>

#include "sm2_internal.h"

namespace sm2 {

namespace {

// Answers lookups on shader opcodes, versions, declaration usages and registers, with no mutable
// state, so calls can come in any order. One macro list, SM2_OPCODES, is expanded three times:
// into this table, into an enum of its positions and into the cases of a switch, so a new entry
// reaches all three together. Version tokens are decoded and checked first, and the resulting
// Version then selects a profile bit, operand counts and register spellings.
constexpr OpcodeInfo kTable[] = {
#define SM2_OPCODE_INFO(id, name, code, dsts, srcs, profiles, slots, kind) \
    {Opcode::id, name, dsts, srcs, uint16_t(profiles), slots, OpKind::kind},
    SM2_OPCODES(SM2_OPCODE_INFO)
#undef SM2_OPCODE_INFO
};

// The table's index of each opcode, for a lookup without a search.
enum TableIndex : int {
#define SM2_OPCODE_INDEX(id, name, code, dsts, srcs, profiles, slots, kind) k##id,
    SM2_OPCODES(SM2_OPCODE_INDEX)
#undef SM2_OPCODE_INDEX
};

}  // namespace

// Bits outside the mask are ignored, so a whole instruction token can be passed as it is. Two list
// entries with the same code would fail to compile as duplicate cases. An unlisted code gives
// null, and a non-null result points into the static table, so callers never free it.
const OpcodeInfo* opcode_info(uint32_t code) {
    switch (code & tok::kOpcodeMask) {
#define SM2_OPCODE_CASE(id, name, code, dsts, srcs, profiles, slots, kind) \
    case code: return &kTable[k##id];
        SM2_OPCODES(SM2_OPCODE_CASE)
#undef SM2_OPCODE_CASE
    default: return nullptr;
    }
}

const OpcodeInfo* opcode_info(Opcode op) { return opcode_info(uint32_t(op)); }

const OpcodeInfo* find_opcode(std::string_view name) {
    // These spellings share one opcode, so the returned entry no longer tells which was asked for;
    // a caller that cares must keep the name.
    if (name == "texldp" || name == "texldb" || name == "tex") return opcode_info(Opcode::Tex);
    if (name == "texcrd") return opcode_info(Opcode::Texcoord);  // its ps_1_4 name
    for (const OpcodeInfo& info : kTable) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

uint16_t profile_of(const Version& v) {
    if (v.is_vertex()) {
        if (v.major == 1) return kVS11;
        // Any nonzero minor counts as extended here, so both 2.1 and the 0xFF software version map
        // to the 2X bit.
        if (v.major == 2) return v.minor == 0 ? kVS20 : kVS2X;
        return kVS30;
    }
    if (v.major == 1) return kPS1X;
    if (v.major == 2) return v.minor == 0 ? kPS20 : kPS2X;
    return kPS30;
}

bool valid_in(Opcode op, const Version& v) {
    const OpcodeInfo* info = opcode_info(op);
    return info && (info->profiles & profile_of(v));
}

// Fills in the table's counts, then corrects them for versions where the same opcode takes
// different operands. It does not check that the opcode is valid in that version, which is the job
// of valid_in. On false the outputs are left untouched.
bool operand_counts(Opcode op, const Version& v, int* dsts, int* srcs) {
    const OpcodeInfo* info = opcode_info(op);
    if (!info) return false;
    *dsts = info->dsts;
    *srcs = info->srcs;
    if (op == Opcode::Sincos && v.major >= 3) *srcs = 1;
    if (v.is_pixel() && v.major == 1) {
        bool ps14 = v.minor >= 4;
        // Before 1.4 these pixel instructions have only a destination; 1.4 adds one source
        // register.
        if (op == Opcode::Tex) *srcs = ps14 ? 1 : 0;
        if (op == Opcode::Texcoord) *srcs = ps14 ? 1 : 0;
    }
    return true;
}

// The high half selects the shader type, and the two low bytes are major and minor: 0xFFFF0104
// becomes pixel, 1, 4. Only listed combinations are accepted, and out is written only on success.
bool version_from_token(uint32_t token, Version* out) {
    uint32_t kind = token >> 16;
    if (kind != 0xFFFE && kind != 0xFFFF) return false;
    Version v;
    v.type = kind == 0xFFFE ? ShaderType::Vertex : ShaderType::Pixel;
    v.major = uint8_t(token >> 8);
    v.minor = uint8_t(token);
    bool known;
    if (v.is_vertex()) {
        known = (v.major == 1 && v.minor == 1) || (v.major == 2 && (v.minor <= 1 || v.minor == 0xFF)) ||
                (v.major == 3 && (v.minor == 0 || v.minor == 0xFF));
    } else {
        known = (v.major == 1 && v.minor >= 1 && v.minor <= 4) || (v.major == 2 && (v.minor <= 1 || v.minor == 0xFF)) ||
                (v.major == 3 && (v.minor == 0 || v.minor == 0xFF));
    }
    if (!known) return false;
    *out = v;
    return true;
}

std::string Version::name() const {
    std::string s = is_vertex() ? "vs_" : "ps_";
    // One character per number is enough because accepted versions have single-digit majors and,
    // apart from 0xFF, single-digit minors.
    s += char('0' + major);
    s += '_';
    if (minor == 0xFF) {
        s += "sw";
    } else if (major == 2 && minor == 1) {
        s += 'x';
    } else {
        s += char('0' + minor);
    }
    return s;
}

// Inverts name() by trying candidate tokens and comparing the spelling, so the two cannot drift
// apart. For "ps_2_x" the match comes at token 0xFFFF0201. The match is exact and case-sensitive.
bool version_from_name(std::string_view name, Version* out) {
    for (uint32_t kind : {0xFFFEu, 0xFFFFu}) {
        for (uint32_t major = 1; major <= 3; major++) {
            for (uint32_t minor : {0u, 1u, 2u, 3u, 4u, 0xFFu}) {
                Version v;
                // Combinations that do not exist, such as 1.0, are skipped here. A minor missing
                // from the loop's list could never be found by name, even if version_from_token
                // accepted it.
                if (!version_from_token(kind << 16 | major << 8 | minor, &v)) continue;
                if (v.name() == name) {
                    *out = v;
                    return true;
                }
            }
        }
    }
    return false;
}

const char* usage_name(DeclUsage u) {
    switch (u) {
    case DeclUsage::Position: return "position";
    case DeclUsage::BlendWeight: return "blendweight";
    case DeclUsage::BlendIndices: return "blendindices";
    case DeclUsage::Normal: return "normal";
    case DeclUsage::PSize: return "psize";
    case DeclUsage::Texcoord: return "texcoord";
    case DeclUsage::Tangent: return "tangent";
    case DeclUsage::Binormal: return "binormal";
    case DeclUsage::TessFactor: return "tessfactor";
    case DeclUsage::PositionT: return "positiont";
    case DeclUsage::Color: return "color";
    case DeclUsage::Fog: return "fog";
    case DeclUsage::Depth: return "depth";
    case DeclUsage::Sample: return "sample";
    }
    // Reached when a value cast from raw bits matches no enumerator, so callers must handle null.
    return nullptr;
}

std::string register_name(RegType type, uint32_t index, const Version& v) {
    auto numbered = [index](const char* prefix) { return prefix + std::to_string(index); };
    switch (type) {
    case RegType::Temp: return numbered("r");
    case RegType::Input: return numbered("v");
    case RegType::Const: return numbered("c");
    // One register type number serves two files: address registers in vertex shaders, texture
    // registers in pixel shaders.
    case RegType::Addr: return v.is_vertex() ? numbered("a") : numbered("t");
    case RegType::RastOut:
        if (index == kRastPosition) return "oPos";
        if (index == kRastFog) return "oFog";
        if (index == kRastPointSize) return "oPts";
        return numbered("oRast");
    case RegType::AttrOut: return numbered("oD");
    case RegType::TexCrdOut: return v.major >= 3 ? numbered("o") : numbered("oT");
    case RegType::ConstInt: return numbered("i");
    case RegType::ColorOut: return numbered("oC");
    case RegType::DepthOut: return "oDepth";
    case RegType::Sampler: return numbered("s");
    // The further constant types continue the numbering of c registers in blocks of 2048, so index
    // 5 here prints as c2053.
    case RegType::Const2: return "c" + std::to_string(index + 2048);
    case RegType::Const3: return "c" + std::to_string(index + 4096);
    case RegType::Const4: return "c" + std::to_string(index + 6144);
    case RegType::ConstBool: return numbered("b");
    case RegType::Loop: return "aL";
    case RegType::TempFloat16: return numbered("h");
    case RegType::MiscType: return index == 0 ? "vPos" : "vFace";
    case RegType::Label: return numbered("l");
    case RegType::Predicate: return numbered("p");
    }
    // An unknown type still yields printable text, such as "?7" for index 7, instead of failing.
    return numbered("?");
}

}  // namespace sm2
