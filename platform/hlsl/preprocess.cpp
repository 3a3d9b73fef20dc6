// The preprocessor: directives, conditional inclusion and macro expansion over tokens.
//
// Expansion follows the hide-set rule: every token produced by expanding a macro carries the
// names of the macros it came through, and a name in a token's own hide set is never expanded
// again, which stops recursion without forbidding legitimate rescans.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <functional>
#include <tuple>
#include <unordered_map>

#include "compiler.h"

namespace hlsl {

namespace {

// define stores a "..." as an ordinary parameter named __VA_ARGS__, so substitute needs no
// variadic case; the flag matters to read_args, which must know when to stop splitting at commas.
struct MacroDef {
    bool function = false;
    bool variadic = false;
    std::vector<std::string> params;
    std::vector<Token> body;
};

// One entry for each open #if. `included` stays set once a branch is taken, so that a later #elif
// or #else is skipped, and `in_else` rejects an #elif or #else that follows an #else.
struct Cond {
    bool included;  // a branch of this #if has been taken
    bool in_else;
};

class Preprocessor {
public:
    // Id 0 is the empty hide set. It goes into both the vector and its index, because hide_union
    // relies on the two agreeing about which id belongs to which set.
    Preprocessor(const Options& options, Diagnostics& diag) : options_(options), diag_(diag) {
        hidesets_.push_back({});
        hideset_index_[{}] = 0;
    }

    std::vector<Token> run(std::vector<Token> tokens);

private:
    // Both are references held for the life of the object, so the options and diagnostics must
    // outlive it.
    const Options& options_;
    Diagnostics& diag_;
    std::map<std::string, MacroDef> macros_;
    // Hide sets are interned: a few distinct sets serve every token of every expansion.
    std::vector<std::set<std::string>> hidesets_;
    // The reverse of hidesets_: from a set to its position there. A set must be added to both
    // together.
    std::map<std::set<std::string>, int> hideset_index_;
    // Remembers what hide_union answered for (token's set, call's set, macro name), so a repeated
    // union builds no set.
    std::map<std::tuple<int, int, std::string>, int> unions_;
    // The input still to be read. Expansions and included files are put at its front, so they are
    // read before what followed them and macro results are scanned again. It ends in an Eof that
    // next() leaves in place, so peek() has a token to look at.
    std::deque<Token> in_;
    std::vector<Cond> conds_;
    // Names of files that asked to be read once, compared in include() with the name as the
    // directive spells it.
    std::set<std::string> once_;
    std::vector<int> include_depth_;  // by file: how many includes deep it was read
    // Stays at or below the limit in include(), which lets that function subtract it from the
    // limit without wrapping.
    size_t included_bytes_ = 0;
    size_t expanded_ = 0;  // tokens made by macro expansion

    // Expansion may double at every level (#define B A A, #define C B B …), and a parameter
    // may copy a long argument many times over: past a budget of tokens, far above any real
    // shader's, the rest of the expansions are dropped with one error.
    static constexpr size_t kMaxExpansion = size_t(1) << 18;
    // expanded_ is set one past the budget once an expansion has been refused, so it is clamped
    // here; an unsigned subtraction would otherwise wrap to a huge amount of room.
    size_t expansion_room() const { return kMaxExpansion - std::min(expanded_, kMaxExpansion); }

    // What #line says of the lines of a file from `from` on.
    struct LineMap {
        // `from` is the first line as read that the entry covers, `number` is what that line is to
        // be called, and `file` is the file to name with it.
        int from;
        int number;
        int file;
    };
    std::map<int, std::vector<LineMap>> line_maps_;  // by the file a token was read from

