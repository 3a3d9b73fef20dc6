// The assembler: one statement a line, the version first; comments are //, ; and /* */. Each line is read on its own;
// a bad line adds one message with its line number and the rest of the text is still
// read, so one run reports every error it can find.
//
//   statement = "+"? ("(" src ")")? mnemonic (operand ("," operand)*)?
//   mnemonic  = opcode ("_" modifier)*      e.g. mad_sat_pp, dcl_texcoord1, dcl_2d, if_gt
//   operand   = ("-" | "1-" | "!")? register ("[" relative "]")? ("_" srcmod)? ("." components)?
#include <cctype>
#include <cstdlib>

#include "sm2_internal.h"

namespace sm2 {

namespace {

// Turns shader assembly text into a Program and, if no line failed, into tokens. Assembler::run
// blanks the block comments, cuts the text into lines and hands each to statement, which takes the
// version from the first good line and later appends one Instruction a line. Operands pass through
// parse_operand into a neutral Operand, then through to_src or to_dst. Parsers return false after
// fail has stored a message in error_text, and report turns that into output and clears it. The
// version must come first because register names, opcodes and operand counts depend on it.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// The result is a view into the same characters, so it lives no longer than the text behind s.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Colour letters are aliases of the position letters, so .rgba and .xyzw give the same indices 0
// to 3. Any other character gives -1, which callers test to report an error.
int component_index(char ch) {
    switch (std::tolower(static_cast<unsigned char>(ch))) {
    case 'x':
    case 'r': return 0;
    case 'y':
    case 'g': return 1;
    case 'z':
    case 'b': return 2;
    case 'w':
    case 'a': return 3;
    default: return -1;
    }
}

// An operand as written, before it is known to be a source or a destination.
struct Operand {
    // The number may come from digits after the name or from brackets, so c12 and c[12] both end
    // up as index 12.
    Reg reg;
    // Filled in by parse_relative when the brackets hold an address register; a plain number there
    // leaves it unused.
    Relative rel;
    // Holds a prefix and a suffix merged into one value: -r0_bx2 becomes SignNeg, not two
    // modifiers.
    SrcMod mod = SrcMod::None;
    // Kept as text because the same letters mean a swizzle in a source and a write mask in a
    // destination. parse_operand has already checked that there are one to four valid letters.
    std::string components;  // after the '.', empty if none
};

// The state of one assembly run. Use an instance for one source only: the line count, the version
// and the instructions all accumulate.
struct Assembler {
    std::string_view name;
    // Not owned; assemble keeps it alive for the whole run.
    AsmResult* result;
    // Its version is set by the first good statement and then steers the parsing of the rest.
    Program program;
    bool have_version = false;
    // Counts from 1, as run increments it before it reads each line.
    int line = 0;
    std::string error_text;  // the error of the current line, if any

    // Keeps the first message of a line, which is the most specific one, since a caller further
    // out may fail again on the same text. It returns false so that a parser can write return
    // fail(...).
    bool fail(const std::string& message) {
        if (error_text.empty()) error_text = message;
        return false;
    }

