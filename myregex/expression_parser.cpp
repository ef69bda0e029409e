/*
 * Reads expression text into a tree of Expr nodes in two passes. The Tokenizer first cuts the
 * whole text into tokens, checking brackets, literals and indentation; the Parser then descends
 * through those tokens and builds the nodes. Since the first pass ends before the second starts, a
 * malformed token late in the text is reported ahead of a refused construct near its beginning.
 * Broken syntax raises RegexSyntaxError, while well-formed constructs outside the small grammar
 * raise a RegexError that names them. Which names may appear is decided by the caller's knownName
 * function.
 */
#include "myregex/expression_parser.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "myregex/regex_error.h"
#include "myregex/regex_limits.h"
#include "myutil/utf8.h"

namespace regexexpr {

namespace {

// ---------------------------------------------------------------- tokens

struct Token {
    enum class Type { Name, Number, String, Op, Newline, End };
    Type type;
    std::string text;  // Name, Op: as written; Number: as written; String: decoded
    // The line the token starts on; for a string over several lines that is the line of its
    // opening quote.
    int line = 1;
    // String
    bool bytes = false, formatted = false;
};

// Bytes from 0x80 up count as letters, so a multi-byte UTF-8 character stays whole inside a name.
// The parameter is unsigned because a plain char may be negative there.
bool nameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
bool nameChar(unsigned char c) { return nameStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A single forward pass over the text: pos_ is the next unread byte, line_ its line, and open_ the
// brackets still waiting to be closed.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : s_(text) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        out.reserve(s_.size() / 6 + 8);  // tokens of the expressions the tree walk writes run to some six bytes
        bool lineStart = false;  // at the start of a line outside brackets
        // Blanks have been seen since the line began. As lineStart is false at first, blanks
        // before the very first token do not count as an indent.
        bool indented = false;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            // Reached by the first character of a line that matters: blank lines and lines with
            // just a comment may be indented freely, since they leave lineStart set.
            if (lineStart && c != ' ' && c != '\t' && c != '\f' && c != '#' && c != '\n' && c != '\r') {
                if (indented) throw RegexSyntaxError("unexpected indent", line_);
                lineStart = false;
            }
            if (c == ' ' || c == '\t' || c == '\f') {
                indented = lineStart;
                ++pos_;
            } else if (c == '#') {
                while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
            } else if (c == '\\') {
                // A backslash joins two lines: the line is counted but gives no Newline token.
                // Blanks after the backslash, or the end of the text, make it an error.
                ++pos_;
                if (pos_ < s_.size() && (s_[pos_] == '\n' || s_[pos_] == '\r')) {
                    skipNewline();
                } else {
                    throw RegexSyntaxError("unexpected character after line continuation character", line_);
                }
            } else if (c == '\n' || c == '\r') {
                // Taken before skipNewline advances line_, so the token carries the number of the
                // line it ends.
                int at = line_;
                skipNewline();
                // Line ends inside brackets give no token, and a run of them outside gives one, so
                // the parser meets Newline tokens just between top-level lines.
                if (open_.empty() && (out.empty() || out.back().type != Token::Type::Newline))
                    out.push_back({Token::Type::Newline, "", at});
                lineStart = open_.empty();
                indented = false;
            } else if (nameStart(static_cast<unsigned char>(c))) {
                std::size_t b = pos_;
                while (pos_ < s_.size() && nameChar(static_cast<unsigned char>(s_[pos_]))) ++pos_;
                std::string_view word = s_.substr(b, pos_ - b);
                // A word is a prefix only when a quote follows it directly and the word is a known
                // prefix; in foo"x" the word becomes a Name token and the string a separate one.
                if (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '"') && stringPrefix(word)) {
                    out.push_back(string(word));
                } else {
                    out.push_back({Token::Type::Name, std::string(word), line_});
                }
            } else if (isDigit(c) || (c == '.' && pos_ + 1 < s_.size() && isDigit(s_[pos_ + 1]))) {
                out.push_back(number());
            } else if (c == '\'' || c == '"') {
                out.push_back(string(""));
            } else if (c == '(' || c == '[' || c == '{') {
                // Every recursive step of the parser back into expression() consumes an opening
                // bracket, so this limit also bounds the parser's recursion and the depth of the
                // tree it builds. It has to hold before parsing starts.
                if (open_.size() >= regexlimits::kMaxBracketNesting)
                    throw RegexSyntaxError("too many nested parentheses", line_);
                open_.push_back({c, line_});
                out.push_back({Token::Type::Op, std::string(1, c), line_});
                ++pos_;
            } else if (c == ')' || c == ']' || c == '}') {
                if (open_.empty()) throw RegexSyntaxError(std::string("unmatched '") + c + "'", line_);
                char want = open_.back().first == '(' ? ')' : open_.back().first == '[' ? ']' : '}';
                if (c != want) {
                    std::string msg = std::string("closing parenthesis '") + c + "' does not match opening parenthesis '" +
                                      open_.back().first + "'";
                    if (open_.back().second != line_) msg += " on line " + std::to_string(open_.back().second);
                    throw RegexSyntaxError(msg, line_);
                }
                open_.pop_back();
                out.push_back({Token::Type::Op, std::string(1, c), line_});
                ++pos_;
            } else {
                out.push_back(op());
            }
        }
        // Reports the innermost bracket left open, at the line where it was opened. Past this
        // point the parser can count on balanced brackets.
        if (!open_.empty())
            throw RegexSyntaxError(std::string("'") + open_.back().first + "' was never closed", open_.back().second);
        // The End token is the last one in the list; the parser's peek and next fall back on it
        // when they would run past the end.
        out.push_back({Token::Type::End, "", line_});
        return out;
    }