    // The Eof is returned but not removed, so reading past the end keeps giving Eof. While any
    // #line is in force the position is worked out again from `origin`, which still says where the
    // token was really read.
    Token next() {
        Token t = in_.front();
        if (t.kind != Tok::Eof) in_.pop_front();
        if (!line_maps_.empty()) t.pos = place(t.origin);
        return t;
    }
    Pos place(Pos origin) const;
    const Token& peek() const { return in_.front(); }
    std::vector<Token> read_line();
    void directive(const Token& hash);
    void skip_branch();
    // True means the name has been dealt with and the caller must read on from in_, even if the
    // call was faulty and left nothing; false means the token stands as it is.
    bool expand(const Token& t);
    bool read_args(const MacroDef& m, std::vector<std::vector<Token>>& args, const Token& name);
    std::vector<Token> expand_list(std::vector<Token> tokens);
    bool substitute(const MacroDef& m, const std::vector<std::vector<Token>>& args, std::vector<Token>& out);
    bool paste(Token& left, const Token& right);
    bool hidden(const Token& t) const { return hidesets_[t.hide].count(t.text) != 0; }
    int hide_union(int from, int call, const std::string& name);
    long long eval_if(std::vector<Token> line, Pos pos);
    void define(std::vector<Token> line, Pos pos);
    void include(std::vector<Token> line, const Token& hash);
};

// Escapes quotes and backslashes so that the result is a single string literal: a"b becomes
// "a\"b".
std::string quote(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') r += '\\';
        r += c;
    }
    return r + "\"";
}

// Drops the first and last characters and does not undo escapes. Text shorter than two characters
// has no pair of quotes to drop and comes back unchanged.
std::string unquote(const std::string& s) {
    if (s.size() < 2) return s;
    return s.substr(1, s.size() - 2);
}

}  // namespace

// The macros from the options are defined first, so that the first line of the source already sees
// them. The output ends with the Eof token, which preprocess callers receive too.
std::vector<Token> Preprocessor::run(std::vector<Token> tokens) {
    for (const Macro& m : options_.macros) {
        if (m.name.empty()) continue;
        // The option is written out as the text of a #define line. An empty value becomes 1, and
        // the space keeps a value that starts with "(" from being taken for a parameter list.
        std::string text = m.name + " " + (m.value.empty() ? std::string("1") : m.value);
        std::vector<Token> line = tokenize(text, 0, diag_);
        // Drops the Eof that tokenize puts at the end, which would otherwise become part of the
        // macro's body.
        line.pop_back();
        define(line, Pos{});
    }
    in_.assign(tokens.begin(), tokens.end());
    std::vector<Token> out;
    for (;;) {
        Token t = next();
        if (t.kind == Tok::Eof) {
            if (!conds_.empty()) diag_.error(t.pos, 1004, "unexpected end of file in conditional");
            out.push_back(t);
            break;
        }
        // Only a '#' that begins a line opens a directive. expand() clears `bol` on what a macro
        // produces, so an expansion that yields '#' cannot start one.
        if (t.kind == Tok::Punct && t.text == "#" && t.bol) {
            directive(t);
            continue;
        }
        if (t.kind == Tok::Ident && expand(t)) continue;
        out.push_back(t);
    }
    return out;
}

Pos Preprocessor::place(Pos origin) const {
    auto maps = line_maps_.find(origin.file);
    if (maps == line_maps_.end()) return origin;
    // Directives are read in order, so the maps of a file are sorted by their first line.
    const std::vector<LineMap>& m = maps->second;
    auto after = std::upper_bound(m.begin(), m.end(), origin.line, [](int line, const LineMap& l) { return line < l.from; });
    if (after == m.begin()) return origin;
    const LineMap& l = after[-1];
    // The sum is taken in 64 bits because the number given may already be INT_MAX; the result is
    // then held at INT_MAX.
    long long line = static_cast<long long>(l.number) + (origin.line - l.from);
    return {l.file, static_cast<int>(std::min<long long>(line, INT_MAX)), origin.col};
}

// Stops at the first token of the next line and leaves it unread. Called when the directive's name
// was the last token of its line, it returns an empty list.
std::vector<Token> Preprocessor::read_line() {
    std::vector<Token> line;
    while (peek().kind != Tok::Eof && !peek().bol) line.push_back(next());
    return line;
}

// Skips to the #elif, #else or #endif that ends the current branch, leaving it unread.
void Preprocessor::skip_branch() {
    // Counts the conditionals opened inside the skipped text, so that their #elif, #else and
    // #endif are not taken for ours. Nothing in the skipped text is expanded or evaluated.
    int depth = 0;
    while (peek().kind != Tok::Eof) {
        Token t = next();
        if (!(t.kind == Tok::Punct && t.text == "#" && t.bol)) continue;
        const Token& d = peek();
        // A '#' alone on its line, or one followed by something other than a name, is passed over.
        // The token looked at stays unread, since it may itself be the '#' of the next directive.
        if (d.bol || d.kind != Tok::Ident) continue;
        if (d.text == "if" || d.text == "ifdef" || d.text == "ifndef") {
            ++depth;
        } else if (d.text == "endif" || d.text == "elif" || d.text == "else") {
            if (depth == 0) {
                // The directive's name has only been peeked at, so putting back the '#' restores
                // the whole directive. run() then reads it and directive() updates conds_.
                in_.push_front(t);
                return;
            }
            if (d.text == "endif") --depth;
        }
    }
}