    // register = name digits? | "oPos" | "oFog" | "oPts" | "oDepth" | "aL" | "vPos" | "vFace"
    bool parse_register(std::string_view& s, Reg* reg, bool* has_number) {
        // Reads a run of letters, then a run of digits, and removes them from s on success,
        // leaving any bracket, modifier or swizzle for the caller. In c12_abs.x the letters are
        // "c", the digits "12", and "_abs.x" remains.
        size_t n = 0;
        while (n < s.size() && std::isalpha(static_cast<unsigned char>(s[n]))) n++;
        std::string letters = lower(s.substr(0, n));
        size_t d = n;
        while (d < s.size() && std::isdigit(static_cast<unsigned char>(s[d]))) d++;
        std::string_view digits = s.substr(n, d - n);
        const Version& v = program.version;
        struct Named {
            const char* name;
            RegType type;
            uint32_t index;
        };
        // Names are in lower case because the letters were lowered above. These registers take no
        // number, so the index comes from the table: vPos and vFace share a type and differ only
        // by index 0 and 1.
        static const Named kFixed[] = {{"opos", RegType::RastOut, kRastPosition},
                                       {"ofog", RegType::RastOut, kRastFog},
                                       {"opts", RegType::RastOut, kRastPointSize},
                                       {"odepth", RegType::DepthOut, 0},
                                       {"al", RegType::Loop, 0},
                                       {"vpos", RegType::MiscType, 0},
                                       {"vface", RegType::MiscType, 1}};
        for (const Named& f : kFixed) {
            // With digits after it a fixed name does not match here, and as no prefix equals it
            // either, oPos0 ends as an unknown register.
            if (letters == f.name && digits.empty()) {
                *reg = Reg{f.type, f.index};
                *has_number = true;
                s.remove_prefix(n);
                return true;
            }
        }
        struct Prefix {
            const char* name;
            RegType type;
        };
        static const Prefix kPrefixes[] = {
            {"r", RegType::Temp},      {"v", RegType::Input},      {"c", RegType::Const},  {"i", RegType::ConstInt},
            {"b", RegType::ConstBool}, {"s", RegType::Sampler},    {"l", RegType::Label},  {"p", RegType::Predicate},
            {"od", RegType::AttrOut},  {"ot", RegType::TexCrdOut}, {"o", RegType::Output}, {"oc", RegType::ColorOut},
            {"a", RegType::Addr},      {"t", RegType::Texture}};
        // The whole run of letters must equal the prefix, so the order of the table does not
        // matter: "od" never matches "o".
        for (const Prefix& p : kPrefixes) {
            if (letters != p.name) continue;
            // From here to the oD and oT test, a name that the shader's type or version lacks
            // leaves the loop and is reported as unknown. The first statement must therefore have
            // set the version.
            if (letters == "a" && v.is_pixel()) break;
            if (letters == "t" && v.is_vertex()) break;
            if (letters == "o" && v.major < 3) break;
            if ((letters == "od" || letters == "ot") && v.major >= 3) break;
            uint32_t index = 0;
            // The limit is tested after each digit, so a long number stops at the first digit that
            // exceeds it. With no digits the index stays 0 and has_number false, which lets c[5]
            // and c[a0.x] through to the bracket parser.
            for (char ch : digits) {
                index = index * 10 + uint32_t(ch - '0');
                if (index > tok::kRegNumMask) return fail("register number out of range");
            }
            *reg = Reg{p.type, index};
            *has_number = !digits.empty();
            s.remove_prefix(d);
            return true;
        }
        return fail("unknown register '" + std::string(s.substr(0, d)) + "'");
    }

    // relative = ("a0" "." component | "aL") ("+" number)?
    bool parse_relative(std::string_view inner, Reg* base, bool has_number, Relative* rel) {
        // inner is the text between the brackets. It holds either a plain number, which becomes
        // the base register's own index, or a0 or aL with an optional offset, which fills rel.
        inner = trim(inner);
        // Older files write a register's number in brackets, c[12] for c12.
        if (!has_number && !inner.empty() && std::isdigit(static_cast<unsigned char>(inner[0]))) {
            std::string number(inner);
            char* end = nullptr;
            long k = std::strtol(number.c_str(), &end, 10);
            if (*end || k > long(tok::kRegNumMask)) return fail("bad register number in brackets");
            base->index = uint32_t(k);
            return true;
        }
        Reg r;
        bool number;
        if (!parse_register(inner, &r, &number)) return false;
        if (r.type != RegType::Addr && r.type != RegType::Loop) {
            return fail("relative addressing needs a0 or aL");
        }
        rel->used = true;
        rel->reg = r;
        // Without a component, as in c[a0] or c[aL], the address reads x.
        rel->component = 0;
        if (!inner.empty() && inner[0] == '.') {
            int c = inner.size() > 1 ? component_index(inner[1]) : -1;
            if (c < 0) return fail("bad component in a relative address");
            rel->component = uint8_t(c);
            // Drops the dot and one letter. A second letter would stay behind and fail below as a
            // bad relative address.
            inner.remove_prefix(2);
        }
        inner = trim(inner);
        if (!inner.empty()) {
            if (inner[0] != '+') return fail("bad relative address");
            std::string offset(trim(inner.substr(1)));
            char* end = nullptr;
            long k = std::strtol(offset.c_str(), &end, 10);
            // The empty test is needed because strtol reads nothing from "" and still leaves *end
            // at the terminator, so "a0.x+" would count as an offset of 0.
            if (offset.empty() || *end || k < 0 || k > long(tok::kRegNumMask)) {
                return fail("bad offset in a relative address");
            }
            // The constant offset may stand before or inside the brackets but not both: c5[a0.x]
            // and c[a0.x+5] each give base index 5, while c5[a0.x+2] fails. An inner offset of 0
            // is harmless and passes.
            if (has_number && k) return fail("a relative address has two offsets");
            base->index += uint32_t(k);
        }
        return true;
    }

