// The constant table's writer and reader. The layout is D3DXSHADER_CONSTANTTABLE: a 28-byte
// header, an array of 20-byte constant records, then the type records (16 bytes, with
// 8-byte struct member records), the default values and the NUL-terminated strings they
// point to. Every pointer is a byte offset from the header.
#include <cstring>

#include "sm2_internal.h"

namespace sm2 {

// Converts a ConstantTable to its binary form and back, and finds such a table inside a shader's
// token stream. Writer appends records to one growing buffer and links them by offset;
// write_constant_table fills in the header and constants around it. Reader checks each offset
// against the size of the input before following it, and read_constant_table hands over its result
// only when the whole table has been read. Types are recursive on both sides, since a struct's
// members have types of their own.
bool TypeInfo::operator==(const TypeInfo& o) const {
    return cls == o.cls && type == o.type && rows == o.rows && columns == o.columns && elements == o.elements &&
           members == o.members;
}

namespace {

constexpr uint32_t kHeaderSize = 28;
constexpr uint32_t kConstantSize = 20;
constexpr uint32_t kTypeSize = 16;
constexpr uint32_t kMemberSize = 8;
// A constant's own type is at depth 0 and depth 16 is still accepted, so the reader's recursion is
// bounded even where type records point back at each other.
constexpr int kMaxStructDepth = 16;

// Positions are kept as offsets, never as pointers, because each reserve may move the buffer.
struct Writer {
    std::vector<uint8_t> bytes;

    // The new bytes are zero, so fields that are not written later, such as the member offset of a
    // type without members, read as 0.
    uint32_t reserve(uint32_t size) {
        uint32_t at = uint32_t(bytes.size());
        bytes.resize(bytes.size() + size);
        return at;
    }
    void put16(uint32_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); }
    void put32(uint32_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    void align() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
    // Copies the terminator too and then pads, so that the next record starts on a multiple of 4:
    // "abcd" takes 5 bytes and is padded to 8.
    uint32_t string(const std::string& s) {
        uint32_t at = reserve(uint32_t(s.size() + 1));
        std::memcpy(&bytes[at], s.c_str(), s.size() + 1);
        align();
        return at;
    }
    uint32_t type(const TypeInfo& t) {
        uint32_t at = reserve(kTypeSize);
        put16(at + 0, uint16_t(t.cls));
        put16(at + 2, uint16_t(t.type));
        put16(at + 4, t.rows);
        put16(at + 6, t.columns);
        put16(at + 8, t.elements);
        put16(at + 10, uint16_t(t.members.size()));
        if (!t.members.empty()) {
            // The member records are reserved as one block before any name or nested type is
            // written, because the reader steps through them 8 bytes at a time. Their two offsets
            // are filled in once the recursive call has returned them.
            uint32_t members = reserve(kMemberSize * uint32_t(t.members.size()));
            put32(at + 12, members);
            for (size_t i = 0; i < t.members.size(); i++) {
                uint32_t name = string(t.members[i].name);
                uint32_t type_at = type(t.members[i].type);
                put32(members + kMemberSize * uint32_t(i), name);
                put32(members + kMemberSize * uint32_t(i) + 4, type_at);
            }
        }
        return at;
    }
};

// Reads from memory it does not own. Each getter returns false after setting the reason, and
// callers pass that straight up.
struct Reader {
    const uint8_t* data;
    size_t size;
    std::string* reason;
    // Struct members resolved so far may not outnumber the table's bytes: type records can be
    // shared, and a few levels of members that all point at the next level would otherwise
    // expand a small table into billions of members.
    size_t members_left = size;