void Preprocessor::directive(const Token& hash) {
    if (peek().bol || peek().kind == Tok::Eof) return;  // a lone '#'
    Token name = next();
    // The whole line is taken before anything acts on it, so skip_branch and include both start
    // with the input at the beginning of the next line.
    std::vector<Token> line = read_line();
    const std::string& d = name.text;
    if (d == "define") {
        define(line, name.pos);
    } else if (d == "undef") {
        if (line.empty() || line[0].kind != Tok::Ident)
            diag_.error(name.pos, 1005, "#undef expects a macro name");
        else
            macros_.erase(line[0].text);
    } else if (d == "if" || d == "ifdef" || d == "ifndef") {
        bool value;
        if (d == "if") {
            value = eval_if(line, name.pos) != 0;
        } else {
            if (line.empty() || line[0].kind != Tok::Ident) {
                diag_.error(name.pos, 1005, "#" + d + " expects a macro name");
                value = false;
            } else {
                value = macros_.count(line[0].text) != 0;
            }
            if (d == "ifndef") value = !value;
        }
        // Pushed even when the condition failed or was malformed, so that the matching #endif has
        // an entry to remove.
        conds_.push_back({value, false});
        if (!value) skip_branch();
    } else if (d == "elif") {
        if (conds_.empty() || conds_.back().in_else) {
            diag_.error(name.pos, 1019, "#elif without #if");
            return;
        }
        // Once a branch has been taken the expression is not evaluated at all, so a mistake in it
        // gives no error.
        if (conds_.back().included) {
            skip_branch();
        } else if (eval_if(line, name.pos) != 0) {
            conds_.back().included = true;
        } else {
            skip_branch();
        }
    } else if (d == "else") {
        if (conds_.empty() || conds_.back().in_else) {
            diag_.error(name.pos, 1019, "#else without #if");
            return;
        }
        conds_.back().in_else = true;
        // `included` must be read before the next line sets it, since it still tells whether an
        // earlier branch was taken.
        if (conds_.back().included) skip_branch();
        conds_.back().included = true;
    } else if (d == "endif") {
        if (conds_.empty()) {
            diag_.error(name.pos, 1019, "#endif without #if");
            return;
        }
        conds_.pop_back();
    } else if (d == "error") {
        std::string text;
        for (const Token& t : line) text += (text.empty() || !t.space ? "" : " ") + t.text;
        diag_.error(hash.pos, 1003, "#error: " + text);
    } else if (d == "include") {
        include(line, hash);
    } else if (d == "line") {
        // The arguments are macro-expanded first, so both the number and the file name may come
        // from macros.
        std::vector<Token> l = expand_list(line);
        if (l.empty() || l[0].kind != Tok::Int) {
            diag_.error(name.pos, 1005, "#line expects a line number");
            return;
        }
        // atoi would wrap a number past the range of int.
        long long asked = std::strtoll(l[0].text.c_str(), nullptr, 10);
        int number = static_cast<int>(std::clamp<long long>(asked, 0, INT_MAX));
        // Without a file name the one now in force is kept, which may itself come from an earlier
        // #line, hence `pos` here and not `origin`.
        int file = hash.pos.file;
        if (l.size() > 1 && l[1].kind == Tok::String) file = diag_.add_file(unquote(l[1].text));
        // Tokens take their line from the map as they are read: rewriting the rest of the
        // input here would make a file of many #line directives quadratic.
        line_maps_[hash.origin.file].push_back({hash.origin.line + 1, number, file});
    } else if (d == "pragma") {
        if (line.empty()) return;
        const std::string& p = line[0].text;
        if (p == "pack_matrix") {
            std::string order;
            for (const Token& t : line)
                if (t.text == "row_major" || t.text == "column_major") order = t.text;
            if (order.empty()) {
                diag_.warning(line[0].pos, 3568, "'pack_matrix' : unknown pragma ignored");
                return;
            }
            Token t = line[0];
            t.kind = Tok::Pragma;
            t.text = order;
            in_.push_front(t);
        } else if (p == "once") {
            once_.insert(diag_.files[hash.origin.file]);
        } else if (p == "warning") {
            // warning(disable: 3206 3571) turns those warnings off from here on.
            bool disable = false;
            // The last keyword seen governs the numbers after it: "disable: 3206; default: 3571"
            // adds 3206 alone. The other keywords do not take back a number disabled earlier.
            for (const Token& t : line) {
                if (t.text == "disable") disable = true;
                else if (t.text == "default" || t.text == "once" || t.text == "error") disable = false;
                else if (disable && t.kind == Tok::Int) diag_.disabled.insert(std::atoi(t.text.c_str()));
            }
        } else if (p == "message" || p == "def") {
            // Accepted; they change nothing in the code.
        } else {
            diag_.warning(line[0].pos, 3568, "'" + p + "' : unknown pragma ignored");
        }
    } else {
        diag_.error(name.pos, 1000, "unknown preprocessor directive '" + d + "'");
    }
}

