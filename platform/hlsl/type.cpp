// Types: the numeric shapes (scalar, vector, matrix), objects, structs and arrays, with the
// names messages give them and their size when flattened into float components.
#include "compiler.h"

namespace hlsl {

Type scalar_type(Type::Base base) {
    Type t;
    t.base = base;
    return t;
}

// The vec flag, not the column count, marks a vector: with n = 1 the type is named float1 and
// stays apart from the scalar float.
Type vector_type(Type::Base base, int n) {
    Type t;
    t.base = base;
    t.cols = n;
    t.vec = true;
    return t;
}

Type matrix_type(Type::Base base, int rows, int cols) {
    Type t;
    t.base = base;
    t.rows = rows;
    t.cols = cols;
    t.mat = true;
    return t;
}

// Counts components without register padding: a float3x4 is 12, and an array of five of them is
// 60. A struct is the plain sum of its members.
int Type::size() const {
    switch (base) {
    case Void: return 0;
    case Bool:
    case Int:
    case Float: return rows * cols;
    case Sampler:
    case Texture:
    case String: return 1;
    case Struct: {
        int n = 0;
        for (const Member& m : st->members) n += m.type.size();
        return n;
    }
    case Array: return elem->size() * length;
    }
    return 0;
}

// Sums the sizes of the members before this one, so after a float3 and a float4x4 the third member
// starts at 3 + 16 = 19.
int StructDef::offset(int member) const {
    int n = 0;
    for (int i = 0; i < member; ++i) n += members[i].type.size();
    return n;
}

std::string Type::name() const {
    static const char* const dims[] = {"", "1D", "2D", "3D", "CUBE"};
    switch (base) {
    case Void: return "void";
    case Sampler: return std::string("sampler") + dims[dim];
    case Texture: return std::string("texture") + dims[dim];
    case String: return "string";
    case Struct: return "struct " + st->name;
    case Array: return elem->name() + "[" + std::to_string(length) + "]";
    default: break;
    }
    std::string s = base == Bool ? "bool" : base == Int ? (is_unsigned ? "uint" : "int") : "float";
    if (mat) return s + std::to_string(rows) + "x" + std::to_string(cols);
    if (vec) return s + std::to_string(cols);
    return s;
}

// Structs match by definition, not by layout. Signedness is not compared, so int equals uint, nor
// is the dimension of a sampler or texture. The vec and mat flags keep float4 and float1x4 apart.
bool same_type(const Type& a, const Type& b) {
    if (a.base != b.base) return false;
    switch (a.base) {
    case Type::Struct: return a.st == b.st;
    case Type::Array: return a.length == b.length && same_type(*a.elem, *b.elem);
    case Type::Sampler:
    case Type::Texture: return true;
    default: return a.rows == b.rows && a.cols == b.cols && a.vec == b.vec && a.mat == b.mat;
    }
}

}  // namespace hlsl