    // operand = ("-" | "1-" | "!")? register ("[" relative "]")? ("_" srcmod | "." components)*
    bool parse_operand(std::string_view s, Operand* out) {
        // Reads from left to right: prefix, register, brackets, then suffixes until the text is
        // used up. out must be freshly constructed, because parts that are not written keep their
        // defaults.
        s = trim(s);
        if (s.empty()) return fail("missing operand");
        if (s.substr(0, 2) == "1-") {
            out->mod = SrcMod::Comp;
            s = trim(s.substr(2));
        } else if (s[0] == '-') {
            out->mod = SrcMod::Neg;
            s = trim(s.substr(1));
        } else if (s[0] == '!') {
            out->mod = SrcMod::Not;
            s = trim(s.substr(1));
        }
        bool has_number = false;
        if (!parse_register(s, &out->reg, &has_number)) return false;
        if (!s.empty() && s[0] == '[') {
            size_t close = s.find(']');
            if (close == std::string_view::npos) return fail("missing ']'");
            if (!parse_relative(s.substr(1, close - 1), &out->reg, has_number, &out->rel)) return false;
            has_number = true;
            s.remove_prefix(close + 1);
        }
        // Digits or brackets must have supplied an index; a bare "r" would otherwise pass as r0.
        if (!has_number) return fail("missing register number");
        while (!s.empty()) {
            if (s[0] == '_') {
                size_t n = 1;
                while (n < s.size() && std::isalnum(static_cast<unsigned char>(s[n]))) n++;
                std::string m = lower(s.substr(1, n - 1));
                // A minus sign combines with a suffix into one of the Neg values. After "1-", "!"
                // or an earlier suffix, another suffix is an error, so both 1-r0_bx2 and r0_bx2_x2
                // are refused. The _dz and _dw forms have no negated value, so a minus before them
                // ends in the unknown-modifier message.
                bool neg = out->mod == SrcMod::Neg;
                if (out->mod != SrcMod::None && !neg) return fail("two source modifiers");
                if (m == "bias") out->mod = neg ? SrcMod::BiasNeg : SrcMod::Bias;
                else if (m == "bx2") out->mod = neg ? SrcMod::SignNeg : SrcMod::Sign;
                else if (m == "x2") out->mod = neg ? SrcMod::X2Neg : SrcMod::X2;
                else if (m == "abs") out->mod = neg ? SrcMod::AbsNeg : SrcMod::Abs;
                else if (m == "dz" && !neg) out->mod = SrcMod::Dz;
                else if (m == "dw" && !neg) out->mod = SrcMod::Dw;
                else return fail("unknown source modifier '_" + m + "'");
                s.remove_prefix(n);
            } else if (s[0] == '.') {
                size_t n = 1;
                while (n < s.size() && std::isalpha(static_cast<unsigned char>(s[n]))) n++;
                out->components = std::string(s.substr(1, n - 1));
                if (out->components.empty() || out->components.size() > 4) return fail("bad swizzle or mask");
                for (char ch : out->components) {
                    if (component_index(ch) < 0) return fail("bad component '" + std::string(1, ch) + "'");
                }
                s.remove_prefix(n);
            } else {
                return fail("unexpected '" + std::string(s) + "' in an operand");
            }
        }
        return true;
    }