void Preprocessor::define(std::vector<Token> line, Pos pos) {
    if (line.empty() || line[0].kind != Tok::Ident) {
        diag_.error(pos, 1005, "#define expects a macro name");
        return;
    }
    MacroDef m;
    size_t i = 1;
    // The bracket opens a parameter list only when it touches the name: F(x) takes a parameter,
    // while F (x) defines an object-like macro whose body starts with "(".
    if (i < line.size() && line[i].text == "(" && !line[i].space) {
        m.function = true;
        ++i;
        while (i < line.size() && line[i].text != ")") {
            if (line[i].text == "...") {
                m.variadic = true;
                m.params.push_back("__VA_ARGS__");
            } else if (line[i].kind == Tok::Ident) {
                m.params.push_back(line[i].text);
            } else {
                diag_.error(line[i].pos, 1005, "bad macro parameter '" + line[i].text + "'");
                return;
            }
            ++i;
            if (i < line.size() && line[i].text == ",") ++i;
        }
        if (i >= line.size()) {
            diag_.error(line[0].pos, 1005, "missing ')' in macro parameter list");
            return;
        }
        ++i;
    }
    for (; i < line.size(); ++i) {
        Token t = line[i];
        // A body token may be the first of a line, and must not look like one wherever the macro
        // is later used.
        t.bol = false;
        m.body.push_back(t);
    }
    // A second definition of a name replaces the first without a message.
    macros_[line[0].text] = std::move(m);
}

void Preprocessor::include(std::vector<Token> line, const Token& hash) {
    // Expanded first, so a macro may supply the file name in either form.
    std::vector<Token> l = expand_list(line);
    std::string name;
    bool system = false;
    if (!l.empty() && l[0].kind == Tok::String) {
        name = unquote(l[0].text);
    } else if (!l.empty() && l[0].text == "<") {
        system = true;
        // The name between the angle brackets arrives as several tokens and is joined from their
        // text, so spaces inside it are lost.
        for (size_t i = 1; i < l.size() && l[i].text != ">"; ++i) name += l[i].text;
    } else {
        diag_.error(hash.pos, 1005, "#include expects \"file\" or <file>");
        return;
    }
    constexpr int kMaxIncludeDepth = 1024;
    const size_t from_file = static_cast<size_t>(hash.origin.file);
    // The depth belongs to the file that holds the directive; a file with no entry counts as 0. A
    // file at depth 1023 may still include another, and one at depth 1024 may not.
    const int depth = from_file < include_depth_.size() ? include_depth_[from_file] : 0;
    if (depth >= kMaxIncludeDepth) {
        diag_.error(hash.pos, 1507, "'" + name + "': #include nested more than 1024 deep");
        return;
    }
    std::string text;
    const std::string& from = diag_.files[hash.origin.file];
    if (!options_.include || !options_.include->open(system, name, from, &text)) {
        diag_.error(hash.pos, 1507, "failed to open source file: '" + name + "'");
        return;
    }
    if (once_.count(name)) return;
    // Every include is text added to the shader: a file that includes itself would add
    // itself a thousand times over.
    constexpr size_t kMaxIncludedBytes = size_t(4) << 20;
    if (text.size() > kMaxIncludedBytes - included_bytes_) {
        diag_.error(hash.pos, 1507, "'" + name + "': the included files exceed 4 MB in all");
        return;
    }
    included_bytes_ += text.size();
    int file = diag_.add_file(name);
    include_depth_.resize(std::max(include_depth_.size(), static_cast<size_t>(file) + 1), 0);
    include_depth_[file] = depth + 1;
    std::vector<Token> tokens = tokenize(text, file, diag_);
    // The included file's own Eof is removed; left in, it would end run() before the rest of the
    // including file is read.
    tokens.pop_back();
    in_.insert(in_.begin(), tokens.begin(), tokens.end());
}

