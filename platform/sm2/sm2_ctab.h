// The constant table: the 'CTAB' comment block that describes a shader's uniforms by name
// (D3DXSHADER_CONSTANTTABLE and the records after it). The compiler writes it with
// write_constant_table(); ID3DXConstantTable reads it back with read_constant_table().
//
// Usage:
//   sm2::ConstantTable t; t.creator = "…"; t.version = sm2::kVS_2_0.token(); t.target = "vs_2_0";
//   sm2::ConstantInfo m; m.name = "modelViewProj"; m.set = sm2::RegisterSet::Float4;
//   m.index = 0; m.count = 4;
//   m.type = {sm2::ParamClass::MatrixColumns, sm2::ParamType::Float, 4, 4, 1, {}};
//   t.constants.push_back(m);
//   std::vector<uint32_t> table = sm2::write_constant_table(t);  // starts at the header
//   // ... in a shader: comment block = 'CTAB' followed by these words (Builder does it)
//   const uint32_t* data; size_t size;
//   if (sm2::find_constant_table(code, code_bytes, &data, &size))   // the header's address
//     sm2::read_constant_table(data, size, &t, &why);
// All offsets inside the table are from the start of the header, as the format has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sm2 {

inline constexpr uint32_t kCtabFourcc = 0x42415443;  // 'C' 'T' 'A' 'B' read as a little-endian word

// D3DXREGISTER_SET
enum class RegisterSet : uint16_t { Bool = 0, Int4 = 1, Float4 = 2, Sampler = 3 };

// D3DXPARAMETER_CLASS
enum class ParamClass : uint16_t {
    Scalar = 0,
    Vector = 1,
    MatrixRows = 2,
    MatrixColumns = 3,
    Object = 4,
    Struct = 5,
};

// D3DXPARAMETER_TYPE
enum class ParamType : uint16_t {
    Void = 0,
    Bool = 1,
    Int = 2,
    Float = 3,
    String = 4,
    Texture = 5,
    Texture1D = 6,
    Texture2D = 7,
    Texture3D = 8,
    TextureCube = 9,
    Sampler = 10,
    Sampler1D = 11,
    Sampler2D = 12,
    Sampler3D = 13,
    SamplerCube = 14,
    PixelShader = 15,
    VertexShader = 16,
    PixelFragment = 17,
    VertexFragment = 18,
    Unsupported = 19,
};

struct StructMember;

// D3DXSHADER_TYPEINFO with its members resolved.
struct TypeInfo {
    ParamClass cls = ParamClass::Scalar;
    ParamType type = ParamType::Float;
    uint16_t rows = 1;
    uint16_t columns = 1;
    uint16_t elements = 1;  // array length, 1 when not an array
    std::vector<StructMember> members;
    bool operator==(const TypeInfo&) const;
};

struct StructMember {
    std::string name;
    TypeInfo type;
    bool operator==(const StructMember&) const = default;
};

// D3DXSHADER_CONSTANTINFO with its name, type and default value resolved.
struct ConstantInfo {
    std::string name;
    RegisterSet set = RegisterSet::Float4;
    uint16_t index = 0;  // first register
    uint16_t count = 1;  // registers used
    TypeInfo type;
    std::vector<uint32_t> default_value;  // empty when none; else the raw words
    bool operator==(const ConstantInfo&) const = default;
};

struct ConstantTable {
    std::string creator;
    uint32_t version = 0;  // the shader's version token
    std::string target;    // "vs_2_0"
    uint32_t flags = 0;
    std::vector<ConstantInfo> constants;
    bool operator==(const ConstantTable&) const = default;
};

// The table's bytes from the header on, padded to whole words (without the 'CTAB' FOURCC).
std::vector<uint32_t> write_constant_table(const ConstantTable& table);

// Reads a table from its header; every offset is checked against `bytes`. False with a reason
// for a table that is truncated or points outside itself.
bool read_constant_table(const void* data, size_t bytes, ConstantTable* out, std::string* reason);

// Finds the 'CTAB' comment block in a shader's token stream: *data points at the header
// (just after the FOURCC), *bytes is the size of the rest of the block.
bool find_constant_table(const uint32_t* tokens, size_t bytes, const uint32_t** data, size_t* table_bytes);

}  // namespace sm2
