/*
 * Splits SQL text into tokens in one left-to-right pass. Tokenize looks at the current character
 * and the one after it, picks the token kind, and asks a helper (quotedEnd, dollarEnd, numberEnd
 * or a local loop) where that token ends. It then records a view of the text up to that point.
 * Names are read byte by byte, and any byte from 0x80 up counts as a letter, so the bytes of a
 * multi-byte UTF-8 character stay inside one name. IsKeyword and UpperName compare and fold names;
 * UpperName decodes UTF-8 so that letters beyond ASCII fold too. No state is kept between calls.
 */
#include "SqlScanner.h"

#include <QChar>

namespace db::sql {
namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isTagChar(char c) { return isAsciiLetter(c) || isDigit(c) || c == '_'; }

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The end of a quoted literal or name that opens at `from`; a doubled quote stays inside.
size_t quotedEnd(std::string_view s, size_t from)
{
    const char quote = s[from];
    size_t i = from + 1;
    while (i < s.size()) {
        if (s[i] == quote) {
            // A doubled quote is an escaped quote, so for 'it''s' both quotes are skipped and the
            // literal goes on to the last quote.
            if (i + 1 < s.size() && s[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // No closing quote: the literal runs to the end of the text.
    return s.size();
}

// The end of a dollar-quoted body that opens at `from` ("$$" or "$tag$"), or 0 when the "$"
// there opens none. A "$" right after a letter or digit belongs to what stands before it.
size_t dollarEnd(std::string_view s, size_t from)
{
    if (from > 0 && (isAsciiLetter(s[from - 1]) || isDigit(s[from - 1])))
        return 0;
    size_t t = from + 1;
    while (t < s.size() && isTagChar(s[t]))
        ++t;
    // A "$" whose tag characters are not followed by another "$" (such as "$1" or "$x ") opens no
    // body, and returns 0 so that Tokenize tries the other kinds, usually a parameter.
    if (t >= s.size() || s[t] != '$')
        return 0;
    // The tag includes both dollar signs: for "$fn$ body $fn$" it is "$fn$" and the end falls just
    // past its second appearance; "$$" gives the tag "$$".
    const std::string_view tag = s.substr(from, t - from + 1);
    const size_t close = s.find(tag, t + 1);
    return close == std::string_view::npos ? s.size() : close + tag.size();
}

size_t numberEnd(std::string_view s, size_t i)
{
    const size_t n = s.size();
    // Digits and dots are taken freely, so "1.2.3" is one token.
    while (i < n && (isDigit(s[i]) || s[i] == '.'))
        ++i;
    // An exponent is taken only when a digit follows the "e" (after an optional sign): "1e5" is
    // one number, while in "1e" the number stops before the "e", which then starts a name.
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < n && isDigit(s[j])) {
            i = j;
            while (i < n && isDigit(s[i]))
                ++i;
        }
    }
    return i;
}

// The length of the valid UTF-8 character at i, with its code point; 0 when the bytes there
// are no UTF-8 character.
size_t decodeUtf8(std::string_view s, size_t i, char32_t &cp)
{
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    size_t len = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    // Lead bytes 0xC0 and 0xC1 are refused because they only start overlong forms, as are
    // 0x80–0xBF, which cannot start a character.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
        if (b == 0xE0)
            low = 0xA0; // no overlong form
        else if (b == 0xED)
            high = 0x9F; // no surrogate
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
        // 0x90 as the lowest second byte after 0xF0 refuses overlong four-byte forms; 0x8F as the
        // highest after 0xF4 keeps code points at or below U+10FFFF.
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not a character.
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char c = at(i + k);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return 0;
        // Each continuation byte adds six bits; for "ç" (C3 A7), cp goes from 0x03 to (0x03 << 6)
        // | 0x27 = 0xE7.
        cp = (cp << 6) | (c & 0x3F);
    }
    return len;
}

// The inverse of decodeUtf8: for example, 0xC7 becomes C3 87.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

bool IsIdentStart(char c)
{
    return isAsciiLetter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsIdentChar(char c)
{
    // "$" and "#" may continue a name but never start one.
    return IsIdentStart(c) || isDigit(c) || c == '$' || c == '#';
}

std::vector<Token> Tokenize(std::string_view s)
{
    std::vector<Token> out;
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const char c = s[i];
        // '\0' past the end makes every two-character test fail on the last character.
        const char next = i + 1 < n ? s[i + 1] : '\0';
        const size_t start = i;
        TokenKind kind = TokenKind::Op;
        size_t end = 0;
        if (isSpace(c)) {
            kind = TokenKind::Space;
            end = i;
            while (end < n && isSpace(s[end]))
                ++end;
        } else if (c == '-' && next == '-') {
            kind = TokenKind::Comment;
            end = s.find('\n', i);
            if (end == std::string_view::npos)
                end = n;
        } else if (c == '/' && next == '*') {
            kind = TokenKind::Comment;
            end = s.find("*/", i + 2);
            end = end == std::string_view::npos ? n : end + 2;
        } else if (c == '\'' || c == '"') {
            kind = c == '\'' ? TokenKind::String : TokenKind::QuotedIdent;
            end = quotedEnd(s, i);
        } else if (c == '$' && (end = dollarEnd(s, i)) != 0) {
            kind = TokenKind::DollarQuoted;
        } else if (IsIdentStart(c)) {
            kind = TokenKind::Ident;
            end = i;
            while (end < n && IsIdentChar(s[end]))
                ++end;
        } else if (isDigit(c) || (c == '.' && isDigit(next))) {
            kind = TokenKind::Number;
            end = numberEnd(s, i);
        } else if (((c == ':' || c == '@' || c == '$') && i + 1 < n && IsIdentChar(next)) || c == '?') {
            kind = TokenKind::Param;
            end = i + 1;
            while (end < n && IsIdentChar(s[end]))
                ++end;
        } else {
            static constexpr std::string_view twoChar[] = {"||", "<=", ">=", "<>", "!=", "==", "<<", ">>"};
            // In every branch end lies past i, so each token has at least one character and the
            // loop always advances.
            end = i + 1;
            for (std::string_view op : twoChar)
                if (s.substr(i, 2) == op)
                    end = i + 2;
        }
        out.push_back(Token{kind, s.substr(start, end - start)});
        i = end;
    }
    return out;
}

bool IsKeyword(std::string_view name, std::string_view keyword)
{
    // Only the name is folded; a byte at or above 0x80 is left unchanged by asciiUpper, so it
    // never matches a letter of the keyword.
    if (name.size() != keyword.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (asciiUpper(name[i]) != keyword[i])
            return false;
    return true;
}

std::string UpperName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    size_t i = 0;
    while (i < name.size()) {
        char32_t cp = 0;
        // ASCII bytes fold without decoding; bytes that do not decode are copied through the same
        // branch.
        const size_t len = static_cast<unsigned char>(name[i]) < 0x80 ? 0 : decodeUtf8(name, i, cp);
        if (len == 0) {
            out += asciiUpper(name[i]);
            ++i;
            continue;
        }
        // QChar::toUpper maps one code point to one, so no letter grows into two.
        appendUtf8(out, QChar::toUpper(cp));
        i += len;
    }
    return out;
}

} // namespace db::sql