// Reads the arguments of a function-like macro call; the name has been read.
bool Preprocessor::read_args(const MacroDef& m, std::vector<std::vector<Token>>& args, const Token& name) {
    next();  // (
    int depth = 0;
    args.emplace_back();
    for (;;) {
        // Inside expand_list this Eof is the one placed after the list, so a call left open in an
        // argument cannot take tokens from the text beyond it.
        if (peek().kind == Tok::Eof) {
            diag_.error(name.pos, 1004, "unexpected end of file in macro expansion");
            return false;
        }
        Token t = next();
        if (depth == 0 && t.text == ")") break;
        // The last parameter of a variadic macro keeps its commas. With parameters (a, ...) the
        // call F(1, 2, 3) gives two arguments, "1" and "2, 3": at the second comma two arguments
        // already exist, so it is stored as a token.
        if (depth == 0 && t.text == "," && !(m.variadic && args.size() == m.params.size())) {
            args.emplace_back();
            continue;
        }
        if (t.text == "(") ++depth;
        if (t.text == ")") --depth;
        args.back().push_back(t);
    }
    // An empty pair of brackets is first read as one empty argument. For a macro without
    // parameters that means none; for a macro with one parameter the empty argument stands.
    if (args.size() == 1 && args[0].empty() && m.params.empty()) args.clear();
    // Lets the variable part be left out altogether: F(1) for (a, ...) gets an empty second
    // argument.
    if (m.variadic && args.size() + 1 == m.params.size()) args.emplace_back();
    if (args.size() != m.params.size()) {
        diag_.error(name.pos, 1012, "wrong number of arguments to macro '" + name.text + "'");
        return false;
    }
    return true;
}

// Expands a list on its own by putting it in place of the input and restoring the input
// afterwards. The added Eof ends the scan, and a function-like name at the end of the list meets
// it instead of a "(" and stays a plain name. Arguments within arguments recurse through here,
// each call holding its own saved input.
std::vector<Token> Preprocessor::expand_list(std::vector<Token> tokens) {
    std::deque<Token> saved;
    saved.swap(in_);
    Token eof;
    eof.kind = Tok::Eof;
    in_.assign(tokens.begin(), tokens.end());
    in_.push_back(eof);
    std::vector<Token> out;
    for (;;) {
        Token t = next();
        if (t.kind == Tok::Eof) break;
        if (t.kind == Tok::Ident && expand(t)) continue;
        out.push_back(t);
    }
    in_.swap(saved);
    return out;
}

// The joined text is tokenized again and must give exactly one token and the Eof: "x" and "1" make
// x1, while two names' worth of tokens is refused. On failure `left` is unchanged.
bool Preprocessor::paste(Token& left, const Token& right) {
    std::string text = left.text + right.text;
    // A separate Diagnostics keeps the tokenizer's own messages out of the result, so a bad paste
    // is reported once, below; the empty name serves as its file 0.
    Diagnostics quiet;
    quiet.files.push_back("");
    std::vector<Token> t = tokenize(text, 0, quiet);
    if (t.size() != 2 || quiet.errors) {
        diag_.error(left.pos, 1005, "pasting '" + left.text + "' and '" + right.text +
                                        "' does not give a valid token");
        return false;
    }
    left.text = text;
    left.kind = t[0].kind;
    return true;
}