    // Always returns true; the bool lets callers chain it after parse_operand with && and mirrors
    // to_dst.
    bool to_src(const Operand& o, Src* s) {
        s->reg = o.reg;
        s->rel = o.rel;
        s->mod = o.mod;
        s->swizzle = kNoSwizzle;
        if (!o.components.empty()) {
            int c[4];
            for (int i = 0; i < 4; i++) {
                // A short swizzle repeats its last letter: .xy gives indices 0, 1, 1, 1, and .w
                // gives 3 four times. Without any letters the swizzle stays at kNoSwizzle.
                c[i] = component_index(o.components[std::min<size_t>(i, o.components.size() - 1)]);
            }
            s->swizzle = swizzle(c[0], c[1], c[2], c[3]);
        }
        return true;
    }

    bool to_dst(const Operand& o, Dst* d) {
        if (o.mod != SrcMod::None) return fail("a destination takes no source modifier");
        d->reg = o.reg;
        d->rel = o.rel;
        d->mask = kMaskAll;
        // Each letter sets one bit, so .xz gives 1 | 4 = 5 and no letters leave the full mask.
        // Letters must rise strictly, which rules out both .zx and a repeated .xx.
        if (!o.components.empty()) {
            d->mask = 0;
            int last = -1;
            for (char ch : o.components) {
                int c = component_index(ch);
                if (c <= last) return fail("write mask components must be in order xyzw");
                last = c;
                d->mask |= uint8_t(1 << c);
            }
        }
        return true;
    }

    // modifier = "sat" | "pp" | "centroid" | "x2" | "x4" | "x8" | "d2" | "d4" | "d8"
    bool dst_modifier(const std::string& m, Instruction* ins) {
        // The first three are flags and can be combined. The others set a signed power of two: _x8
        // stores 3 for a factor of 8, and _d4 stores -2 for a quarter.
        if (m == "sat") ins->dst.mods |= kSaturate;
        else if (m == "pp") ins->dst.mods |= kPartialPrecision;
        else if (m == "centroid") ins->dst.mods |= kCentroid;
        else if (m == "x2") ins->dst.shift = 1;
        else if (m == "x4") ins->dst.shift = 2;
        else if (m == "x8") ins->dst.shift = 3;
        else if (m == "d2") ins->dst.shift = -1;
        else if (m == "d4") ins->dst.shift = -2;
        else if (m == "d8") ins->dst.shift = -3;
        else return fail("unknown instruction modifier '_" + m + "'");
        return true;
    }

    // dcl part = usage digits? | "2d" | "cube" | "volume"
    bool parse_dcl_part(const std::string& part, Instruction* ins, bool* sampler_type) {
        // Returns false in two cases: with no error set when the part is neither a type nor a
        // usage, so that the caller can try it as a modifier, and with an error set when the usage
        // index is out of range.
        static const struct {
            const char* name;
            TextureType type;
        } kTypes[] = {{"2d", TextureType::Tex2D}, {"cube", TextureType::Cube}, {"volume", TextureType::Volume}};
        for (const auto& t : kTypes) {
            if (part == t.name) {
                *sampler_type = true;
                ins->decl.texture = t.type;
                return true;
            }
        }
        for (int u = 0; u <= int(DeclUsage::Sample); u++) {
            std::string n = usage_name(DeclUsage(u));
            // A usage name need only begin the part. If what follows is not all digits the search
            // goes on, so a longer name that starts with a shorter one can still be found.
            if (part.compare(0, n.size(), n) != 0) continue;
            std::string rest = part.substr(n.size());
            bool digits = true;
            for (char ch : rest) digits = digits && std::isdigit(static_cast<unsigned char>(ch));
            if (!digits) continue;
            // A usage without digits means index 0, so dcl_texcoord and dcl_texcoord0 agree. The
            // largest index is 15, and three digits are refused even when their value is small, as
            // in texcoord001.
            int index = rest.empty() ? 0 : std::atoi(rest.c_str());
            if (index > 15 || rest.size() > 2) return fail("usage index out of range");
            ins->decl.usage = DeclUsage(u);
            ins->decl.usage_index = uint8_t(index);
            return true;
        }
        return false;
    }