    bool fail(const std::string& why) {
        *reason = "constant table: " + why;
        return false;
    }
    bool get16(size_t at, uint16_t* v) {
        // Comparing what is left after at, once at is known to be within size, avoids a sum such
        // as at + 2 that could wrap around.
        if (at > size || size - at < 2) return fail("a record runs past the end");
        std::memcpy(v, data + at, 2);
        return true;
    }
    bool get32(size_t at, uint32_t* v) {
        if (at > size || size - at < 4) return fail("a record runs past the end");
        std::memcpy(v, data + at, 4);
        return true;
    }
    bool string(uint32_t at, std::string* out) {
        if (at >= size) return fail("a name lies outside the table");
        // The terminator must lie inside the table; only then can assign read up to it without
        // leaving the data.
        const void* nul = std::memchr(data + at, 0, size - at);
        if (!nul) return fail("a name is not terminated");
        out->assign(reinterpret_cast<const char*>(data + at));
        return true;
    }
    bool type(uint32_t at, TypeInfo* t, int depth) {
        if (depth > kMaxStructDepth) return fail("structs nest too deeply");
        uint16_t w[6];
        for (int i = 0; i < 6; i++) {
            if (!get16(at + 2 * i, &w[i])) return false;
        }
        uint32_t members = 0;
        if (!get32(at + 12, &members)) return false;
        // The ranges are tested before the casts, so the enums in TypeInfo never hold a value past
        // their last known one.
        if (w[0] > uint16_t(ParamClass::Struct)) return fail("unknown parameter class");
        if (w[1] > uint16_t(ParamType::Unsupported)) return fail("unknown parameter type");
        t->cls = ParamClass(w[0]);
        t->type = ParamType(w[1]);
        t->rows = w[2];
        t->columns = w[3];
        t->elements = w[4];
        // The budget is charged before the resize, so a large count cannot first allocate memory.
        // It is shared by all types in the table: with 200 bytes, two structs of 120 members fail
        // at the second, as only 80 are left.
        if (w[5] > members_left) return fail("the structs have more members than the table can hold");
        members_left -= w[5];
        t->members.resize(w[5]);
        for (uint16_t i = 0; i < w[5]; i++) {
            uint32_t name = 0, type_at = 0;
            if (!get32(members + kMemberSize * i, &name) || !get32(members + kMemberSize * i + 4, &type_at)) {
                return false;
            }
            if (!string(name, &t->members[i].name) || !type(type_at, &t->members[i].type, depth + 1)) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

// The header and all constant records are reserved first, which fixes the records at offset 28.
// Names, types and defaults are then appended behind them, and their offsets are written back.
std::vector<uint32_t> write_constant_table(const ConstantTable& table) {
    Writer w;
    uint32_t header = w.reserve(kHeaderSize);
    uint32_t n = uint32_t(table.constants.size());
    uint32_t infos = w.reserve(kConstantSize * n);
    w.put32(header + 0, kHeaderSize);
    w.put32(header + 8, table.version);
    w.put32(header + 12, n);
    w.put32(header + 16, infos);
    w.put32(header + 20, table.flags);
    for (uint32_t i = 0; i < n; i++) {
        const ConstantInfo& c = table.constants[i];
        // Records are 20 bytes apart, so the third one (i = 2) is at 28 + 40 = 68.
        uint32_t at = infos + kConstantSize * i;
        w.put32(at + 0, w.string(c.name));
        w.put16(at + 4, uint16_t(c.set));
        w.put16(at + 6, c.index);
        w.put16(at + 8, c.count);
        w.put16(at + 10, 0);
        w.put32(at + 12, w.type(c.type));
        uint32_t value = 0;
        if (!c.default_value.empty()) {
            // A default fills the constant's registers: four words each.
            uint32_t words = uint32_t(c.count) * 4;
            value = w.reserve(words * 4);
            // A count of 2 reserves 8 words. Missing default words stay zero and surplus ones are
            // dropped, so the stored size always follows count.
            for (uint32_t k = 0; k < words && k < c.default_value.size(); k++) {
                w.put32(value + 4 * k, c.default_value[k]);
            }
        }
        // 0 stands for no default. It cannot be mistaken for a real offset, as the header is
        // there.
        w.put32(at + 16, value);
    }
    w.put32(header + 4, w.string(table.creator));
    w.put32(header + 24, w.string(table.target));
    w.align();
    // The align before this makes the size a multiple of 4, so the division loses no bytes.
    std::vector<uint32_t> words(w.bytes.size() / 4);
    std::memcpy(words.data(), w.bytes.data(), w.bytes.size());
    return words;
}

bool read_constant_table(const void* data, size_t bytes, ConstantTable* out, std::string* reason) {
    std::string scratch;
    // Lets the code below write a reason without testing for null each time.
    if (!reason) reason = &scratch;
    if (!data) return *reason = "constant table: no data", false;
    Reader r{static_cast<const uint8_t*>(data), bytes, reason};
    uint32_t h[7];
    // Seven words are the 28 bytes of the header, so input shorter than that fails here.
    for (int i = 0; i < 7; i++) {
        if (!r.get32(4 * i, &h[i])) return false;
    }
    if (h[0] != kHeaderSize) return r.fail("the header size is not 28");
    ConstantTable t;
    t.version = h[2];
    t.flags = h[5];
    if (!r.string(h[1], &t.creator) || !r.string(h[6], &t.target)) return false;
    uint32_t n = h[3];
    // Dividing the space left avoids a product that could overflow, and it bounds n before the
    // resize. With 128 bytes and records at 28, (128 - 28) / 20 allows 5 constants.
    if (h[4] > bytes || n > (bytes - h[4]) / kConstantSize) return r.fail("the constant records run past the end");
    t.constants.resize(n);
    for (uint32_t i = 0; i < n; i++) {
        ConstantInfo& c = t.constants[i];
        size_t at = h[4] + size_t(kConstantSize) * i;
        uint32_t name = 0, type = 0, value = 0;
        uint16_t set = 0;
        if (!r.get32(at, &name) || !r.get16(at + 4, &set) || !r.get16(at + 6, &c.index) || !r.get16(at + 8, &c.count) ||
            !r.get32(at + 12, &type) || !r.get32(at + 16, &value)) {
            return false;
        }
        if (set > uint16_t(RegisterSet::Sampler)) return r.fail("unknown register set");
        c.set = RegisterSet(set);
        if (!r.string(name, &c.name) || !r.type(type, &c.type, 0)) return false;
        if (value) {
            size_t words = size_t(c.count) * 4;
            // Again tested by division and before the resize. Each register takes four words, so a
            // count of 3 needs 48 bytes after value.
            if (value > bytes || words > (bytes - value) / 4) return r.fail("a default value runs past the end");
            c.default_value.resize(words);
            if (words) std::memcpy(c.default_value.data(), r.data + value, words * 4);
        }
    }
    // Reached only on full success, so a failed read leaves *out as it was. A null out turns the
    // call into a pure check.
    if (out) *out = std::move(t);
    return true;
}

// On success *data points into tokens and is valid only as long as they are. On failure neither
// output is touched.
bool find_constant_table(const uint32_t* tokens, size_t bytes, const uint32_t** data, size_t* table_bytes) {
    Program p;
    std::string reason;
    if (!decode(tokens, bytes, &p, &reason)) return false;
    for (const Comment& c : p.comments) {
        // Other comment blocks are passed over, and the first one with the table's tag is taken.
        if (c.fourcc() != kCtabFourcc) continue;
        // Point into the caller's stream, not into the decoded copy.
        *data = tokens + c.offset + 2;
        *table_bytes = (c.words.size() - 1) * 4;
        // The offset leads to the comment token; adding 2 skips that and the tag word. The tag is
        // one of the comment's words, so a block of 11 words holds a table of 40 bytes.
        return true;
    }
    return false;
}

}  // namespace sm2