// The body of `m` with its parameters replaced; false when that is over the expansion budget.
bool Preprocessor::substitute(const MacroDef& m, const std::vector<std::vector<Token>>& args,
                              std::vector<Token>& out) {
    // The index of the parameter a token names, or -1. An object-like macro has no parameters, so
    // '#' in its body is copied as an ordinary token.
    auto param = [&](const Token& t) -> int {
        if (t.kind != Tok::Ident) return -1;
        for (size_t i = 0; i < m.params.size(); ++i)
            if (m.params[i] == t.text) return static_cast<int>(i);
        return -1;
    };
    const std::vector<Token>& body = m.body;
    // A string made of an argument costs as much as the argument's tokens.
    size_t stringified = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        // Checked before each body token so that a runaway expansion stops early. The room itself
        // may shrink during the loop, because expanding an argument below spends from the same
        // budget.
        if (out.size() + stringified > expansion_room()) return false;
        const Token& t = body[i];
        if (t.text == "#" && i + 1 < body.size() && param(body[i + 1]) >= 0) {
            std::string s;
            const std::vector<Token>& arg = args[param(body[i + 1])];
            stringified += arg.size();
            // Uses the argument as written, without expanding it. Any gap between two tokens
            // becomes one space, and space before the first is dropped.
            for (const Token& a : arg) s += (s.empty() || !a.space ? "" : " ") + a.text;
            Token str = t;
            str.kind = Tok::String;
            str.text = quote(s);
            out.push_back(str);
            ++i;
            continue;
        }
        if (t.text == "##" && !out.empty() && i + 1 < body.size()) {
            const Token& r = body[i + 1];
            int p = param(r);
            // An operand of ## is used unexpanded, on this side and on the left below. Only the
            // tokens that meet are joined: pasting v with the argument "1 + 2" gives v1 + 2. An
            // empty argument leaves the left side as it was.
            std::vector<Token> right = p >= 0 ? args[p] : std::vector<Token>{r};
            if (!right.empty()) {
                paste(out.back(), right[0]);
                out.insert(out.end(), right.begin() + 1, right.end());
            }
            ++i;
            continue;
        }
        int p = param(t);
        if (p >= 0) {
            if (i + 1 < body.size() && body[i + 1].text == "##") {
                out.insert(out.end(), args[p].begin(), args[p].end());
            } else {
                // Away from # and ## an argument is fully expanded by itself before it goes in, so
                // its macros cannot join up with the tokens of the body during this step.
                std::vector<Token> e = expand_list(args[p]);
                out.insert(out.end(), e.begin(), e.end());
            }
            continue;
        }
        out.push_back(t);
    }
    // The check in the loop runs before each token, so what the last one added is tested here.
    return out.size() + stringified <= expansion_room();
}

int Preprocessor::hide_union(int from, int call, const std::string& name) {
    // The entry is made first and filled in at the end. `it` stays valid meanwhile because the
    // code between does not touch unions_.
    auto [it, fresh] = unions_.try_emplace({from, call, name}, 0);
    if (!fresh) return it->second;
    std::set<std::string> hide = hidesets_[from];
    hide.insert(hidesets_[call].begin(), hidesets_[call].end());
    hide.insert(name);
    // The id offered is the next free place in hidesets_, and the set is appended only if it was
    // new, which keeps ids and positions in step.
    auto [known, added] = hideset_index_.try_emplace(hide, static_cast<int>(hidesets_.size()));
    if (added) hidesets_.push_back(std::move(hide));
    it->second = known->second;
    return it->second;
}

// Expands a macro name at the front of the input; false when `t` is no macro call.
bool Preprocessor::expand(const Token& t) {
    if (hidden(t)) return false;
    // The two built-in names are handled before the table is searched, so a #define of either does
    // not change what it gives.
    if (t.text == "__LINE__") {
        Token n = t;
        n.kind = Tok::Int;
        // Uses `pos`, not `origin`, so the number follows #line.
        n.text = std::to_string(t.pos.line);
        in_.push_front(n);
        return true;
    }
    if (t.text == "__FILE__") {
        Token n = t;
        n.kind = Tok::String;
        n.text = quote(diag_.files[t.pos.file]);
        in_.push_front(n);
        return true;
    }
    auto it = macros_.find(t.text);
    if (it == macros_.end()) return false;
    // The reference stays good through the nested expansions, since macros_ changes only in
    // define() and #undef, and neither is reached from here.
    const MacroDef& m = it->second;
    std::vector<std::vector<Token>> args;
    if (m.function) {
        if (peek().text != "(") return false;
        // The error has been reported and the tokens read are gone, so the call is dropped instead
        // of leaving its name in the output.
        if (!read_args(m, args, t)) return true;
    }
    std::vector<Token> result;
    bool within = substitute(m, args, result);
    if (!within || result.size() > expansion_room()) {
        // Setting expanded_ past the budget does two things: this test fails from then on, so the
        // error is given once, and the room becomes 0, so any later macro that would produce
        // tokens is dropped.
        if (expanded_ <= kMaxExpansion)
            diag_.error(t.pos, 1511, "the expansion of macro '" + t.text + "' grows without bound");
        expanded_ = kMaxExpansion + 1;
        return true;
    }
    expanded_ += result.size();
    // The tokens of one expansion come from few hide sets: the body's own and those of the
    // arguments.
    std::unordered_map<int, int> made;
    for (Token& r : result) {
        auto [seen, fresh] = made.try_emplace(r.hide, 0);
        if (fresh) seen->second = hide_union(r.hide, t.hide, t.text);
        r.hide = seen->second;
        // The tokens take the position of the call, so an error or a __LINE__ that comes from a
        // macro's body points to where the macro was used.
        r.pos = t.pos;
        r.origin = t.origin;
        r.bol = false;
    }
    if (!result.empty()) result[0].space = t.space;
    // Put ahead of the remaining input, so the result is scanned together with what follows: a
    // result that ends in a function-like name can take its "(" from the text after the call.
    in_.insert(in_.begin(), result.begin(), result.end());
    return true;
}

