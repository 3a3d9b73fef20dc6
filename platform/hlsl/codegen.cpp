// The code generator: straight-line vector code into SM2 instructions through sm2::Builder,
// with the constant table in front.
//
// It drops what no output needs, gives uniforms their registers in declaration order, puts
// literals into def registers, and keeps every value in one temporary of its own, virtual
// until regalloc.cpp gives it a register. An operand whose components come from several
// places, or need a swizzle the profile lacks, is first gathered into a scratch temporary
// with masked movs.
#include <algorithm>
#include <cstring>

#include "compiler.h"
#include "sm2.h"

namespace hlsl {

namespace {

// The two constants the 2_0 form of sincos needs, as the documentation gives them.
const float kSincos1[4] = {-1.5500992e-006f, -2.1701389e-005f, 0.0026041667f, 0.00026041668f};
const float kSincos2[4] = {-0.020833334f, -0.12500000f, 1.0f, 0.50000000f};

sm2::Opcode opcode(Op op) {
    switch (op) {
#define X(name, text, operands, flags, sm2op) \
    case Op::name: return sm2::Opcode::sm2op;
        HLSL_OPS(X)
#undef X
    }
    return sm2::Opcode::Nop;
}

// Sampler registers a variable takes: 1 for a sampler, the length for an array of them.
int sampler_count(const Var* v) {
    Type t = v->type;
    int n = 1;
    while (t.base == Type::Array) {
        n *= t.length;
        t = *t.elem;
    }
    return t.base == Type::Sampler ? n : 0;
}

int usage(sm2::DeclUsage u) { return static_cast<int>(u); }

uint8_t mask_of(int width) { return static_cast<uint8_t>((1u << width) - 1); }

// Whether every component of c is a literal 1 or 0, with both among them; *ones: where the 1s are.
bool select_lanes(const Comps& c, uint8_t* ones) {
    *ones = 0;
    bool zero = false;
    for (size_t k = 0; k < c.size() && k < 4; ++k) {
        if (!c[k].is_const || c[k].dontcare) return false;
        if (c[k].c == 1.0f) *ones |= static_cast<uint8_t>(1u << k);
        else if (c[k].c == 0.0f) zero = true;
        else return false;
    }
    return zero && *ones;
}

Comps concat_comps(Comps a, const Comps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Codegen {
public:
    Codegen(IR& ir, Result& r, Diagnostics& d, bool sincos_first)
        : ir_(ir), result_(r), diag_(d), ps_(ir.profile == Profile::Pixel), sincos_first_(sincos_first) {}
    bool run();
    bool allocate();
    bool literals_ran_out() const { return literals_ran_out_; }
    // ps_2_0's few swizzles, unless the profile reads any (ps_2_a: D3DPS20CAPS_ARBITRARYSWIZZLE).
    bool restricted_swizzles() const { return ps_ && !(ir_.target.caps & 1u); }
    // The version of the code: ps_2_x and vs_2_x for the 2_x profiles.
    sm2::Version version() const {
        return sm2::Version{ps_ ? sm2::ShaderType::Pixel : sm2::ShaderType::Vertex, 2,
                            static_cast<uint8_t>(ir_.target.minor)};
    }

private:
    IR& ir_;
    Result& result_;
    Diagnostics& diag_;
    bool ps_;
    bool sincos_first_;  // sincos's constants take the first def registers
    bool literals_ran_out_ = false;
    std::vector<bool> live_;
    std::vector<sm2::Reg> home_;
    std::vector<bool> placed_;
    std::vector<int> direct_out_;         // value -> the Output instruction it writes directly
    std::vector<bool> written_directly_;  // Output instructions with nothing left to emit
    // Component-wise merging: a value read only by one gather is computed straight into the
    // gather's register, at the components where the gather wants it.
    std::vector<int> merge_into_, merge_off_;
    std::map<Var*, int> const_base_, sampler_reg_;
    std::map<Var*, int> const_count_;  // float registers each uniform takes
    std::map<Var*, int> int_reg_;  // loop counts: their integer registers
    std::map<Var*, int> bool_reg_;  // the bools static ifs branch on: their bool registers
    std::map<int, int> literal_int_reg_;  // literal loop counts: the defi register of each
    std::map<Var*, int> sampler_dim_;
    std::vector<bool> const_busy_;
    LiteralPool literals_{ps_, &const_busy_};
    std::vector<TempHint> temps_;  // the virtual temporaries, numbered as taken
    std::vector<bool> feeds_tex_;  // values that a texld coordinate is computed from
    bool feeding_ = false;         // the instruction being emitted is one of them
    std::vector<sm2::Instruction> code_;
    std::vector<Pos> code_pos_;  // the source position of each instruction of code_
    std::vector<std::pair<sm2::Reg, std::pair<int, int>>> vs_inputs_;  // reg, usage/index
    std::map<uint32_t, uint8_t> ps_input_masks_;  // reg key -> mask
    bool a0_valid_ = false;
    Comp a0_;  // what the address register holds
    Pos pos_;

    bool place_inputs();
    bool place_uniforms();
    bool place_loop_counts();
    void emit_static_if(size_t i);
    // A new virtual temporary; regalloc.cpp gives it a register once the code is complete.
    int alloc_temp(bool for_texture = false) {
        temps_.push_back({for_texture, feeding_});
        return static_cast<int>(temps_.size() - 1);
    }
    void push(const sm2::Instruction& ins) {
        code_.push_back(ins);
        code_pos_.push_back(pos_);
    }
    sm2::Src operand(Comps c, int slots, Need need);
    sm2::Src const_operand(const float* v, const bool* needed, int slots, Need need);
    sm2::Src gather(const Comps& c, int slots, Need need);
    bool shifted_reads_direct(const Inst& in, int shift) const;
    void gather_into(sm2::Reg r, const Comps& c, int slots);
    bool pick_swizzle(const int* comps, int slots, Need need, uint8_t* swz) const {
        return hlsl::pick_swizzle(restricted_swizzles(), comps, slots, need, swz);
    }
    void fix_ports(std::vector<sm2::Src>& src, size_t exempt_from);
    void put(sm2::Opcode op, sm2::Dst d, const std::vector<sm2::Src>& s, uint8_t control = 0) {
        sm2::Instruction ins;
        ins.op = op;
        ins.has_dst = true;
        ins.dst = d;
        ins.num_src = static_cast<uint8_t>(s.size());
        for (size_t k = 0; k < s.size(); ++k) ins.src[k] = s[k];
        ins.control = control;
        push(ins);
    }
    void emit_inst(int i);
    void place(int v);
    void assign_dst(int i);
    void emit_plain(int i, int shift, uint8_t dmods);
    void emit_masked_add(int i, int shift, uint8_t dmods, const Comps& a, uint8_t ones);
    // What emitting one instruction changes, to try another way after.
    struct Snapshot {
        size_t code, temps, text;
        int errors;
        bool ran_out;
        std::vector<LiteralPool::Def> defs;
        std::vector<bool> const_busy, placed;
        std::vector<sm2::Reg> home;
    };
    Snapshot save() const {
        return {code_.size(), temps_.size(), diag_.text.size(), diag_.errors, literals_ran_out_, literals_.defs, const_busy_, placed_, home_};
    }
    void restore(const Snapshot& s) {
        code_.resize(s.code);
        code_pos_.resize(s.code);
        temps_.resize(s.temps);
        diag_.text.resize(s.text);
        diag_.errors = s.errors;
        literals_ran_out_ = s.ran_out;
        literals_.defs = s.defs;
        const_busy_ = s.const_busy;
        placed_ = s.placed;
        home_ = s.home;
    }
    void emit_output(int i);
    bool output_reg(const Inst& out, sm2::Reg* reg, uint8_t* mask);
    sm2::ConstantTable constant_table();
    sm2::TypeInfo type_info(const Type& t, bool row_major);
    void error(int code, const std::string& text) { diag_.error(pos_, code, text); }
    void literal_overflow() {
        if (!literals_.exhausted) return;
        literals_ran_out_ = true;
        error(4550, std::string("too many constants: ") + (ps_ ? "ps_2_0 has 32" : "vs_2_0 has 256") +
                        " constant registers, counting literals");
        literals_.exhausted = false;
    }
};

bool Codegen::place_inputs() {
    home_.assign(ir_.insts.size(), sm2::Reg{});
    placed_.assign(ir_.insts.size(), false);
    std::map<std::pair<int, int>, sm2::Reg> by_semantic;
    int next = 0;
    for (size_t i = 0; i < ir_.insts.size(); ++i) {
        const Inst& in = ir_.insts[i];
        if (in.op != Op::Input || !live_[i]) continue;
        pos_ = in.pos;
        auto key = std::make_pair(in.usage, in.usage_index);
        auto it = by_semantic.find(key);
        sm2::Reg reg;
        if (it != by_semantic.end()) {
            reg = it->second;
        } else if (!ps_) {
            if (in.usage < 0 || in.usage > usage(sm2::DeclUsage::Sample) || in.usage_index > 15) {
                error(4502, "invalid vs_2_0 input semantic '" + in.semantic + "'");
                continue;
            }
            if (next >= 16) {
                error(4502, "too many vs_2_0 inputs: 16 input registers available");
                continue;
            }
            reg = sm2::in(next++);
            vs_inputs_.push_back({reg, key});
        } else {
            if (in.usage == usage(sm2::DeclUsage::Color) && in.usage_index < 2) {
                reg = sm2::in(in.usage_index);
            } else if (in.usage == usage(sm2::DeclUsage::Texcoord) && in.usage_index < 8) {
                reg = sm2::tex(in.usage_index);
            } else {
                error(4502, "invalid ps_2_0 input semantic '" + in.semantic + "'");
                continue;
            }
        }
        by_semantic[key] = reg;
        home_[i] = reg;
        placed_[i] = true;
    }
    if (ps_) {
        // Declare the components that are read.
        for (size_t i = 0; i < ir_.insts.size(); ++i) {
            if (!live_[i]) continue;
            for (const Comps& s : ir_.insts[i].src)
                for (const Comp& c : s)
                    if (!c.is_const && !c.dontcare && ir_.insts[c.val].op == Op::Input && placed_[c.val]) {
                        sm2::Reg r = home_[c.val];
                        uint32_t key = (static_cast<uint32_t>(r.type) << 16) | r.index;
                        ps_input_masks_[key] |= static_cast<uint8_t>(1u << c.comp);
                    }
            if (ir_.insts[i].op == Op::Tex) {
                // The coordinate register is read whole.
            }
        }
    }
    return diag_.errors == 0;
}

bool Codegen::place_uniforms() {
    int limit = ps_ ? sm2::kPsConsts20 : sm2::kVsConsts20;
    const_busy_.assign(limit, false);
    std::set<Var*> used;
    // A uniform takes its registers up to the last one the code reads, as Microsoft's compiler
    // counts them: the next uniform follows straight after, where programs that set registers
    // by number expect it (a float4x4 read as a float3x3 takes three). An array read through
    // an index takes all of its registers.
    std::map<Var*, int> reads;
    for (size_t i = 0; i < ir_.insts.size(); ++i) {
        if (!live_[i]) continue;
        const Inst& in = ir_.insts[i];
        if (in.op == Op::Uniform || in.op == Op::UniformRel || in.op == Op::Tex) used.insert(in.var);
        if (in.op == Op::Tex) sampler_dim_[in.var] = in.offset;
        if (in.op == Op::Uniform) reads[in.var] = std::max(reads[in.var], in.offset + 1);
        if (in.op == Op::UniformRel) reads[in.var] = register_count(in.var->type, in.var->row_major);
    }
    bool sampler_busy[sm2::kSamplers20] = {};
    // Explicit registers first, then the rest in declaration order.
    for (int pass = 0; pass < 2; ++pass) {
        for (Var* v : ir_.uniforms) {
            if (!used.count(v)) continue;
            pos_ = v->pos;
            bool explicit_reg = v->reg_index >= 0;
            if ((pass == 0) != explicit_reg) continue;
            if (sampler_count(v) > 0) {
                int n = sampler_count(v);
                int s = -1;
                if (explicit_reg && v->reg_set == 's') {
                    s = v->reg_index;
                } else {
                    for (int k = 0; k + n <= sm2::kSamplers20 && s < 0; ++k) {
                        bool free = true;
                        for (int j = 0; j < n; ++j) free = free && !sampler_busy[k + j];
                        if (free) s = k;
                    }
                }
                if (s < 0 || s + n > sm2::kSamplers20) {
                    error(4550, "too many samplers: ps_2_0 has 16 sampler registers");
                    continue;
                }
                for (int j = 0; j < n; ++j)
                    if (sampler_busy[s + j]) {
                        error(4500, "overlapping register semantics not yet implemented 's" + std::to_string(s + j) + "'");
                        break;
                    }
                for (int j = 0; j < n; ++j) sampler_busy[s + j] = true;
                sampler_reg_[v] = s;
                continue;
            }
            if (explicit_reg && !ps_ && (v->reg_set == 'b' || v->reg_set == 'i')) {
                // Only if and rep read b# and i#: a value read as a number there would come from
                // a c register the program never sets.
                error(4500, std::string("reading '") + v->name + "' from register " + v->reg_set +
                                std::to_string(v->reg_index) + " as a value not yet implemented");
                continue;
            }
            // A binding keeps its whole range to itself, so two that share a register are refused.
            const int whole = register_count(v->type, v->row_major);
            int count = std::min(reads[v], whole);
            int base = -1;
            if (explicit_reg && v->reg_set == 'c') {
                base = v->reg_index;
                count = whole;
            } else {
                for (int b = 0; b + count <= limit && base < 0; ++b) {
                    bool free = true;
                    for (int k = 0; k < count; ++k) free = free && !const_busy_[b + k];
                    if (free) base = b;
                }
            }
            if (base < 0 || base + count > limit) {
                error(4550, std::string("too many constants: ") + (ps_ ? "ps_2_0 has 32" : "vs_2_0 has 256") +
                                " constant registers");
                continue;
            }
            // Two register() bindings that share a register would read each other's values.
            for (int k = 0; k < count; ++k)
                if (const_busy_[base + k]) {
                    error(4500, "overlapping register semantics not yet implemented 'c" + std::to_string(base + k) + "'");
                    break;
                }
            for (int k = 0; k < count; ++k) const_busy_[base + k] = true;
            const_base_[v] = base;
            const_count_[v] = std::min(reads[v], count);
        }
    }
    for (size_t i = 0; i < ir_.insts.size(); ++i) {
        const Inst& in = ir_.insts[i];
        if (in.op != Op::Uniform || !live_[i] || !const_base_.count(in.var)) continue;
        home_[i] = sm2::cf(const_base_[in.var] + in.offset);
        placed_[i] = true;
    }
    return diag_.errors == 0;
}

// A static if's branches as if b# ... else ... endif. The branch run when the bool is true
// ends where the one run when it is false begins, and the two become one if with an else; a
// false branch alone is an if whose then-part is empty.
void Codegen::emit_static_if(size_t i) {
    const Inst& in = ir_.insts[i];
    auto next_live = [&](size_t at) {
        for (size_t j = at + 1; j < ir_.insts.size(); ++j)
            if (live_[j]) return j;
        return ir_.insts.size();
    };
    auto put_flow = [&](sm2::Opcode op, bool reads_bool) {
        sm2::Instruction ins;
        ins.op = op;
        if (reads_bool) {
            ins.num_src = 1;
            ins.src[0] = sm2::src(sm2::cb(static_cast<uint32_t>(bool_reg_[in.var])));
        }
        push(ins);
    };
    auto joins = [&](size_t end) {
        size_t j = next_live(end);
        return j < ir_.insts.size() && ir_.insts[j].op == Op::LoopBegin && ir_.insts[j].control == kIfFalse &&
               ir_.insts[j].var == ir_.insts[end].var;
    };
    auto follows_true = [&](size_t begin) {
        for (size_t j = begin; j-- > 0;)
            if (live_[j]) return ir_.insts[j].op == Op::LoopEnd && ir_.insts[j].control == kIfTrue && joins(j);
        return false;
    };
    if (in.op == Op::LoopBegin) {
        if (in.control == kIfTrue) {
            put_flow(sm2::Opcode::If, true);
        } else if (!follows_true(i)) {
            put_flow(sm2::Opcode::If, true);
            put_flow(sm2::Opcode::Else, false);
        }
    } else if (in.control == kIfTrue && joins(i)) {
        put_flow(sm2::Opcode::Else, false);
    } else {
        put_flow(sm2::Opcode::Endif, false);
    }
    // a0 holds what the code before the branch left there, or the branch itself.
    a0_valid_ = false;
}

// The uniform ints that loops count to, each in an integer register: register(i#) first,
// then the lowest free.
bool Codegen::place_loop_counts() {
    std::vector<Var*> counts;
    for (const Inst& in : ir_.insts)
        if (in.op == Op::LoopBegin && !in.control && in.var &&
            std::find(counts.begin(), counts.end(), in.var) == counts.end())
            counts.push_back(in.var);
    // The bools of static ifs in bool registers the same way: register(b#) first, then the lowest free.
    std::vector<Var*> bools;
    for (const Inst& in : ir_.insts)
        if (in.op == Op::LoopBegin && in.control && std::find(bools.begin(), bools.end(), in.var) == bools.end())
            bools.push_back(in.var);
    bool bool_busy[sm2::kVsIntConsts20] = {};
    for (int pass = 0; pass < 2; ++pass)
        for (Var* v : bools) {
            bool explicit_reg = v->reg_index >= 0 && v->reg_set == 'b';
            if ((pass == 0) != explicit_reg) continue;
            pos_ = v->pos;
            int r = explicit_reg ? v->reg_index : -1;
            for (int k = 0; k < sm2::kVsIntConsts20 && r < 0; ++k)
                if (!bool_busy[k]) r = k;
            if (r < 0 || r >= sm2::kVsIntConsts20 || bool_busy[r]) {
                error(4550, "too many bool constants: vs_2_0 has 16 bool registers");
                return false;
            }
            bool_busy[r] = true;
            bool_reg_[v] = r;
        }
    bool busy[sm2::kVsIntConsts20] = {};
    for (int pass = 0; pass < 2; ++pass)
        for (Var* v : counts) {
            bool explicit_reg = v->reg_index >= 0 && v->reg_set == 'i';
            if ((pass == 0) != explicit_reg) continue;
            pos_ = v->pos;
            int r = explicit_reg ? v->reg_index : -1;
            for (int k = 0; k < sm2::kVsIntConsts20 && r < 0; ++k)
                if (!busy[k]) r = k;
            if (r < 0 || r >= sm2::kVsIntConsts20 || busy[r]) {
                error(4550, "too many integer constants: vs_2_0 has 16 integer registers");
                return false;
            }
            busy[r] = true;
            int_reg_[v] = r;
        }
    // Literal counts after them, one defi register for each count.
    for (const Inst& in : ir_.insts) {
        if (in.op != Op::LoopBegin || in.control || in.var || literal_int_reg_.count(in.offset)) continue;
        int r = -1;
        for (int k = 0; k < sm2::kVsIntConsts20 && r < 0; ++k)
            if (!busy[k]) r = k;
        if (r < 0) {
            pos_ = in.pos;
            error(4550, "too many integer constants: vs_2_0 has 16 integer registers");
            return false;
        }
        busy[r] = true;
        literal_int_reg_[in.offset] = r;
    }
    return true;
}

sm2::Src Codegen::const_operand(const float* v, const bool* needed, int slots, Need need) {
    if (need == Need::Identity) {
        // texld and texkill read registers whole: put the literal into a temp.
        Comps c;
        for (int i = 0; i < 4; ++i) {
            Comp x;
            x.c = v[i];
            x.dontcare = i >= slots || !needed[i];
            c.push_back(x);
        }
        return gather(c, 4, need);
    }
    uint8_t swz;
    const int reg = literals_.read(v, needed, slots, need, &swz);
    literal_overflow();
    return sm2::src(sm2::cf(reg), swz);
}

// Whether every operand of `in`, moved `shift` components up, is read by one swizzle.
bool Codegen::shifted_reads_direct(const Inst& in, int shift) const {
    for (const Comps& c : in.src) {
        int comps[4] = {-1, -1, -1, -1};
        int val = -1;
        bool neg = false;
        for (int k = 0; k < in.width; ++k) {
            const Comp& x = c[std::min<size_t>(k, c.size() - 1)];
            if (x.dontcare || x.is_const) continue;  // literals find a def register at any component
            if (val >= 0 && (x.val != val || x.neg != neg)) return false;
            val = x.val;
            neg = x.neg;
            comps[k + shift] = x.comp;
        }
        uint8_t swz;
        if (val >= 0 && !pick_swizzle(comps, in.width + shift, Need::Any, &swz)) return false;
    }
    return true;
}

sm2::Src Codegen::gather(const Comps& c, int slots, Need need) {
    int t = alloc_temp();
    gather_into(sm2::temp(t), c, slots);
    return sm2::src(sm2::temp(t), need == Need::Replicate ? sm2::replicate(0) : sm2::kNoSwizzle);
}

void Codegen::gather_into(sm2::Reg dest, const Comps& c, int slots) {
    // Components of one register, some negated: one mul by a vector of signs.
    {
        int comps[4] = {-1, -1, -1, -1};
        float signs[4] = {1, 1, 1, 1};
        bool needed[4] = {};
        int val = -1, first = -1;
        bool one = true, mixed = false;
        uint8_t mask = 0;
        for (int j = 0; j < slots && j < 4 && one; ++j) {
            if (c[j].dontcare) continue;
            one = !c[j].is_const && (val < 0 || c[j].val == val);
            if (!one) break;
            if (first < 0) first = j;
            mixed = mixed || c[j].neg != c[first].neg;
            val = c[j].val;
            comps[j] = c[j].comp;
            signs[j] = c[j].neg ? -1.0f : 1.0f;
            needed[j] = true;
            mask |= static_cast<uint8_t>(1u << j);
        }
        uint8_t swz;
        if (one && mixed && val >= 0 && pick_swizzle(comps, slots, Need::Any, &swz)) {
            std::vector<sm2::Src> s = {sm2::src(home_[val], swz), const_operand(signs, needed, slots, Need::Any)};
            fix_ports(s, s.size());
            put(sm2::Opcode::Mul, sm2::dst(dest, mask), s);
            return;
        }
    }
    // Groups: literals, and each (value, negation).
    std::vector<bool> done(slots, false);
    for (int i = 0; i < slots; ++i) {
        if (done[i] || c[i].dontcare) continue;
        if (c[i].is_const) {
            float v[4] = {};
            bool needed[4] = {};
            uint8_t mask = 0;
            for (int j = 0; j < slots; ++j)
                if (!done[j] && !c[j].dontcare && c[j].is_const) {
                    v[j] = c[j].c;
                    needed[j] = true;
                    mask |= static_cast<uint8_t>(1u << j);
                    done[j] = true;
                }
            put(sm2::Opcode::Mov, sm2::dst(dest, mask), {const_operand(v, needed, 4, Need::Any)});
            continue;
        }
        int comps[4] = {-1, -1, -1, -1};
        uint8_t mask = 0;
        for (int j = 0; j < slots; ++j)
            if (!done[j] && !c[j].dontcare && !c[j].is_const && c[j].val == c[i].val && c[j].neg == c[i].neg) {
                comps[j] = c[j].comp;
                mask |= static_cast<uint8_t>(1u << j);
                done[j] = true;
            }
        sm2::Reg r = home_[c[i].val];
        sm2::SrcMod mod = c[i].neg ? sm2::SrcMod::Neg : sm2::SrcMod::None;
        uint8_t swz;
        if (pick_swizzle(comps, 4, Need::Any, &swz)) {
            put(sm2::Opcode::Mov, sm2::dst(dest, mask), {sm2::src(r, swz, mod)});
        } else {
            for (int j = 0; j < 4; ++j)
                if (comps[j] >= 0)
                    put(sm2::Opcode::Mov, sm2::dst(dest, static_cast<uint8_t>(1u << j)),
                        {sm2::src(r, sm2::replicate(comps[j]), mod)});
        }
    }
}

sm2::Src Codegen::operand(Comps c, int slots, Need need) {
    if (c.size() == 1 && slots > 1) c = Comps(slots, c[0]);
    while (static_cast<int>(c.size()) < slots) {
        Comp pad;
        pad.dontcare = true;
        c.push_back(pad);
    }
    int val = -1;
    bool neg = false, consts = false, mixed = false, any = false;
    for (int i = 0; i < slots; ++i) {
        const Comp& x = c[i];
        if (x.dontcare) continue;
        any = true;
        if (x.is_const) {
            consts = true;
        } else if (val < 0) {
            val = x.val;
            neg = x.neg;
        } else if (x.val != val || x.neg != neg) {
            mixed = true;
        }
    }
    if (!any) {
        float zero[4] = {};
        bool needed[4] = {true, false, false, false};
        return const_operand(zero, needed, 1, need == Need::Identity ? Need::Identity : Need::Replicate);
    }
    if (consts && val < 0) {
        float v[4] = {};
        bool needed[4] = {};
        for (int i = 0; i < slots; ++i) {
            v[i] = c[i].c;
            needed[i] = !c[i].dontcare;
        }
        return const_operand(v, needed, slots, need);
    }
    if (!consts && !mixed) {
        int comps[4] = {-1, -1, -1, -1};
        for (int i = 0; i < slots; ++i)
            if (!c[i].dontcare) comps[i] = c[i].comp;
        uint8_t swz;
        sm2::Reg r = home_[val];
        bool readable_whole = !(need == Need::Identity && r.type != sm2::RegType::Temp &&
                                !(ps_ && r.type == sm2::RegType::Texture));
        if (readable_whole && !(need == Need::Identity && neg) && pick_swizzle(comps, slots, need, &swz))
            return sm2::src(r, swz, neg ? sm2::SrcMod::Neg : sm2::SrcMod::None);
    }
    return gather(c, slots, need);
}

// A register file read through too few ports: copy the extra registers into temps.
void Codegen::fix_ports(std::vector<sm2::Src>& src, size_t exempt_from) {
    auto limit = [&](sm2::RegType t) -> size_t {
        if (t == sm2::RegType::Const) return ps_ ? 2 : 1;
        if (t == sm2::RegType::Input) return 1;
        if (ps_ && t == sm2::RegType::Texture) return 1;
        return 99;
    };
    std::map<sm2::RegType, std::vector<uint32_t>> seen;
    for (size_t i = 0; i < src.size() && i < exempt_from; ++i) {
        sm2::Src& s = src[i];
        auto& list = seen[s.reg.type];
        if (std::find(list.begin(), list.end(), s.reg.index) != list.end()) continue;
        if (list.size() < limit(s.reg.type)) {
            list.push_back(s.reg.index);
            continue;
        }
        int t = alloc_temp();
        put(sm2::Opcode::Mov, sm2::dst(sm2::temp(t)), {sm2::src(s.reg)});
        s.reg = sm2::temp(t);
    }
}

bool Codegen::output_reg(const Inst& out, sm2::Reg* reg, uint8_t* mask) {
    int width = static_cast<int>(out.src[0].size());
    *mask = mask_of(std::min(width, 4));
    if (!ps_) {
        switch (static_cast<sm2::DeclUsage>(out.usage)) {
        case sm2::DeclUsage::Position:
        case sm2::DeclUsage::PositionT:
            if (out.usage_index == 0) {
                *reg = sm2::rast(sm2::kRastPosition);
                return true;
            }
            break;
        case sm2::DeclUsage::Color:
            if (out.usage_index < 2) {
                *reg = sm2::attr_out(out.usage_index);
                return true;
            }
            break;
        case sm2::DeclUsage::Texcoord:
            if (out.usage_index < 8) {
                *reg = sm2::tex_out(out.usage_index);
                return true;
            }
            break;
        case sm2::DeclUsage::Fog:
            *reg = sm2::rast(sm2::kRastFog);
            *mask = sm2::kMaskX;
            return out.usage_index == 0;
        case sm2::DeclUsage::PSize:
            *reg = sm2::rast(sm2::kRastPointSize);
            *mask = sm2::kMaskX;
            return out.usage_index == 0;
        default: break;
        }
        return false;
    }
    if (out.usage == usage(sm2::DeclUsage::Color) && out.usage_index < 4) {
        *reg = sm2::out_color(out.usage_index);
        *mask = sm2::kMaskAll;
        return true;
    }
    if (out.usage == usage(sm2::DeclUsage::Depth) && out.usage_index == 0) {
        *reg = sm2::out_depth();
        *mask = sm2::kMaskX;
        return true;
    }
    return false;
}

void Codegen::emit_output(int i) {
    const Inst& out = ir_.insts[i];
    pos_ = out.pos;
    sm2::Reg reg;
    uint8_t mask;
    if (!output_reg(out, &reg, &mask)) {
        error(4502, std::string("invalid ") + (ps_ ? "ps_2_0" : "vs_2_0") + " output semantic '" + out.semantic + "'");
        return;
    }
    Comps c = out.src[0];
    if (written_directly_[i]) return;
    if (ps_ && reg.type == sm2::RegType::ColorOut)
        while (c.size() < 4) c.push_back(Comp{true, 1.0f});
    int slots = mask == sm2::kMaskX ? 1 : static_cast<int>(std::min<size_t>(c.size(), 4));
    if (mask == sm2::kMaskX) c.resize(1);
    sm2::Src s = operand(c, slots, mask == sm2::kMaskX ? Need::Replicate : Need::Any);
    put(sm2::Opcode::Mov, sm2::dst(reg, mask), {s});
}

// The register of value v, when its first instruction writes it.
void Codegen::place(int v) {
    if (placed_[v]) return;
    if (direct_out_[v] >= 0) {
        sm2::Reg reg;
        uint8_t mask;
        output_reg(ir_.insts[direct_out_[v]], &reg, &mask);
        home_[v] = reg;
    } else {
        home_[v] = sm2::temp(alloc_temp(ir_.insts[v].op == Op::Tex));
    }
    placed_[v] = true;
}

// The register value i is written to: a gather's it is computed into, or its own.
void Codegen::assign_dst(int i) {
    if (placed_[i]) return;  // a gather whose register its first merged value chose
    if (merge_into_[i] >= 0) {
        place(merge_into_[i]);
        home_[i] = home_[merge_into_[i]];
        placed_[i] = true;
        return;
    }
    place(i);
}

void Codegen::emit_inst(int i) {
    Inst& in = ir_.insts[i];
    pos_ = in.pos;
    feeding_ = feeds_tex_[i] || in.op == Op::Tex || in.op == Op::Kill;
    if (in.op == Op::Output) return emit_output(i);
    if (in.op == Op::Input || in.op == Op::Uniform) return;
    std::vector<sm2::Src> src;
    int w = in.width;
    int shift = merge_into_[i] >= 0 ? merge_off_[i] : 0;
    auto pad = [&](const Comps& c) {
        Comps p(shift);
        for (Comp& x : p) x.dontcare = true;
        return concat_comps(p, c);
    };
    uint8_t dmods = in.sat ? sm2::kSaturate : 0;
    switch (in.op) {
    case Op::LoopBegin:
    case Op::LoopEnd: {
        if (in.control == kIfTrue || in.control == kIfFalse) {
            emit_static_if(i);
            break;
        }
        sm2::Instruction ins;
        ins.op = opcode(in.op);
        if (in.op == Op::LoopBegin) {
            ins.num_src = 1;
            const int reg = in.var ? int_reg_[in.var] : literal_int_reg_[in.offset];
            ins.src[0] = sm2::src(sm2::ci(static_cast<uint32_t>(reg)));
        }
        push(ins);
        // a0 holds what the iteration before or the code before the loop left there.
        a0_valid_ = false;
        break;
    }
    case Op::Phi:
        assign_dst(i);
        gather_into(home_[i], in.src[0], w);
        break;
    case Op::Carry:
        gather_into(home_[in.offset], in.src[0], w);
        break;
    case Op::Kill: {
        sm2::Src s = operand(in.src[0], 4, Need::Identity);
        put(sm2::Opcode::Texkill, sm2::dst(s.reg), {});
        break;
    }
    case Op::Mov:
        if (in.sat) {
            src.push_back(operand(pad(in.src[0]), w + shift, Need::Any));
            fix_ports(src, src.size());
            assign_dst(i);
            put(sm2::Opcode::Mov, sm2::dst(home_[i], static_cast<uint8_t>(mask_of(w) << shift), dmods), src);
        } else {
            // A gather: its movs write the value's own register, except where the values it
            // gathers were computed in place.
            assign_dst(i);
            Comps rest = in.src[0];
            for (Comp& c : rest)
                if (!c.is_const && !c.dontcare && merge_into_[c.val] == i) c.dontcare = true;
            gather_into(home_[i], rest, w);
        }
        break;
    case Op::UniformRel: {
        const Comp& index = in.src[0][0];
        if (!a0_valid_ || !(a0_ == index)) {
            put(sm2::Opcode::Mova, sm2::dst(sm2::addr(0), sm2::kMaskX), {operand({index}, 1, Need::Replicate)});
            a0_ = index;
            a0_valid_ = true;
        }
        assign_dst(i);
        put(sm2::Opcode::Mov, sm2::dst(home_[i]), {sm2::src_relative(sm2::cf(const_base_[in.var] + in.offset), 0)});
        break;
    }
    case Op::Tex: {
        sm2::Src coord = operand(in.src[0], 4, Need::Identity);
        if (in.src.size() == 3) {
            // A gradient lookup: texldd r, coordinate, sampler, d/dx, d/dy.
            sm2::Src dx = operand(in.src[1], 4, Need::Any), dy = operand(in.src[2], 4, Need::Any);
            assign_dst(i);
            put(sm2::Opcode::Texldd, sm2::dst(home_[i]),
                {coord, sm2::src(sm2::sampler(sampler_reg_[in.var] + in.usage_index)), dx, dy});
            break;
        }
        assign_dst(i);
        put(sm2::Opcode::Tex, sm2::dst(home_[i]),
            {coord, sm2::src(sm2::sampler(sampler_reg_[in.var] + in.usage_index))}, in.control);
        break;
    }
    case Op::Sincos: {
        sm2::Src x = operand(in.src[0], 1, Need::Replicate);
        if (x.reg.type == sm2::RegType::Const) {
            int t = alloc_temp();
            put(sm2::Opcode::Mov, sm2::dst(sm2::temp(t), sm2::kMaskX), {x});
            x = sm2::src(sm2::temp(t), sm2::replicate(0));
        }
        const int r1 = literals_.whole(kSincos1), r2 = literals_.whole(kSincos2);
        literal_overflow();
        assign_dst(i);
        put(sm2::Opcode::Sincos, sm2::dst(home_[i], mask_of(w)), {x, sm2::src(sm2::cf(r1)), sm2::src(sm2::cf(r2))});
        break;
    }
    case Op::Rcp:
    case Op::Rsq:
    case Op::Exp:
    case Op::Log:
    case Op::Pow: {
        if (w == 1) {
            for (const Comps& s : in.src) src.push_back(operand(s, 1, Need::Replicate));
            fix_ports(src, src.size());
            assign_dst(i);
            put(opcode(in.op), sm2::dst(home_[i], static_cast<uint8_t>(sm2::kMaskX << shift), dmods), src);
            break;
        }
        assign_dst(i);
        for (int k = 0; k < w; ++k) {
            std::vector<sm2::Src> s;
            for (const Comps& c : in.src) s.push_back(operand({c[std::min<size_t>(k, c.size() - 1)]}, 1, Need::Replicate));
            fix_ports(s, s.size());
            put(opcode(in.op), sm2::dst(home_[i], static_cast<uint8_t>(1u << (k + shift)), dmods), s);
        }
        break;
    }
    case Op::Dp3:
    case Op::Dp4:
        src.push_back(operand(in.src[0], in.op == Op::Dp3 ? 3 : 4, Need::Any));
        src.push_back(operand(in.src[1], in.op == Op::Dp3 ? 3 : 4, Need::Any));
        fix_ports(src, src.size());
        assign_dst(i);
        put(opcode(in.op), sm2::dst(home_[i], static_cast<uint8_t>(sm2::kMaskX << shift), dmods), src);
        break;
    case Op::Dp2add:
        src.push_back(operand(in.src[0], 2, Need::Any));
        src.push_back(operand(in.src[1], 2, Need::Any));
        src.push_back(operand(in.src[2], 1, Need::Replicate));
        fix_ports(src, src.size());
        assign_dst(i);
        put(opcode(in.op), sm2::dst(home_[i], static_cast<uint8_t>(sm2::kMaskX << shift), dmods), src);
        break;
    case Op::Nrm:
        src.push_back(operand(in.src[0], 3, Need::Any));
        assign_dst(i);
        put(opcode(in.op), sm2::dst(home_[i], sm2::kMaskX | sm2::kMaskY | sm2::kMaskZ, dmods), src);
        break;
    default: {
        int by = -1;
        uint8_t ones = 0;
        if (in.op == Op::Mad && !ir_.ieee_strict) {
            for (int k = 0; k < 2 && by < 0; ++k)
                if (in.src[k].size() == static_cast<size_t>(w) && select_lanes(in.src[k], &ones)) by = k;
        }
        if (by >= 0) {
            // a * m + b with m a vector of 1s and 0s: a masked add where m is 1 and b where
            // it is 0 (as the source's float4(a.xy, 0, 0) + b reads) may be as short and need
            // no register for m. The shorter is kept; the mad when they are even.
            const Snapshot before = save();
            emit_plain(i, shift, dmods);
            const size_t plain = code_.size() - before.code, plain_defs = literals_.defs.size();
            restore(before);
            emit_masked_add(i, shift, dmods, in.src[1 - by], ones);
            const size_t masked = code_.size() - before.code, masked_defs = literals_.defs.size();
            if (masked > plain || (masked == plain && masked_defs >= plain_defs)) {
                restore(before);
                emit_plain(i, shift, dmods);
            }
            break;
        }
        emit_plain(i, shift, dmods);
        break;
    }
    }
}

// The lanes of a lanewise instruction, in one instruction or, where ps_2_0 has no swizzle
// for its operands, one instruction a lane.
void Codegen::emit_plain(int i, int shift, uint8_t dmods) {
    const Inst& in = ir_.insts[i];
    const int w = in.width;
    std::vector<sm2::Src> src;
    auto pad = [&](const Comps& c) {
        Comps p(shift);
        for (Comp& x : p) x.dontcare = true;
        return concat_comps(p, c);
    };
    {
        if (restricted_swizzles() && op_has(in.op, kLanewise) && w >= 2 && w <= (shift > 0 ? 2 : 3) &&
            !shifted_reads_direct(in, shift)) {
            // Operands in an order no ps_2_0 swizzle reads (or at other components than the
            // result, which no swizzle shifts): one instruction a component, with replicate
            // swizzles, is cheaper than gathering the operands first. The allocator keeps an
            // operand's register apart wherever a component is written before it is read.
            assign_dst(i);
            for (int k = 0; k < w; ++k) {
                std::vector<sm2::Src> s;
                for (const Comps& c : in.src) s.push_back(operand({c[std::min<size_t>(k, c.size() - 1)]}, 1, Need::Replicate));
                fix_ports(s, s.size());
                put(opcode(in.op), sm2::dst(home_[i], static_cast<uint8_t>(1u << (k + shift)), dmods), s);
            }
            return;
        }
        for (const Comps& s : in.src) src.push_back(operand(pad(s), w + shift, Need::Any));
        fix_ports(src, src.size());
        assign_dst(i);
        put(opcode(in.op), sm2::dst(home_[i], static_cast<uint8_t>(mask_of(w) << shift), dmods), src);
    }
}

// mad a, m, b with m 1 in `ones` and 0 elsewhere: add a + b there, b elsewhere.
void Codegen::emit_masked_add(int i, int shift, uint8_t dmods, const Comps& a, uint8_t ones) {
    const Inst& in = ir_.insts[i];
    const int w = in.width;
    auto pad = [&](const Comps& c) {
        Comps p(shift);
        for (Comp& x : p) x.dontcare = true;
        return concat_comps(p, c);
    };
    std::vector<sm2::Src> src = {operand(pad(a), w + shift, Need::Any), operand(pad(in.src[2]), w + shift, Need::Any)};
    fix_ports(src, src.size());
    assign_dst(i);
    put(sm2::Opcode::Add, sm2::dst(home_[i], static_cast<uint8_t>(ones << shift), dmods), src);
    const uint8_t zeros = static_cast<uint8_t>(mask_of(w) & ~ones);
    put(sm2::Opcode::Mov, sm2::dst(home_[i], static_cast<uint8_t>(zeros << shift), dmods), {src[1]});
}

sm2::TypeInfo Codegen::type_info(const Type& t, bool row_major) {
    sm2::TypeInfo info;
    if (t.base == Type::Array) {
        info = type_info(*t.elem, row_major);
        info.elements = static_cast<uint16_t>(t.length * (info.elements ? info.elements : 1));
        return info;
    }
    if (t.base == Type::Struct) {
        info.cls = sm2::ParamClass::Struct;
        info.type = sm2::ParamType::Void;
        info.rows = 1;
        info.columns = static_cast<uint16_t>(t.size());
        for (const Member& m : t.st->members) {
            sm2::StructMember sm;
            sm.name = m.name;
            sm.type = type_info(m.type, m.row_major || (row_major && !m.column_major));
            info.members.push_back(sm);
        }
        return info;
    }
    if (t.base == Type::Sampler) {
        info.cls = sm2::ParamClass::Object;
        static const sm2::ParamType kinds[] = {sm2::ParamType::Sampler, sm2::ParamType::Sampler1D,
                                               sm2::ParamType::Sampler2D, sm2::ParamType::Sampler3D,
                                               sm2::ParamType::SamplerCube};
        info.type = kinds[t.dim];
        return info;
    }
    info.type = t.base == Type::Bool ? sm2::ParamType::Bool : t.base == Type::Int ? sm2::ParamType::Int : sm2::ParamType::Float;
    info.rows = static_cast<uint16_t>(t.rows);
    info.columns = static_cast<uint16_t>(t.cols);
    info.cls = t.mat ? (row_major ? sm2::ParamClass::MatrixRows : sm2::ParamClass::MatrixColumns)
                     : t.vec ? sm2::ParamClass::Vector : sm2::ParamClass::Scalar;
    return info;
}

sm2::ConstantTable Codegen::constant_table() {
    sm2::ConstantTable table;
    table.creator = "Orvantis HLSL Compiler";
    table.version = version().token();
    table.target = version().name();
    for (Var* v : ir_.uniforms) {
        sm2::ConstantInfo c;
        c.name = v->param ? "$" + v->name : v->name;
        c.type = type_info(v->type, v->row_major);
        if (sampler_reg_.count(v)) {
            c.set = sm2::RegisterSet::Sampler;
            c.index = static_cast<uint16_t>(sampler_reg_[v]);
            c.count = static_cast<uint16_t>(sampler_count(v));
            if (c.type.type == sm2::ParamType::Sampler && sampler_dim_.count(v)) {
                static const sm2::ParamType kinds[] = {sm2::ParamType::Sampler, sm2::ParamType::Sampler1D,
                                                       sm2::ParamType::Sampler2D, sm2::ParamType::Sampler3D,
                                                       sm2::ParamType::SamplerCube};
                c.type.type = kinds[sampler_dim_[v]];
            }
        } else if (bool_reg_.count(v)) {
            c.set = sm2::RegisterSet::Bool;
            c.index = static_cast<uint16_t>(bool_reg_[v]);
            c.count = 1;
            auto it = ir_.defaults.find(v);
            if (it != ir_.defaults.end() && !it->second.empty())
                c.default_value = {it->second[0] != 0 ? 1u : 0u, 0, 0, 0};  // the register's first word
        } else if (int_reg_.count(v)) {
            c.set = sm2::RegisterSet::Int4;
            c.index = static_cast<uint16_t>(int_reg_[v]);
            c.count = 1;
            auto it = ir_.defaults.find(v);
            if (it != ir_.defaults.end() && !it->second.empty()) {
                // The register's own words, the count in x.
                c.default_value = {static_cast<uint32_t>(static_cast<int32_t>(it->second[0])), 0, 0, 0};
            }
        } else if (const_base_.count(v)) {
            c.set = sm2::RegisterSet::Float4;
            c.index = static_cast<uint16_t>(const_base_[v]);
            c.count = static_cast<uint16_t>(const_count_[v]);
            auto it = ir_.defaults.find(v);
            if (it != ir_.defaults.end()) {
                // Defaults in register layout, four floats per register it takes.
                std::vector<float> regs(c.count * 4, 0.0f);
                std::vector<std::pair<int, int>> layout;
                uniform_layout(v->type, v->row_major, 0, layout);
                for (size_t k = 0; k < layout.size() && k < it->second.size(); ++k)
                    if (layout[k].first < c.count) regs[layout[k].first * 4 + layout[k].second] = it->second[k];
                for (float f : regs) {
                    uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    c.default_value.push_back(bits);
                }
            }
        } else {
            continue;
        }
        table.constants.push_back(c);
    }
    return table;
}

// Temporaries for the code in source order; when they run out, for the code scheduled ever
// more tightly, the first order that fits (within the ps_2_0 dependent-read levels) winning.
// Programs that fit as written keep their order.
bool Codegen::allocate() {
    const std::vector<sm2::Instruction> source = code_;
    const std::vector<Pos> source_pos = code_pos_;
    const Target& t = ir_.target;
    auto too_deep = [&](const std::vector<sm2::Instruction>& code) {
        bool deep = false;
        sm2::DependentReads reads;
        for (const sm2::Instruction& ins : code) {
            deep = deep || (ps_ && t.dependent_reads && reads.order_of(ins) >= t.dependent_reads);
            reads.record(ins);
        }
        return deep;
    };
    Diagnostics scratch = diag_;
    // Registers reused in source order can chain texture reads that do not depend on each
    // other into more levels than ps_2_0 has; the scheduled orders below may not.
    std::vector<sm2::Instruction> first = source;
    std::vector<Pos> first_pos = source_pos;
    const bool first_fits = allocate_temps(first, first_pos, temps_, ps_, scratch, t.temps, t.name);
    if (first_fits && !too_deep(first)) {
        code_ = std::move(first);
        code_pos_ = std::move(first_pos);
        return true;
    }
    // The orders that keep fewer temporaries alive, then the one with texture reads first.
    for (int limit = t.temps - 1; limit >= 0; --limit) {
        if (limit == 0 && !ps_) break;
        std::vector<sm2::Instruction> code = source;
        std::vector<Pos> pos = source_pos;
        schedule(code, pos, limit);
        Diagnostics tried = diag_;
        if (!allocate_temps(code, pos, temps_, ps_, tried, t.temps, t.name)) continue;
        if (too_deep(code)) continue;
        code_ = std::move(code);
        code_pos_ = std::move(pos);
        return true;
    }
    if (first_fits) {  // the validator names the read that goes too deep
        code_ = std::move(first);
        code_pos_ = std::move(first_pos);
        return true;
    }
    diag_ = scratch;
    return false;
}

bool Codegen::run() {
    const Liveness l = liveness(ir_);
    live_ = l.live;
    feeds_tex_ = l.feeds_tex;
    written_directly_.assign(ir_.insts.size(), false);
    if (!place_inputs() || !place_uniforms() || !place_loop_counts()) return false;
    direct_out_ = direct_outputs(ir_, l);
    for (int out : direct_out_)
        if (out >= 0) written_directly_[out] = true;
    if (sincos_first_) {
        literals_.whole(kSincos1);
        literals_.whole(kSincos2);
    }
    Coalescing merges = coalesce(ir_, l, direct_out_);
    merge_into_ = std::move(merges.into);
    merge_off_ = std::move(merges.offset);
    if (!ir_.optimise) merge_into_.assign(ir_.insts.size(), -1);
    for (size_t i = 0; i < ir_.insts.size(); ++i) {
        if (!live_[i]) continue;
        emit_inst(static_cast<int>(i));
        if (diag_.errors) return false;
    }
    if (!allocate()) return false;
    // Slot limits, named as the classic compiler names them.
    int arith = 0, texture = 0;
    for (const sm2::Instruction& p : code_) {
        const sm2::OpcodeInfo* info = sm2::opcode_info(p.op);
        if (!info) continue;
        if (info->kind == sm2::OpKind::Texture) texture += info->slots;
        else arith += info->slots;
    }
    pos_ = ir_.entry_pos;
    const Target& t = ir_.target;
    if (t.minor == 1) {
        // 2_x counts arithmetic and texture slots together, against its profile's own count.
        if (arith + texture > t.slots) {
            error(5608, "Compiled shader code uses too many instruction slots (" + std::to_string(arith + texture) +
                            "). Max. allowed by the target (" + t.name + ") is " + std::to_string(t.slots) + ".");
            return false;
        }
    } else if (!ps_ && arith > sm2::kVsSlots20) {
        error(5608, "Compiled shader code uses too many instruction slots (" + std::to_string(arith) +
                        "). Max. allowed by the target (vs_2_0) is 256.");
        return false;
    }
    if (t.minor == 0 && ps_ && arith > sm2::kPsArithmeticSlots20) {
        error(5608, "Compiled shader code uses too many arithmetic instruction slots (" + std::to_string(arith) +
                        "). Max. allowed by the target (ps_2_0) is 64.");
    }
    if (t.minor == 0 && ps_ && texture > sm2::kPsTextureSlots20) {
        error(5609, "Compiled shader code uses too many texture instruction slots (" + std::to_string(texture) +
                        "). Max. allowed by the target (ps_2_0) is 32.");
    }
    if (diag_.errors) return false;

    sm2::Builder b(version());
    b.constant_table(constant_table());
    if (!ps_) {
        for (auto& [reg, sem] : vs_inputs_) b.dcl(static_cast<sm2::DeclUsage>(sem.first), static_cast<uint8_t>(sem.second), sm2::dst(reg));
    } else {
        for (auto& [key, mask] : ps_input_masks_) {
            sm2::Reg reg{static_cast<sm2::RegType>(key >> 16), key & 0xFFFF};
            b.dcl_input(sm2::dst(reg, mask ? mask : static_cast<uint8_t>(sm2::kMaskAll)));
        }
        // Coordinates read whole by texld are declared whole. Samplers in register order: the
        // map's order is the variables' addresses, which differ from run to run.
        std::vector<std::pair<int, Var*>> by_reg;
        for (auto& [v, s] : sampler_reg_) by_reg.push_back({s, v});
        std::sort(by_reg.begin(), by_reg.end(),
                  [](const std::pair<int, Var*>& a, const std::pair<int, Var*>& b) { return a.first < b.first; });
        for (auto& [s, v] : by_reg) {
            int dim = sampler_dim_.count(v) ? sampler_dim_[v] : v->type.dim;
            sm2::TextureType type = dim == 4 ? sm2::TextureType::Cube : dim == 3 ? sm2::TextureType::Volume : sm2::TextureType::Tex2D;
            for (int j = 0; j < sampler_count(v); ++j) b.dcl_sampler(s + j, type);
        }
    }
    for (const LiteralPool::Def& d : literals_.defs) b.def(d.reg, d.v[0], d.v[1], d.v[2], d.v[3]);
    std::map<int, int> literal_counts;  // by register
    for (auto [count, reg] : literal_int_reg_) literal_counts[reg] = count;
    for (auto [reg, count] : literal_counts) b.defi(static_cast<uint32_t>(reg), count, 0, 0, 0);
    for (const sm2::Instruction& ins : code_) b.emit(ins);
    std::vector<uint32_t> code = b.finish();
    std::string why = b.error();
    if (!code.empty() && t.minor == 1) {
        // The builder checks 2_x against this runtime's caps; the profile promises less.
        sm2::Caps2x caps{t.caps, t.dynamic_flow_depth, t.temps, t.static_flow_depth, t.slots};
        sm2::Program program;
        if (!sm2::decode(code.data(), code.size() * 4, &program, &why) || sm2::validate(program, caps, caps, &why) != S_OK)
            code.clear();
    }
    if (code.empty()) {
        if (why.find("dependent") != std::string::npos)
            error(4521, std::string("too many dependent texture reads for ") + t.name + " (" + why + ")");
        else
            error(4500, std::string("the generated code is not valid ") + t.name + ": " + why);
        return false;
    }
    result_.code = std::move(code);
    return true;
}

}  // namespace

bool codegen(IR& ir, const Options& options, Result& result, Diagnostics& diag) {
    (void)options;  // every flag is accepted; the passes before read the ones that matter
    // Sincos's constants hold a 1 and a 0.5, which the range reduction before it reads too.
    // Placed where the first read of those literals puts them, they are read with fewer moves
    // (a vs instruction reads one c# register); placed first, they share them, which saves a
    // register for a program that needs every one.
    Diagnostics first = diag;
    Codegen c(ir, result, first, false);
    const bool ok = c.run();
    const bool sincos = std::any_of(ir.insts.begin(), ir.insts.end(), [](const Inst& in) { return in.op == Op::Sincos; });
    if (ok || !c.literals_ran_out() || !sincos) {
        diag = first;
        return ok;
    }
    Codegen again(ir, result, diag, true);
    return again.run();
}

}  // namespace hlsl