    // Empty text gives no operands, but an empty place between commas counts as one: "r0," gives
    // two pieces, and the second later fails as a missing operand. The pieces are views into the
    // caller's text.
    std::vector<std::string_view> split_operands(std::string_view s) {
        std::vector<std::string_view> out;
        s = trim(s);
        if (s.empty()) return out;
        size_t start = 0;
        // Runs one step past the last character so that the end of the text closes the last
        // operand as a comma would.
        for (size_t i = 0; i <= s.size(); i++) {
            if (i == s.size() || s[i] == ',') {
                out.push_back(trim(s.substr(start, i - start)));
                start = i + 1;
            }
        }
        return out;
    }

    bool parse_number(std::string_view text, float* f) {
        std::string t(trim(text));
        char* end = nullptr;
        *f = std::strtof(t.c_str(), &end);
        // The whole text must be used up, so "1.0f" is refused for its trailing letter. Empty text
        // needs its own test, as strtof leaves *end at the terminator there too.
        if (t.empty() || *end) return fail("'" + t + "' is not a number");
        return true;
    }

    bool parse_int(std::string_view text, int32_t* k) {
        std::string t(trim(text));
        char* end = nullptr;
        // Base 0 accepts 0x10 as 16. The value is read in 64 bits so that the range can be tested
        // before narrowing; 0xFFFFFFFF exceeds INT32_MAX and is refused, and -1 is the way to
        // write that pattern.
        long long value = std::strtoll(t.c_str(), &end, 0);
        if (t.empty() || *end || value < INT32_MIN || value > INT32_MAX) {
            return fail("'" + t + "' is not an integer");
        }
        *k = int32_t(value);
        return true;
    }

    // statement = "+"? ("(" operand ")")? mnemonic (operand ("," operand)*)?
    bool statement(std::string_view s) {
        // Built up locally and appended to the program only at the very end, so a line that fails
        // anywhere leaves no partial instruction behind.
        Instruction ins;
        if (!s.empty() && s[0] == '+') {
            ins.coissue = true;
            s = trim(s.substr(1));
        }
        if (!s.empty() && s[0] == '(') {
            size_t close = s.find(')');
            if (close == std::string_view::npos) return fail("missing ')'");
            Operand o;
            // The predicate is read as an ordinary operand, which is how (!p0) gets its Not
            // modifier and (p0.x) its swizzle.
            if (!parse_operand(s.substr(1, close - 1), &o) || !to_src(o, &ins.predicate)) return false;
            ins.predicated = true;
            s = trim(s.substr(close + 1));
        }
        size_t n = 0;
        // The first models' headers are also written with dots: "vs.1.1", "ps.1.4".
        auto dotted = [&](size_t k) { return !have_version && s[k] == '.' && k + 1 < s.size() &&
                                             std::isdigit(static_cast<unsigned char>(s[k + 1])); };
        while (n < s.size() && (std::isalnum(static_cast<unsigned char>(s[n])) || s[n] == '_' || dotted(n))) n++;
        if (n == 0) return fail("syntax error: expected an instruction");
        std::string mnemonic = lower(s.substr(0, n));
        // Brings the dotted header to the same form as the other: vs.1.1 becomes vs_1_1 before the
        // lookup.
        if (!have_version) {
            for (char& ch : mnemonic) ch = ch == '.' ? '_' : ch;
        }
        std::string_view rest = s.substr(n);
        if (!rest.empty() && !std::isspace(static_cast<unsigned char>(rest[0]))) {
            return fail("syntax error: unexpected '" + std::string(rest) + "'");
        }
        // Until a version is accepted, each statement that is not one fails here, so a missing
        // header gives a message for every such line.
        if (!have_version) {
            Version v;
            if (!version_from_name(mnemonic, &v))
                return fail("the shader must begin with its version (vs_2_0, ps_2_0 …)");
            if (!trim(rest).empty()) return fail("the version takes no operands");
            program.version = v;
            have_version = true;
            return true;
        }
        const Version& v = program.version;
        Version dummy;
        if (version_from_name(mnemonic, &dummy)) return fail("the version is given twice");

        // Splits at the underscores: mad_sat_pp gives mad, sat and pp. A doubled or trailing
        // underscore gives an empty part, which no modifier matches.
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t i = 0; i <= mnemonic.size(); i++) {
            if (i == mnemonic.size() || mnemonic[i] == '_') {
                parts.push_back(mnemonic.substr(start, i - start));
                start = i + 1;
            }
        }
        const std::string& base = parts[0];
        const OpcodeInfo* info = nullptr;
        size_t first_modifier = 1;
        // The position in this list is the comparison code stored in ins.control, from gt = 1 to
        // le = 6. Entry 0 is blank because a control of 0 means that no comparison was given.
        static const char* kComparisons[] = {"", "gt", "eq", "ge", "lt", "ne", "le"};
        if ((base == "if" || base == "break" || base == "setp") && parts.size() > 1) {
            for (int c = 1; c <= 6; c++) {
                if (parts[1] == kComparisons[c]) {
                    info = opcode_info(base == "if" ? Opcode::Ifc : base == "break" ? Opcode::Breakc : Opcode::Setp);
                    ins.control = uint8_t(c);
                    // The comparison has used up parts[1], so modifiers start after it. In if_gt
                    // the opcode becomes Ifc with control 1 and no modifiers remain.
                    first_modifier = 2;
                }
            }
        }
        if (!info) info = find_opcode(base);
        if (!info) return fail("unknown instruction '" + base + "'");
        ins.op = info->op;
        if (base == "texldp") ins.control = kTexProject;
        if (base == "texldb") ins.control = kTexBias;
        // Written bare ("breakc", "ifc") these name the compare forms without a comparison.
        const bool compares = ins.op == Opcode::Setp || ins.op == Opcode::Ifc || ins.op == Opcode::Breakc;
        if (compares && ins.control == 0) return fail(base + " needs a comparison");
        if (!valid_in(ins.op, v)) return fail("'" + base + "' is not valid in " + v.name());

