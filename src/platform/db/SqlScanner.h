#pragma once
// The one reader of SQL's lexical structure: blanks, comments, string literals, quoted names,
// dollar-quoted bodies, names, numbers, parameters and operators. Whatever must tell a keyword
// or a parameter from text (the dialect translation, the parameters of a statement, the split
// of a script into statements, the search dialogs' ordering) reads the statement through it,
// so that all of them agree on where a literal or a comment ends.

#include <string>
#include <string_view>
#include <vector>

namespace db::sql {

enum class TokenKind {
    Space,
    Comment,      // -- to the line end (the line break not included), /* ... */
    String,       // '...', a doubled quote inside
    QuotedIdent,  // "...", a doubled quote inside
    DollarQuoted, // $$ ... $$ or $tag$ ... $tag$
    Ident,        // a name or a keyword
    Number,
    Param,        // :name, ?, @name, $name
    Op,           // any other character, or one of the two-character operators
};

struct Token {
    TokenKind kind;
    std::string_view text; // a view into the scanned text
};

// The whole text as tokens, nothing left out and none empty: their texts joined are the text.
// A literal, name, comment or body left open runs to the end of the text.
std::vector<Token> Tokenize(std::string_view text);

// Letters beyond ASCII (any byte of a multi-byte UTF-8 character) belong to names, as they do
// for the host database: ":dataInício" is one parameter, "ação" one name.
bool IsIdentStart(char c);
bool IsIdentChar(char c);

// Whether a name is the keyword (given in upper case): ASCII letters compare without regard to
// case, and a letter beyond ASCII is never part of a keyword.
bool IsKeyword(std::string_view name, std::string_view keyword);

// The name in upper case, as the host folds unquoted names: every letter, beyond ASCII too
// ("ação" -> "AÇÃO"), one character for one. Bytes that are no UTF-8 stay as they are.
std::string UpperName(std::string_view name);

} // namespace db::sql
