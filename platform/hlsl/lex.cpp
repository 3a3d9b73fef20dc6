// The lexer: source text into tokens, each with its file, line and column.
//
// A backslash before a newline is white space that keeps the line going, so a directive
// continued over several lines still reads as one line to the preprocessor. A UTF-8 byte-order
// mark before the text and NULs after it (a length that counts the terminator) are not part of it.
#include <cctype>
#include <cstring>

#include "compiler.h"

namespace hlsl {

namespace {

const char* const puncts[] = {
    "<<=", ">>=", "...", "##", "==", "!=", "<=", ">=", "&&", "||", "++", "--", "+=", "-=",
    "*=", "/=", "%=", "&=", "|=", "^=", "<<", ">>", "::",
};

bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::vector<Token> tokenize(const std::string& src, int file, Diagnostics& diag) {
    std::vector<Token> out;
    size_t i = 0, n = src.size();
    if (src.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    while (n > i && src[n - 1] == '\0') --n;
    int line = 1, col = 1;
    bool bol = true, space = false;
    auto advance = [&](size_t k) {
        for (size_t j = 0; j < k && i < n; ++j, ++i) {
            if (src[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
    };
    while (i < n) {
        char c = src[i];
        if (c == '\\' && (i + 1 < n && (src[i + 1] == '\n' || (src[i + 1] == '\r' && i + 2 < n && src[i + 2] == '\n')))) {
            advance(src[i + 1] == '\r' ? 3 : 2);
            space = true;
            continue;
        }
        if (c == '\n') {
            advance(1);
            bol = true;
            space = false;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            advance(1);
            space = true;
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n') advance(1);
            space = true;
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            Pos start{file, line, col};
            advance(2);
            while (i < n && !(src[i] == '*' && i + 1 < n && src[i + 1] == '/')) advance(1);
            if (i >= n) {
                diag.error(start, 3000, "syntax error: unterminated comment");
                break;
            }
            advance(2);
            space = true;
            continue;
        }
        if (c == '\0') {
            diag.error({file, line, col}, 3000, "syntax error: unexpected NUL character");
            advance(1);
            space = true;
            continue;
        }
        Token t;
        t.pos = t.origin = {file, line, col};
        t.bol = bol;
        t.space = space;
        bol = false;
        space = false;
        size_t start = i;
        if (ident_start(c)) {
            while (i < n && ident_char(src[i])) advance(1);
            t.kind = Tok::Ident;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(src[i + 1])))) {
            // A pp-number: digits, letters, dots and exponent signs, classified by the parser.
            t.kind = Tok::Int;
            const bool hex_prefix =
                src[start] == '0' && start + 1 < n && (src[start + 1] == 'x' || src[start + 1] == 'X');
            while (i < n) {
                char d = src[i];
                if ((d == '+' || d == '-') && (src[i - 1] == 'e' || src[i - 1] == 'E') &&
                    !(src[start] == '0' && start + 1 < n && (src[start + 1] == 'x' || src[start + 1] == 'X'))) {
                    advance(1);
                } else if (d == '.' && !hex_prefix && src.find_first_of(".eE", start) < i) {
                    break;  // a dot after a fraction or exponent swizzles the literal: 1.0.xxxx
                } else if (!hex_prefix && i > start && src[i - 1] == '.' &&
                           std::isalpha(static_cast<unsigned char>(d)) && !std::strchr("eEfFhHlL", d)) {
                    break;  // 2.xx is the number 2. and then a name, as the reference reads it
                } else if (ident_char(d) || d == '.') {
                    advance(1);
                } else {
                    break;
                }
            }
            std::string text = src.substr(start, i - start);
            bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
            if (!hex && (text.find_first_of(".eE") != std::string::npos || text.back() == 'f' ||
                         text.back() == 'F' || text.back() == 'h' || text.back() == 'H'))
                t.kind = Tok::Float;
        } else if (c == '"') {
            advance(1);
            while (i < n && src[i] != '"' && src[i] != '\n') advance(src[i] == '\\' ? 2 : 1);
            if (i >= n || src[i] != '"') {
                diag.error(t.pos, 3000, "syntax error: unterminated string");
                continue;
            }
            advance(1);
            t.kind = Tok::String;
        } else {
            t.kind = Tok::Punct;
            size_t len = 1;
            for (const char* p : puncts) {
                size_t k = std::strlen(p);
                if (src.compare(i, k, p) == 0) {
                    len = k;
                    break;
                }
            }
            advance(len);
        }
        t.text = src.substr(start, i - start);
        out.push_back(std::move(t));
    }
    Token eof;
    eof.kind = Tok::Eof;
    eof.pos = eof.origin = {file, line, col};
    eof.bol = true;
    out.push_back(eof);
    return out;
}

}  // namespace hlsl