        bool sampler_type = false;
        for (size_t i = first_modifier; i < parts.size(); i++) {
            // Only the first part after dcl can be a usage or a texture type. Later ones are
            // modifiers, so dcl_texcoord0_centroid sets the usage and then the centroid flag.
            if (ins.op == Opcode::Dcl && i == 1 && parse_dcl_part(parts[i], &ins, &sampler_type)) continue;
            // Tells a usage index out of range, already reported by parse_dcl_part, from a part it
            // simply did not recognise.
            if (!error_text.empty()) return false;
            if (!dst_modifier(parts[i], &ins)) return false;
        }

        std::vector<std::string_view> ops = split_operands(rest);
        int dsts, srcs;
        operand_counts(ins.op, v, &dsts, &srcs);
        // Literals of def, defi and defb are written as operands but are not sources, so they are
        // added to the count separately.
        size_t literal_words = 0;
        if (ins.op == Opcode::Def || ins.op == Opcode::Defi) literal_words = 4;
        if (ins.op == Opcode::Defb) literal_words = 1;
        size_t expected = size_t(dsts + srcs) + literal_words;
        // This exact match is what makes every ops[k++] below stay in range, as the code after it
        // reads dsts, srcs and literal_words entries in that order.
        if (ops.size() != expected) {
            return fail("'" + base + "' takes " + std::to_string(expected) + " operands, not " +
                        std::to_string(ops.size()));
        }
        size_t k = 0;
        if (dsts) {
            Operand o;
            // The mnemonic's modifiers were stored in ins.dst before the operand was read. They
            // are saved and put back so that they hold whatever to_dst writes.
            uint8_t mods = ins.dst.mods;
            int8_t shift = ins.dst.shift;
            if (!parse_operand(ops[k++], &o) || !to_dst(o, &ins.dst)) return false;
            ins.dst.mods = mods;
            ins.dst.shift = shift;
            ins.has_dst = true;
        }
        // A bare "dcl s0" keeps the unknown texture type, which validation rejects.
        if (ins.op == Opcode::Dcl && sampler_type && ins.dst.reg.type != RegType::Sampler) {
            return fail("a texture type declares a sampler");
        }
        for (int i = 0; i < srcs; i++) {
            Operand o;
            if (!parse_operand(ops[k++], &o) || !to_src(o, &ins.src[i])) return false;
        }
        ins.num_src = uint8_t(srcs);
        if (ins.op == Opcode::Def) {
            for (int i = 0; i < 4; i++) {
                float f;
                if (!parse_number(ops[k++], &f)) return false;
                // Literals are stored as raw 32-bit words: 1.0 becomes 0x3F800000, not the integer
                // 1. The defi branch stores two's complement in the same field, so -1 becomes
                // 0xFFFFFFFF.
                ins.literal[i] = float_bits(f);
            }
        } else if (ins.op == Opcode::Defi) {
            for (int i = 0; i < 4; i++) {
                int32_t value;
                if (!parse_int(ops[k++], &value)) return false;
                ins.literal[i] = uint32_t(value);
            }
        } else if (ins.op == Opcode::Defb) {
            std::string b = lower(trim(ops[k++]));
            if (b == "true" || b == "1") ins.literal[0] = 1;
            else if (b == "false" || b == "0") ins.literal[0] = 0;
            else return fail("defb takes true or false");
        }
        program.instructions.push_back(ins);
        return true;
    }