namespace {

// Integer constant expressions of #if, by precedence climbing. No expression is undefined:
// the arithmetic wraps round at 64 bits, a shift by 64 or more gives what shifting one bit at
// a time would, and a negative count shifts the other way.
struct IfEval {
    // The tokens must already be expanded and free of `defined`; eval_if sees to both. Parsing
    // goes on after `bad` is set, and the caller discards the value.
    std::vector<Token> t;
    size_t i = 0;
    bool bad = false;
    bool deep = false;  // nested past kMaxDepth
    int depth = 0;
    static constexpr int kMaxDepth = 500;

    // Past the end it gives an empty text, which prec() rates 0, so binary() stops there without a
    // bounds check of its own.
    const std::string& peek() const {
        static const std::string end;
        return i < t.size() ? t[i].text : end;
    }
    // Each nested operand or ?: is a few frames of the native stack.
    struct Nest {
        // Counts a level for as long as the object lives. `deep` stays set once the limit is
        // passed, so the callers unwind without reading more. binary() needs no such guard: each
        // call to itself raises `min`, so few of them lie between two operands.
        IfEval& e;
        explicit Nest(IfEval& e) : e(e) {
            if (++e.depth > kMaxDepth) e.deep = e.bad = true;
        }
        ~Nest() { --e.depth; }
    };

    static long long wrap(unsigned long long v) { return static_cast<long long>(v); }
    static long long shift_left(long long l, long long r) {
        // LLONG_MIN has no positive counterpart, so LLONG_MAX stands in for it; both are far
        // beyond 64 and give the same result.
        if (r < 0) return shift_right(l, r == LLONG_MIN ? LLONG_MAX : -r);
        return r >= 64 ? 0 : wrap(static_cast<unsigned long long>(l) << r);
    }
    static long long shift_right(long long l, long long r) {
        if (r < 0) return shift_left(l, r == LLONG_MIN ? LLONG_MAX : -r);
        // A long shift leaves just the sign: -5 >> 70 is -1 and 5 >> 70 is 0.
        return r >= 64 ? (l < 0 ? -1 : 0) : l >> r;
    }