private:
    // Expects pos_ on a line end. The pair \r\n counts as one line, as do \r and \n alone.
    void skipNewline() {
        if (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }

    static bool stringPrefix(std::string_view w) {
        if (w.size() > 2) return false;
        std::string lower;
        // Setting bit 0x20 lowers an ASCII letter, so prefixes match in either case, such as Rb or
        // BR.
        for (char c : w) lower += static_cast<char>(c | 0x20);
        static const std::unordered_set<std::string> prefixes{"r", "u", "b", "f", "br", "rb", "fr", "rf"};
        return prefixes.count(lower) > 0;
    }

    Token op() {
        static const char* twoChar[] = {"**", "//", "<<", ">>", "<=", ">=", "==", "!=", ":=", "->"};
        std::string_view rest = s_.substr(pos_);
        // Longer operators are tried first; otherwise "..." would come out as three dots and "**"
        // as two stars, and the parser would name the wrong construct.
        if (rest.substr(0, 3) == "...") {
            pos_ += 3;
            return {Token::Type::Op, "...", line_};
        }
        for (const char* t : twoChar)
            if (rest.substr(0, 2) == t) {
                pos_ += 2;
                return {Token::Type::Op, t, line_};
            }
        char c = s_[pos_];
        // strchr also finds the terminating zero, so a null byte would pass as an operator here;
        // parse() has refused such text beforehand.
        if (std::strchr("+-*/%@&|^~<>.,:;=", c)) {
            ++pos_;
            return {Token::Type::Op, std::string(1, c), line_};
        }
        throw RegexSyntaxError("invalid syntax", line_);
    }

    // Digits with single "_" between them; answers whether any were read.
    bool digits(bool (*ok)(char)) {
        // In "1_000" all five bytes are read. In "1__2" reading stops after the 1, because the
        // first underscore has no digit behind it, and noNameAfter then rejects the literal.
        std::size_t b = pos_;
        while (pos_ < s_.size()) {
            if (ok(s_[pos_])) {
                ++pos_;
            } else if (s_[pos_] == '_' && pos_ > b && pos_ + 1 < s_.size() && ok(s_[pos_ + 1])) {
                ++pos_;
            } else {
                break;
            }
        }
        return pos_ > b;
    }

    // Checks the form of the literal and keeps its spelling; numberAtom works out the value later
    // and relies on these checks.
    Token number() {
        std::size_t b = pos_;
        auto invalid = [&](const char* kind) { return RegexSyntaxError(std::string("invalid ") + kind + " literal", line_); };
        // A number may not run straight into a letter, digit or underscore. For "0b12" the binary
        // digits end after the 1, and the 2 left over makes it an invalid binary literal.
        auto noNameAfter = [&](const char* kind) {
            if (pos_ < s_.size() && (nameChar(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) throw invalid(kind);
        };
        if (s_[pos_] == '0' && pos_ + 1 < s_.size() && std::strchr("xXoObB", s_[pos_ + 1])) {
            char base = static_cast<char>(s_[pos_ + 1] | 0x20);
            pos_ += 2;
            // One underscore may stand between the base prefix and the digits, as in 0x_ff;
            // digits() itself would not accept it in front.
            if (pos_ < s_.size() && s_[pos_] == '_') ++pos_;
            bool (*ok)(char) = base == 'x'   ? +[](char c) { return hexValue(c) >= 0; }
                               : base == 'o' ? +[](char c) { return c >= '0' && c <= '7'; }
                                             : +[](char c) { return c == '0' || c == '1'; };
            const char* kind = base == 'x' ? "hexadecimal" : base == 'o' ? "octal" : "binary";
            if (!digits(ok)) throw invalid(kind);
            noNameAfter(kind);
            return {Token::Type::Number, std::string(s_.substr(b, pos_ - b)), line_};
        }
        bool isInt = true;
        // The answer is ignored here and after the point, since either side may be empty: ".5" and
        // "5." are both numbers.
        digits(+[](char c) { return isDigit(c); });
        if (pos_ < s_.size() && s_[pos_] == '.') {
            isInt = false;
            ++pos_;
            digits(+[](char c) { return isDigit(c); });
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            std::size_t save = pos_;
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            // An exponent needs at least one digit, so "1e" and "1e+" are errors rather than a
            // number followed by a name.
            if (!digits(+[](char c) { return isDigit(c); })) {
                pos_ = save;
                throw invalid("decimal");
            }
            isInt = false;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'j' || s_[pos_] == 'J')) {
            ++pos_;
            isInt = false;
        }
        noNameAfter("decimal");
        std::string text(s_.substr(b, pos_ - b));
        // "007" is refused because a digit other than 0 follows the leading zero; "00" and "0_0"
        // pass as zero, and "00.5" passes because it is no integer.
        if (isInt && text.size() > 1 && text[0] == '0' && text.find_first_not_of("0_") != std::string::npos)
            throw RegexSyntaxError(
                "leading zeros in decimal integer literals are not permitted; use an 0o prefix for octal integers", line_);
        return {Token::Type::Number, text, line_};
    }

    // Starts with pos_ on the opening quote, the prefix already consumed. The body is collected
    // with its escapes untouched and decoded at the end unless the literal is raw.
    Token string(std::string_view prefix) {
        bool raw = false, bytes = false, formatted = false;
        for (char c : prefix) {
            char l = static_cast<char>(c | 0x20);
            raw |= l == 'r';
            bytes |= l == 'b';
            formatted |= l == 'f';
        }
        const int startLine = line_;
        const char q = s_[pos_];
        // For an empty literal such as '' the third character differs, so it is taken as a
        // single-quoted string that closes at once.
        const bool triple = s_.substr(pos_, 3) == std::string(3, q);
        pos_ += triple ? 3 : 1;
        std::string body;
        for (;;) {
            if (pos_ >= s_.size()) {
                throw RegexSyntaxError(std::string(triple ? "unterminated triple-quoted string literal" : "unterminated string literal") +
                                           " (detected at line " + std::to_string(line_) + ")",
                                       startLine);
            }
            char c = s_[pos_];
            // A backslash and the character after it are taken together, so an escaped quote does
            // not end the literal. Both go into the body, which is what a raw string keeps.
            if (c == '\\') {
                body += c;
                ++pos_;
                if (pos_ < s_.size()) {
                    if (s_[pos_] == '\n' || s_[pos_] == '\r') {
                        if (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
                        body += '\n';
                        ++pos_;
                        ++line_;
                    } else {
                        body += s_[pos_++];
                    }
                }
            } else if (triple ? s_.substr(pos_, 3) == std::string(3, q) : c == q) {
                pos_ += triple ? 3 : 1;
                break;
            } else if (c == '\n' || c == '\r') {
                if (!triple)
                    throw RegexSyntaxError("unterminated string literal (detected at line " + std::to_string(line_) + ")",
                                           startLine);
                // Line ends inside a triple-quoted string are stored as a single \n, however the
                // text writes them.
                if (c == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
                body += '\n';
                ++pos_;
                ++line_;
            } else {
                body += c;
                ++pos_;
            }
        }
        Token t{Token::Type::String, raw ? body : decode(body, startLine), startLine};
        t.bytes = bytes;
        t.formatted = formatted;
        return t;
    }

    // The backslash escapes of a literal that is not raw.
    static std::string decode(const std::string& body, int line) {
        std::string out;
        out.reserve(body.size());
        // Positions in these messages are byte offsets into the literal's body, not into the whole
        // expression.
        auto unicodeError = [&](std::size_t from, std::size_t to, const std::string& what) {
            return RegexSyntaxError("(unicode error) 'unicodeescape' codec can't decode bytes in position " +
                                        std::to_string(from) + "-" + std::to_string(to) + ": " + what,
                                    line);
        };
        for (std::size_t i = 0; i < body.size(); ++i) {
            char c = body[i];
            // The length test keeps the read of the next character below within the body.
            if (c != '\\' || i + 1 == body.size()) {
                out += c;
                continue;
            }
            std::size_t at = i;
            char e = body[++i];
            switch (e) {
                case '\n': break;  // a continued line
                case '\\': out += '\\'; break;
                case '\'': out += '\''; break;
                case '"': out += '"'; break;
                case 'a': out += '\a'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'v': out += '\v'; break;
                case 'x':
                case 'u':
                case 'U': {
                    std::size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
                    std::uint32_t cp = 0;
                    for (std::size_t k = 1; k <= n; ++k) {
                        int h = i + k < body.size() ? hexValue(body[i + k]) : -1;
                        if (h < 0)
                            throw unicodeError(at, i + k - 1,
                                               std::string("truncated \\") + (e == 'x' ? "xXX" : e == 'u' ? "uXXXX" : "UXXXXXXXX") +
                                                   " escape");
                        // For \x41 cp becomes 4, then 4 * 16 + 1 = 65, the letter A. Eight digits,
                        // the longest form, just fill the 32 bits, so cp cannot overflow.
                        cp = cp * 16 + static_cast<std::uint32_t>(h);
                    }
                    i += n;
                    if (cp > 0x10ffff) throw unicodeError(at, i, "illegal Unicode character");
                    // UTF-8 has no form for surrogates. Two escapes that make up a pair in UTF-16
                    // are refused as well, at the first one, since each escape is decoded by
                    // itself.
                    if (cp >= 0xd800 && cp <= 0xdfff)
                        throw RegexError("the text holds a lone surrogate (\\" + body.substr(at + 1, n + 1) +
                                         "), which no pattern text can hold");
                    utf8::append(out, cp);
                    break;
                }
                case 'N': throw RegexError("\\N{...} escapes (characters by name) are not supported; write the character itself");
                default:
                    if (e >= '0' && e <= '7') {
                        std::uint32_t cp = static_cast<std::uint32_t>(e - '0');
                        // An octal escape takes at most three digits in all: \101 gives 1 * 64 + 0
                        // * 8 + 1 = 65, the letter A, and in \1012 the 2 stays an ordinary
                        // character.
                        for (int k = 0; k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7'; ++k)
                            cp = cp * 8 + static_cast<std::uint32_t>(body[++i] - '0');
                        utf8::append(out, cp);
                    } else {
                        out += '\\';  // an unknown escape keeps its backslash
                        out += e;
                    }
            }
        }
        return out;
    }

    // A view, so the text must outlive the Tokenizer; the tokens own copies of their text and do
    // not depend on it.
    std::string_view s_;
    std::size_t pos_ = 0;
    int line_ = 1;
    // Each open bracket with the line it stands on, innermost last.
    std::vector<std::pair<char, int>> open_;
};

// ---------------------------------------------------------------- parser

const std::unordered_set<std::string>& pythonKeywords() {
    static const std::unordered_set<std::string> k{
        "False", "None",   "True",    "and",      "as",     "assert", "async", "await",  "break",
        "class", "continue", "def",   "del",      "elif",   "else",   "except", "finally", "for",
        "from",  "global", "if",      "import",   "in",     "is",     "lambda", "nonlocal", "not",
        "or",    "pass",   "raise",   "return",   "try",    "while",  "with",  "yield"};
    return k;
}

// Makes the error but leaves the throw to the caller. The argument must end in its verb: "tuples
// are" becomes "tuples are not allowed in a pattern expression".
RegexError refused(const std::string& what) { return RegexError(what + " not allowed in a pattern expression"); }

// Recursive descent over the token list. A parsing method starts with i_ on the first token of its
// construct and leaves it just past the last. After an expression the callers look for refused
// constructs first, so that those get a message of their own instead of "invalid syntax".
class Parser {
public:
    Parser(std::vector<Token> tokens, const std::function<bool(std::string_view)>& known)
        : t_(std::move(tokens)), known_(known) {}

    ExprPtr run() {
        while (peek().type == Token::Type::Newline) ++i_;
        if (peek().type == Token::Type::End) throw RegexSyntaxError("invalid syntax", peek().line - 1);
        ExprPtr e = expression();
        // A second expression on a later line gets through this check but fails at the End test
        // below.
        afterExpression(true);
        while (peek().type == Token::Type::Newline) ++i_;
        if (peek().type != Token::Type::End) throw RegexSyntaxError("invalid syntax", peek().line);
        return e;
    }

private:
    // Looking past the end gives the End token again. The references handed out stay valid while
    // parsing goes on, because t_ is not changed after construction; atom and call rely on this
    // when they advance and still use an earlier token.
    const Token& peek(std::size_t ahead = 0) const { return t_[std::min(i_ + ahead, t_.size() - 1)]; }
    const Token& next() { return t_[std::min(i_++, t_.size() - 1)]; }
    bool isOp(const char* op, std::size_t ahead = 0) const {
        return peek(ahead).type == Token::Type::Op && peek(ahead).text == op;
    }
    bool isWord(const char* w) const { return peek().type == Token::Type::Name && peek().text == w; }
    RegexSyntaxError syntax() const { return RegexSyntaxError("invalid syntax", peek().line); }

    // Names the construct that the token after a complete expression would
    // start, when it is one the grammar refuses.
    void afterExpression(bool topLevel) {
        // Returns quietly for any other token, so callers must still test for the separator or
        // bracket they need. A comma is refused just at top level, as inside brackets it may be a
        // separator.
        const Token& t = peek();
        if (t.type == Token::Type::Op) {
            static const std::unordered_set<std::string> arithmetic{"+", "-", "*", "/", "%", "**", "//", "@", "<<", ">>", "&", "|", "^"};
            static const std::unordered_set<std::string> comparison{"<", ">", "==", "!=", "<=", ">="};
            if (arithmetic.count(t.text)) throw refused("the operator '" + t.text + "' is");
            if (comparison.count(t.text)) throw refused("comparisons are");
            if (t.text == ":=") throw refused("assignment expressions are");
            if (t.text == "," && topLevel) throw refused("tuples are");
        } else if (t.type == Token::Type::Name) {
            if (t.text == "if") throw refused("conditional expressions are");
            if (t.text == "and" || t.text == "or") throw refused("the boolean operators and/or are");
            if (t.text == "in" || t.text == "is" || t.text == "not") throw refused("comparisons are");
            if (t.text == "for" || t.text == "async") throw refused("comprehensions are");
        }
    }

    ExprPtr expression() {
        if (isOp("-")) {
            int line = next().line;
            ExprPtr operand = postfix();
            // The sign is folded into the literal, so no node for a minus exists. Negation cannot
            // overflow: integers that fit lie between -INT64_MAX and INT64_MAX. The smallest
            // 64-bit value is therefore out of reach, its digits alone being too large.
            if (operand->kind == Expr::Kind::Int && !operand->tooLarge) {
                operand->integer = -operand->integer;
            } else if (operand->kind == Expr::Kind::Int) {
                // An oversized number has no value to negate, so the sign goes into the spelling
                // used for the error message.
                operand->text = "-" + operand->text;
            } else if (operand->kind == Expr::Kind::Float || operand->kind == Expr::Kind::Imag) {
                operand->number = -operand->number;
            } else {
                throw refused("a minus sign before anything but a number is");
            }
            operand->line = line;
            return operand;
        }
        if (peek().type == Token::Type::Op && (peek().text == "+" || peek().text == "~"))
            throw refused("the operator '" + peek().text + "' is");
        if (peek().type == Token::Type::Op && (peek().text == "*" || peek().text == "**"))
            throw refused("starred expressions are");
        if (isWord("not")) throw refused("the operator 'not' is");
        if (isWord("lambda")) throw refused("lambda expressions are");
        if (isWord("await") || isWord("yield")) throw refused("'" + peek().text + "' is");
        return postfix();
    }

    ExprPtr postfix() {
        ExprPtr e = atom();
        for (;;) {
            if (isOp("(")) {
                // Once called, the node is a Call and no longer a Name, so calling the result of a
                // call, as in a second pair of parentheses, is refused here.
                if (e->kind != Expr::Kind::Name) throw refused("calling anything but a class name is");
                e = call(std::move(e));
            } else if (isOp(".")) {
                throw refused("attribute access is");
            } else if (isOp("[")) {
                throw refused("subscripts are");
            } else {
                return e;
            }
        }
    }

    ExprPtr make(Expr::Kind kind, int line) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->line = line;
        return e;
    }

    ExprPtr atom() {
        const Token& t = peek();
        switch (t.type) {
            case Token::Type::Name: {
                next();
                // True, False and None are in the keyword set too, so they must be handled before
                // the keyword test turns them into syntax errors.
                if (t.text == "True" || t.text == "False") {
                    ExprPtr e = make(Expr::Kind::Bool, t.line);
                    e->truth = t.text == "True";
                    return e;
                }
                if (t.text == "None") return make(Expr::Kind::None, t.line);
                // expression() catches a leading lambda; this one is met after a minus sign.
                if (t.text == "lambda") throw refused("lambda expressions are");
                if (pythonKeywords().count(t.text)) throw RegexSyntaxError("invalid syntax", t.line);
                // Names are checked while parsing, so a finished tree holds no class name that
                // known_ has rejected.
                if (!known_(t.text)) throw refused("the name '" + t.text + "' is");
                ExprPtr e = make(Expr::Kind::Name, t.line);
                e->text = t.text;
                return e;
            }
            case Token::Type::Number: return numberAtom(next());
            case Token::Type::String: return stringAtom();
            case Token::Type::Op:
                if (t.text == "(") return parenthesized();
                if (t.text == "[") return list();
                if (t.text == "{") return dict();
                if (t.text == "...") throw refused("'...' is");
                // expression() takes the first minus itself, so one that arrives here is a second
                // sign, as in "--5".
                if (t.text == "-") throw refused("more than one sign before a number is");
                // An operator where a value should stand, as in "/ 2", is named as refused; other
                // symbols, such as a stray comma, end in the plain syntax error.
                afterExpression(false);
                throw syntax();
            default: throw syntax();
        }
    }

    ExprPtr numberAtom(const Token& t) {
        std::string digits;
        for (char c : t.text)
            if (c != '_') digits += c;
        char last = static_cast<char>(digits.back() | 0x20);
        if (last == 'j') {
            ExprPtr e = make(Expr::Kind::Imag, t.line);
            e->number = std::strtod(digits.substr(0, digits.size() - 1).c_str(), nullptr);
            return e;
        }
        // The base prefix is settled before looking for an exponent, because e is also a hex
        // digit: "0x1e" is the integer 30, not a float.
        bool prefixed = digits.size() > 2 && digits[0] == '0' && std::strchr("xXoObB", digits[1]);
        if (!prefixed && digits.find_first_of(".eE") != std::string::npos) {
            ExprPtr e = make(Expr::Kind::Float, t.line);
            e->number = std::strtod(digits.c_str(), nullptr);
            return e;
        }
        ExprPtr e = make(Expr::Kind::Int, t.line);
        int base = 10;
        std::string body = digits;
        if (prefixed) {
            char p = static_cast<char>(digits[1] | 0x20);
            base = p == 'x' ? 16 : p == 'o' ? 8 : 2;
            body = digits.substr(2);
        }
        // strtoull sets errno on failure but does not clear it on success, so an old ERANGE would
        // make a good number look too large.
        errno = 0;
        char* end = nullptr;
        unsigned long long v = std::strtoull(body.c_str(), &end, base);
        // ERANGE covers values beyond 64 bits; the comparison covers those that fit unsigned but
        // not signed. Either way parsing goes on, with the number marked and its spelling kept,
        // and evaluating the tree reports it.
        if (errno == ERANGE || v > static_cast<unsigned long long>(INT64_MAX)) {
            e->tooLarge = true;
            e->text = t.text;
        } else {
            e->integer = static_cast<std::int64_t>(v);
        }
        return e;
    }

    ExprPtr stringAtom() {
        int line = peek().line;
        std::string text;
        bool anyBytes = false, anyText = false, anyFormatted = false;
        // Neighbouring literals join into one text: "ab" 'cd' gives abcd. Inside brackets they may
        // stand on separate lines, as no Newline token comes between them there.
        while (peek().type == Token::Type::String) {
            const Token& t = next();
            (t.bytes ? anyBytes : anyText) = true;
            anyFormatted |= t.formatted;
            text += t.text;
        }
        // Checked after the whole run of literals, so a mixture is reported as broken syntax
        // before the bytes or formatted parts are refused.
        if (anyBytes && anyText) throw RegexSyntaxError("cannot mix bytes and nonbytes literals", line);
        if (anyFormatted) throw refused("formatted string literals (f-strings) are");
        if (anyBytes) throw refused("bytes literals are");
        ExprPtr e = make(Expr::Kind::Str, line);
        e->text = std::move(text);
        return e;
    }

    // Returns the inner expression itself, with no node for the parentheses; a class name in
    // parentheses can therefore still be called.
    ExprPtr parenthesized() {
        next();
        if (isOp(")")) throw refused("tuples are");
        if (isOp("*")) throw refused("starred expressions are");
        ExprPtr e = expression();
        if (isOp(",")) throw refused("tuples are");
        if (isWord("for") || isWord("async")) throw refused("generator expressions are");
        afterExpression(false);
        if (!isOp(")")) throw syntax();
        next();
        return e;
    }

    ExprPtr list() {
        ExprPtr e = make(Expr::Kind::List, next().line);
        while (!isOp("]")) {
            if (isOp("*")) throw refused("starred expressions are");
            e->items.push_back(expression());
            if (isWord("for") || isWord("async")) throw refused("comprehensions are");
            afterExpression(false);
            // The loop tests for the closing bracket right after a comma, so a trailing comma is
            // accepted, while a comma without an item before it fails in expression().
            if (isOp(",")) next();
            else if (!isOp("]")) throw syntax();
        }
        next();
        return e;
    }

    ExprPtr dict() {
        ExprPtr e = make(Expr::Kind::Dict, next().line);
        while (!isOp("}")) {
            if (isOp("**")) throw refused("dictionary unpacking is");
            if (isOp("*")) throw refused("starred expressions are");
            ExprPtr key = expression();
            if (isWord("for") || isWord("async")) throw refused("comprehensions are");
            // Without a colon after its first element the braces hold a set, as in {1, 2}; empty
            // braces never get here and make an empty Dict.
            if (!isOp(":")) {
                afterExpression(false);
                if (isOp(",") || isOp("}")) throw refused("sets are");
                throw syntax();
            }
            next();
            ExprPtr value = expression();
            if (isWord("for") || isWord("async")) throw refused("comprehensions are");
            afterExpression(false);
            // Key and value go in as neighbours, so items has an even length with the keys at even
            // positions. Repeated keys are kept as written.
            e->items.push_back(std::move(key));
            e->items.push_back(std::move(value));
            if (isOp(",")) next();
            else if (!isOp("}")) throw syntax();
        }
        next();
        return e;
    }

    ExprPtr call(ExprPtr callee) {
        next();  // (
        // The Name node is reused as the Call, so it keeps the class name in text and the line of
        // the name.
        callee->kind = Expr::Kind::Call;
        std::unordered_set<std::string> seen;
        while (!isOp(")")) {
            if (isOp("*") || isOp("**")) throw refused("starred arguments are");
            // Two tokens are needed to tell a keyword argument from a positional one that begins
            // with a name. "==" is a token of its own, so a comparison is not mistaken for a
            // keyword.
            if (peek().type == Token::Type::Name && isOp("=", 1)) {
                const Token& name = next();
                if (pythonKeywords().count(name.text)) throw RegexSyntaxError("invalid syntax", name.line);
                next();  // =
                if (!seen.insert(name.text).second)
                    throw RegexSyntaxError("keyword argument repeated: " + name.text, name.line);
                ExprPtr value = expression();
                afterExpression(false);
                callee->keywords.emplace_back(name.text, std::move(value));
            } else {
                // Taken before the argument is parsed, so an error about its place points to where
                // it starts even if it spans lines.
                int line = peek().line;
                ExprPtr arg = expression();
                if (isWord("for") || isWord("async")) throw refused("generator expressions are");
                afterExpression(false);
                if (!callee->keywords.empty())
                    throw RegexSyntaxError("positional argument follows keyword argument", line);
                callee->items.push_back(std::move(arg));
            }
            if (isOp(",")) next();
            else if (!isOp(")")) throw syntax();
        }
        next();
        return callee;
    }

    std::vector<Token> t_;
    std::size_t i_ = 0;
    // Held by reference, so the function must outlive the Parser; in parse() it is the caller's
    // argument and does.
    const std::function<bool(std::string_view)>& known_;
};

}  // namespace

// Both checks must come before tokenizing: the Tokenizer copies string bytes unchecked and takes
// every byte from 0x80 up as part of a name, so malformed UTF-8 would otherwise reach the tree.
ExprPtr parse(std::string_view text, const std::function<bool(std::string_view)>& knownName) {
    if (text.find('\0') != std::string_view::npos) throw RegexError("source code string cannot contain null bytes");
    if (!utf8::valid(text)) throw RegexError("the expression text is not UTF-8");
    return Parser(Tokenizer(text).run(), knownName).run();
}

}  // namespace regexexpr