    // Clearing error_text matters as much as the message: fail keeps the first text it gets, so a
    // leftover would be reported again in place of the next line's error.
    void report() {
        result->messages += std::string(name) + "(" + std::to_string(line) + "): error X2000: " + error_text + "\n";
        result->errors++;
        error_text.clear();
    }

    // Block comments become spaces (their newlines stay, so line numbers stay right).
    static std::string without_block_comments(std::string_view source) {
        std::string out(source);
        bool in_line_comment = false;
        for (size_t i = 0; i < out.size(); i++) {
            if (out[i] == '\n') in_line_comment = false;
            if (in_line_comment) continue;
            if (out[i] == ';' || (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/')) {
                in_line_comment = true;
            } else if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '*') {
                size_t end = out.find("*/", i + 2);
                size_t stop = end == std::string::npos ? out.size() : end + 2;
                for (size_t k = i; k < stop; k++) {
                    if (out[k] != '\n') out[k] = ' ';
                }
                // The loop's own i++ then lands on the first character after the comment.
                i = stop - 1;
            }
        }
        return out;
    }

    void run(std::string_view original) {
        std::string text_without_comments = without_block_comments(original);
        // A view into the local copy, which must therefore stay alive to the end of this function.
        std::string_view source = text_without_comments;
        size_t pos = 0;
        // The test is <= so that empty source still counts as one line, which gives the
        // missing-version message a line number.
        while (pos <= source.size()) {
            size_t end = source.find('\n', pos);
            if (end == std::string_view::npos) end = source.size();
            std::string_view text = source.substr(pos, end - pos);
            line++;
            // npos is the largest size_t, so min picks whichever comment mark comes first and
            // yields npos only if neither is there.
            size_t cut = std::min(text.find("//"), text.find(';'));
            if (cut != std::string_view::npos) text = text.substr(0, cut);
            text = trim(text);
            if (!text.empty() && !statement(text)) report();
            if (end == source.size()) break;
            pos = end + 1;
        }
        // Reported only when nothing else was: a first statement that is not a version has already
        // produced its own message.
        if (!have_version && result->errors == 0) {
            line = std::max(line, 1);
            fail("the shader has no version");
            report();
        }
    }
};

}  // namespace

AsmResult assemble(std::string_view source, std::string_view name) {
    AsmResult result;
    // The initialisers follow the order of Assembler's fields, so a field added or moved there
    // must be matched here.
    Assembler a{name, &result, {}, false, 0, {}};
    a.run(source);
    // With any error the tokens stay empty, so callers never get a program with the bad lines left
    // out.
    if (result.errors == 0) result.tokens = encode(a.program);
    return result;
}

}  // namespace sm2