    long long primary() {
        if (i >= t.size() || deep) {
            bad = true;
            return 0;
        }
        Nest nest(*this);
        if (deep) return 0;
        const Token& k = t[i++];
        if (k.text == "(") {
            long long v = ternary();
            if (peek() != ")") bad = true;
            ++i;
            return v;
        }
        // A sign applies to the next operand alone, so -1 + 2 is (-1) + 2. The subtraction is
        // unsigned because negating LLONG_MIN would overflow.
        if (k.text == "-") return wrap(0ull - static_cast<unsigned long long>(primary()));
        if (k.text == "+") return primary();
        if (k.text == "!") return !primary();
        if (k.text == "~") return ~primary();
        // Base 0 accepts hexadecimal and octal: 0x10 is 16 and 010 is 8. Reading stops at the
        // first character that does not fit, so 1.5 counts as 1.
        if (k.kind == Tok::Int || k.kind == Tok::Float) return std::strtoll(k.text.c_str(), nullptr, 0);
        // Macros have been expanded by now, so a name still here counts as 0, apart from `true`.
        if (k.kind == Tok::Ident) return k.text == "true" ? 1 : 0;
        bad = true;
        return 0;
    }
    static int prec(const std::string& op) {
        static const std::map<std::string, int> p = {
            {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6},
            {"<", 7}, {">", 7}, {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},
            {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};
        auto it = p.find(op);
        return it == p.end() ? 0 : it->second;
    }
    // Takes operators that bind at least as tightly as `min`. The right side is read with p + 1,
    // which groups equal operators from the left: in 10 - 3 - 2 the inner call reads 3 and stops
    // at the second minus (9 < 10), so the result is 7 - 2 = 5.
    long long binary(int min) {
        long long l = primary();
        for (;;) {
            std::string op = peek();
            int p = prec(op);
            if (p == 0 || p < min) return l;
            ++i;
            long long r = binary(p + 1);
            // By the test for r == 0 only / and % are left, so a zero on the right is an error for
            // those two alone. A right side of -1 is worked out separately because LLONG_MIN / -1
            // overflows, and its remainder is 0.
            if (op == "||") l = l || r;
            else if (op == "&&") l = l && r;
            else if (op == "|") l |= r;
            else if (op == "^") l ^= r;
            else if (op == "&") l &= r;
            else if (op == "==") l = l == r;
            else if (op == "!=") l = l != r;
            else if (op == "<") l = l < r;
            else if (op == ">") l = l > r;
            else if (op == "<=") l = l <= r;
            else if (op == ">=") l = l >= r;
            else if (op == "<<") l = shift_left(l, r);
            else if (op == ">>") l = shift_right(l, r);
            else if (op == "+") l = wrap(static_cast<unsigned long long>(l) + static_cast<unsigned long long>(r));
            else if (op == "-") l = wrap(static_cast<unsigned long long>(l) - static_cast<unsigned long long>(r));
            else if (op == "*") l = wrap(static_cast<unsigned long long>(l) * static_cast<unsigned long long>(r));
            else if (r == 0) bad = true;
            else if (r == -1) l = op == "/" ? wrap(0ull - static_cast<unsigned long long>(l)) : 0;
            else if (op == "/") l /= r;
            else l %= r;
        }
    }
    long long ternary() {
        Nest nest(*this);
        if (deep) return 0;
        long long c = binary(1);
        if (peek() != "?") return c;
        ++i;
        // Both arms are parsed whichever is chosen, to move past their tokens. The last arm calls
        // ternary() again, so a ? b : c ? d : e groups to the right.
        long long a = ternary();
        if (peek() != ":") bad = true;
        ++i;
        long long b = ternary();
        return c ? a : b;
    }
};

}  // namespace

// Every failure is reported and gives 0, so the branch is not taken.
long long Preprocessor::eval_if(std::vector<Token> line, Pos pos) {
    std::vector<Token> resolved;
    for (size_t i = 0; i < line.size(); ++i) {
        // `defined` is settled before expansion; afterwards the name it asks about might have been
        // replaced by its macro's body.
        if (line[i].text == "defined") {
            bool paren = i + 1 < line.size() && line[i + 1].text == "(";
            size_t k = i + (paren ? 2 : 1);
            if (k >= line.size() || line[k].kind != Tok::Ident) {
                diag_.error(line[i].pos, 1005, "'defined' expects a macro name");
                return 0;
            }
            Token v = line[i];
            v.kind = Tok::Int;
            v.text.assign(1, macros_.count(line[k].text) ? '1' : '0');
            resolved.push_back(v);
            // Leaves i on the last token used, and the loop steps past it. For defined(X) at 0, k
            // is 2 and i becomes 3, the closing bracket.
            i = k + (paren ? 1 : 0);
            continue;
        }
        resolved.push_back(line[i]);
    }
    IfEval e;
    e.t = expand_list(resolved);
    if (e.t.empty()) {
        diag_.error(pos, 1017, "#if expects an expression");
        return 0;
    }
    long long v = e.ternary();
    // Tested before `bad`, which the nesting limit sets as well, so that the more exact message is
    // given.
    if (e.deep) {
        diag_.error(pos, 1017, "the #if expression is nested more than 500 deep");
        return 0;
    }
    // The parser stops at a token it cannot continue with, so leftover tokens show up as a cursor
    // short of the end: "1 2" stops at 1 of 2.
    if (e.bad || e.i != e.t.size()) {
        diag_.error(pos, 1017, "invalid preprocessor expression");
        return 0;
    }
    return v;
}

// A new Preprocessor for each call, so macros, budgets and once-only files do not carry over from
// one shader to the next.
std::vector<Token> preprocess(std::vector<Token> tokens, const Options& options, Diagnostics& diag) {
    Preprocessor p(options, diag);
    return p.run(std::move(tokens));
}

}  // namespace hlsl
