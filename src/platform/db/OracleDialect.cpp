#include "OracleDialect.h"

#include "Database.h"
#include "SqlScanner.h"

#include <algorithm>
#include <functional>
#include <map>

namespace db {
namespace {

enum class Kind { Space, Comment, String, QuotedIdent, DollarQuoted, Ident, Number, Param, Op, Group };

// A token, or a parenthesised group whose inner tokens are in kids.
struct Node {
    Kind kind;
    std::string text;
    std::vector<Node> kids;
};
using Seq = std::vector<Node>;

using sql::IsIdentChar;
using sql::UpperName;

// Keywords and number models are ASCII: their letters compare without regard to case.
std::string keyword(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

Kind kindOf(sql::TokenKind kind)
{
    switch (kind) {
    case sql::TokenKind::Space:
        return Kind::Space;
    case sql::TokenKind::Comment:
        return Kind::Comment;
    case sql::TokenKind::String:
        return Kind::String;
    case sql::TokenKind::QuotedIdent:
        return Kind::QuotedIdent;
    case sql::TokenKind::DollarQuoted:
        return Kind::DollarQuoted;
    case sql::TokenKind::Ident:
        return Kind::Ident;
    case sql::TokenKind::Number:
        return Kind::Number;
    case sql::TokenKind::Param:
        return Kind::Param;
    case sql::TokenKind::Op:
        break;
    }
    return Kind::Op;
}

std::vector<Node> tokenize(std::string_view s)
{
    std::vector<Node> out;
    for (const sql::Token &t : sql::Tokenize(s))
        out.push_back(Node{kindOf(t.kind), std::string(t.text), {}});
    return out;
}

// Nests the tokens by parentheses; an unbalanced ")" stays a plain token for SQLite to reject.
// The translation walks the nesting recursively, so its depth is bounded.
Seq nest(const std::vector<Node> &tokens, size_t &pos, int depth)
{
    Seq seq;
    const bool inner = depth > 0;
    while (pos < tokens.size()) {
        const Node &t = tokens[pos++];
        if (t.kind == Kind::Op && t.text == "(") {
            if (depth + 1 > OracleDialect::kMaxNesting)
                throw EDatabaseError(QStringLiteral("Comando com mais de %1 níveis de parênteses aninhados.")
                                         .arg(OracleDialect::kMaxNesting));
            Node g{Kind::Group, "(", nest(tokens, pos, depth + 1)};
            seq.push_back(std::move(g));
        } else if (t.kind == Kind::Op && t.text == ")" && inner) {
            return seq;
        } else {
            seq.push_back(t);
        }
    }
    return seq;
}

void emitSeq(const Seq &seq, std::string &out);

void emitNode(const Node &node, std::string &out)
{
    const std::string &text = node.text;
    if (!out.empty() && !text.empty()) {
        const char last = out.back();
        const char first = text.front();
        const bool lastWord = IsIdentChar(last) || last == '\'' || last == '"';
        const bool firstWord = IsIdentChar(first) || first == '\'' || first == '"' || first == ':'
                               || first == '?';
        // two operators side by side must not become a comment opener ("a//b" is "a/ /b")
        const bool opensComment = (last == '/' && first == '*') || (last == '-' && first == '-');
        if (((lastWord && firstWord) || opensComment) && node.kind != Kind::Space && node.kind != Kind::Comment)
            out += ' ';
    }
    out += text;
    if (node.kind == Kind::Group) {
        emitSeq(node.kids, out);
        out += ')';
    }
}

void emitSeq(const Seq &seq, std::string &out)
{
    for (const Node &n : seq)
        emitNode(n, out);
}

bool significant(const Node &n) { return n.kind != Kind::Space && n.kind != Kind::Comment; }

// Index of the next / previous significant node, or -1.
long nextSig(const Seq &seq, long i)
{
    for (long j = i + 1; j < static_cast<long>(seq.size()); ++j)
        if (significant(seq[j]))
            return j;
    return -1;
}
long prevSig(const Seq &seq, long i)
{
    for (long j = i - 1; j >= 0; --j)
        if (significant(seq[j]))
            return j;
    return -1;
}

bool isWord(const Node &n, std::string_view word)
{
    return n.kind == Kind::Ident && sql::IsKeyword(n.text, word);
}
bool isOp(const Node &n, std::string_view op) { return n.kind == Kind::Op && n.text == op; }
bool isWordAt(const Seq &seq, long i, std::string_view word)
{
    return i >= 0 && i < static_cast<long>(seq.size()) && isWord(seq[i], word);
}

// "(+)"
bool isOuterMarker(const Node &n)
{
    if (n.kind != Kind::Group)
        return false;
    long first = nextSig(n.kids, -1);
    return first >= 0 && isOp(n.kids[first], "+") && nextSig(n.kids, first) < 0;
}

// A function's name: where seq[i] is a name followed by a group, and not a member after a
// dot, the index of the group of its arguments; -1 otherwise.
long callArguments(const Seq &seq, long i)
{
    if (seq[i].kind != Kind::Ident)
        return -1;
    const long after = nextSig(seq, i);
    if (after < 0 || seq[after].kind != Kind::Group)
        return -1;
    const long before = prevSig(seq, i);
    if (before >= 0 && isOp(seq[before], "."))
        return -1;
    return after;
}

Node ident(std::string text) { return Node{Kind::Ident, std::move(text), {}}; }
Node op(std::string text) { return Node{Kind::Op, std::move(text), {}}; }
Node group(Seq kids) { return Node{Kind::Group, "(", std::move(kids)}; }

// Splits at top-level occurrences of the separator.
std::vector<Seq> splitAt(const Seq &seq, const std::function<bool(const Node &)> &isSep)
{
    std::vector<Seq> parts(1);
    for (const Node &n : seq) {
        if (isSep(n))
            parts.emplace_back();
        else
            parts.back().push_back(n);
    }
    return parts;
}


class Translator {
public:
    Translator(const std::set<std::string> &routines, OracleDialect::Target target)
        : m_routines(routines), m_pg(target == OracleDialect::Target::PostgreSQL)
    {
    }

    bool postgres() const { return m_pg; }

    // The function that stands for a dotted routine name in the target.
    std::string routine(const std::string &dotted) const
    {
        return m_pg ? OracleDialect::PostgresFunctionName(dotted) : OracleDialect::FunctionName(dotted);
    }

    void statement(Seq &seq)
    {
        transform(seq);
        // PostgreSQL folds unquoted names by itself (to lower case; the cursor gives the
        // column labels back in upper case)
        if (!m_pg)
            foldCase(seq);
        long first = nextSig(seq, -1);
        if (first >= 0 && isWord(seq[first], "DELETE")) {
            long second = nextSig(seq, first);
            if (second >= 0 && !isWord(seq[second], "FROM"))
                seq.insert(seq.begin() + second, ident("FROM"));
        }
    }

private:
    const std::set<std::string> &m_routines;
    bool m_pg;
    int m_aliases = 0;

    void transform(Seq &seq)
    {
        for (Node &n : seq)
            if (n.kind == Kind::Group)
                transform(n.kids);
        routineNames(seq);
        // before USER becomes UPPER(SESSION_USER), a name the server folds by itself
        if (m_pg)
            foldEveryLetter(seq);
        pseudoColumns(seq);
        functions(seq);
        if (m_pg) {
            dual(seq);
            subqueryAliases(seq);
            minus(seq);
        }
        outerJoins(seq);
        // PostgreSQL already sorts nulls as Oracle does
        if (!m_pg) {
            nullsOrdering(seq);
            groupByRepeats(seq);
        }
        realDivision(seq);
    }

    // UPPER and LOWER fold every letter, whatever the server's locale (under the C locale
    // PostgreSQL folds only ASCII ones): they fold under the server's language-neutral
    // collation, and the result goes back to the database's default collation, so that
    // comparing and sorting it stay as for any other text:
    //   UPPER(x) -> (UPPER((x) COLLATE "und-x-icu") COLLATE "default")
    static void foldEveryLetter(Seq &seq)
    {
        for (long i = 0; i < static_cast<long>(seq.size()); ++i) {
            if (!isWord(seq[i], "UPPER") && !isWord(seq[i], "LOWER"))
                continue;
            const long after = callArguments(seq, i);
            if (after < 0)
                continue;
            std::vector<Seq> args = splitAt(seq[after].kids, [](const Node &n) { return isOp(n, ","); });
            if (args.size() != 1 || nextSig(args[0], -1) < 0)
                continue; // let the server name the problem
            const Node blank{Kind::Space, " ", {}};
            Seq call{seq[i], group({group(std::move(args[0])), blank, ident("COLLATE"),
                                    Node{Kind::QuotedIdent, "\"und-x-icu\"", {}}})};
            call.insert(call.end(), {blank, ident("COLLATE"), Node{Kind::QuotedIdent, "\"default\"", {}}});
            seq.erase(seq.begin() + i, seq.begin() + after + 1);
            seq.insert(seq.begin() + i, group(std::move(call)));
        }
    }

    // PostgreSQL has no DUAL: a one-row subquery of that name takes its place.
    static void dual(Seq &seq)
    {
        for (long i = 0; i < static_cast<long>(seq.size()); ++i) {
            if (!isWord(seq[i], "DUAL"))
                continue;
            long before = prevSig(seq, i);
            if (before < 0 || !(isWord(seq[before], "FROM") || isOp(seq[before], ",") || isWord(seq[before], "JOIN")))
                continue;
            long after = nextSig(seq, i);
            if (after >= 0 && isOp(seq[after], "."))
                continue;
            Seq one{ident("SELECT"), Node{Kind::String, "'X'", {}}, ident("AS"), ident("DUMMY")};
            seq.insert(seq.begin() + i, group(std::move(one)));
            ++i;
        }
    }

    // PostgreSQL 15 wants a name for every subquery in FROM; Oracle does not.
    void subqueryAliases(Seq &seq)
    {
        static const std::set<std::string> notAlias{
            "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "EXCEPT", "MINUS", "CONNECT", "START",
            "LIMIT", "WINDOW", "FOR", "JOIN", "LEFT", "RIGHT", "INNER", "OUTER", "CROSS", "FULL", "NATURAL",
            "ON", "FETCH", "OFFSET", "USING"};
        for (long i = 0; i < static_cast<long>(seq.size()); ++i) {
            if (seq[i].kind != Kind::Group)
                continue;
            long first = nextSig(seq[i].kids, -1);
            if (first < 0 || !(isWord(seq[i].kids[first], "SELECT") || isWord(seq[i].kids[first], "WITH")))
                continue;
            long before = prevSig(seq, i);
            if (before < 0 || !(isWord(seq[before], "FROM") || isOp(seq[before], ",") || isWord(seq[before], "JOIN")))
                continue;
            long after = nextSig(seq, i);
            if (after >= 0 && (isWord(seq[after], "AS")
                               || (seq[after].kind == Kind::Ident && !notAlias.count(keyword(seq[after].text)))
                               || seq[after].kind == Kind::QuotedIdent))
                continue;
            seq.insert(seq.begin() + i + 1, ident("ORA__SUB" + std::to_string(++m_aliases)));
        }
    }

    static void minus(Seq &seq)
    {
        for (Node &n : seq)
            if (isWord(n, "MINUS"))
                n.text = "EXCEPT";
    }

    // The host divides numbers as decimals; SQLite divides two integers as integers. Making
    // the left operand real keeps the grouping: "*" and "/" share precedence, left to right.
    // A whole-number literal divisor is made real instead, one multiplication less per row of
    // the same quotient (x / 100.0 is x * 1.0 / 100 for every x), unless an operator that binds
    // tighter than "/" takes the literal as its operand ("/ 2 || 'x'" divides by a text).
    void realDivision(Seq &seq)
    {
        for (long i = 0; i < static_cast<long>(seq.size()); ++i) {
            if (!isOp(seq[i], "/"))
                continue;
            const long divisor = nextSig(seq, i);
            if (!m_pg && divisor >= 0 && wholeLiteral(seq[divisor])) {
                const long after = nextSig(seq, divisor);
                const bool bound = after >= 0
                                   && (isOp(seq[after], "||") || isOp(seq[after], "->") || isOp(seq[after], "->>")
                                       || isWord(seq[after], "COLLATE"));
                if (!bound) {
                    seq[divisor].text += ".0";
                    continue;
                }
            }
            Seq times{op("*"), Node{Kind::Number, "1.0", {}}};
            seq.insert(seq.begin() + i, times.begin(), times.end());
            i += 2;
        }
    }

    static bool wholeLiteral(const Node &n)
    {
        return n.kind == Kind::Number && !n.text.empty()
               && std::all_of(n.text.begin(), n.text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    // A column named twice in a GROUP BY makes the same groups as named once; the engine
    // would still read and compare it on every row. Only plain column names are dropped: an
    // expression repeated may give another value each time.
    static void groupByRepeats(Seq &seq)
    {
        static const std::set<std::string> stop{"HAVING", "ORDER", "LIMIT", "OFFSET", "WINDOW", "FETCH",
                                                "FOR", "UNION", "INTERSECT", "EXCEPT", "MINUS"};
        for (long i = 0; i < static_cast<long>(seq.size()); ++i) {
            if (!isWord(seq[i], "GROUP"))
                continue;
            const long by = nextSig(seq, i);
            if (by < 0 || !isWord(seq[by], "BY"))
                continue;
            long end = by + 1;
            while (end < static_cast<long>(seq.size())
                   && !(seq[end].kind == Kind::Ident && stop.count(keyword(seq[end].text))) && !isOp(seq[end], ";"))
                ++end;
            // the terms between by and end, each from just after its comma to its end
            std::set<std::string> seen;
            long start = by + 1;
            for (long k = by + 1; k <= end; ++k) {
                if (k < end && !isOp(seq[k], ","))
                    continue;
                const std::string name = columnName(seq, start, k);
                if (!name.empty() && !seen.insert(name).second) {
                    // the term goes with the comma before it (there is one: the first is never a repeat)
                    const long comma = start - 1;
                    seq.erase(seq.begin() + comma, seq.begin() + k);
                    end -= k - comma;
                    k = comma;
                }
                start = k + 1;
            }
            i = end;
        }
    }

    // "A.B.C" between from and to, names in upper case; empty when that is not a plain name.
    static std::string columnName(const Seq &seq, long from, long to)
    {
        std::string name;
        bool expectName = true;
        for (long k = from; k < to; ++k) {
            const Node &n = seq[k];
            if (!significant(n))
                continue;
            if (expectName && n.kind == Kind::Ident)
                name += UpperName(n.text);
            else if (!expectName && isOp(n, "."))
                name += '.';
            else
                return {};
            expectName = !expectName;
        }
        return expectName ? std::string() : name;
    }

    // Unquoted names are upper case, as Oracle folds them, so result columns carry the names
    // that the host database would give them.
    static void foldCase(Seq &seq)
    {
        for (Node &n : seq) {
            if (n.kind == Kind::Ident)
                n.text = UpperName(n.text);
            else if (n.kind == Kind::Group)
                foldCase(n.kids);
        }
    }

    // schema.package.routine and schema.routine become one SQLite function name; a routine
    // called without parentheses gets them.
    void routineNames(Seq &seq)
    {
        for (long i = 0; i < static_cast<long>(seq.size()); ++i) {
            if (seq[i].kind != Kind::Ident)
                continue;
            long before = prevSig(seq, i);
            if (before >= 0 && isOp(seq[before], "."))
                continue;
            // a table's column list, not a call
            const bool tableName = before >= 0
                                   && (isWord(seq[before], "INTO") || isWord(seq[before], "TABLE")
                                       || isWord(seq[before], "REFERENCES"));
            std::vector<long> parts{i};
            long j = i;
            for (;;) {
                long dot = nextSig(seq, j);
                if (dot < 0 || !isOp(seq[dot], "."))
                    break;
                long name = nextSig(seq, dot);
                if (name < 0 || seq[name].kind != Kind::Ident)
                    break;
                parts.push_back(name);
                j = name;
            }
            if (parts.size() < 2)
                continue;
            std::string dotted;
            for (long p : parts) {
                if (!dotted.empty())
                    dotted += '.';
                dotted += UpperName(seq[p].text);
            }
            long after = nextSig(seq, j);
            const bool called = after >= 0 && seq[after].kind == Kind::Group
                                && !isOuterMarker(seq[after]) && !tableName;
            if (!called && !m_routines.count(dotted))
                continue;
            if (m_pg && parts.size() == 2 && called)
                continue; // schema.function(...) is PostgreSQL's own form
            Seq replacement{ident(routine(dotted))};
            if (!called)
                replacement.push_back(group({}));
            seq.erase(seq.begin() + i, seq.begin() + j + 1);
            seq.insert(seq.begin() + i, replacement.begin(), replacement.end());
        }
    }

    void pseudoColumns(Seq &seq)
    {
        for (long i = 0; i < static_cast<long>(seq.size()); ++i) {
            if (!isWord(seq[i], "SYSDATE") && !isWord(seq[i], "USER"))
                continue;
            long before = prevSig(seq, i);
            long after = nextSig(seq, i);
            if (before >= 0 && (isOp(seq[before], ".") || isWord(seq[before], "AS")))
                continue;
            if (after >= 0 && (isOp(seq[after], ".") || seq[after].kind == Kind::Group))
                continue;
            if (m_pg) {
                // USER is the login, which SET ROLE does not change; Oracle gives it in upper case
                Seq replacement = isWord(seq[i], "USER")
                                      ? Seq{ident("UPPER"), group({ident("SESSION_USER")})}
                                      : Seq{ident(OracleDialect::kSysdateFunction), group({})};
                seq.erase(seq.begin() + i);
                seq.insert(seq.begin() + i, replacement.begin(), replacement.end());
                ++i;
                continue;
            }
            seq.insert(seq.begin() + i + 1, group({}));
        }
    }

    void functions(Seq &seq)
    {
        for (long i = 0; i < static_cast<long>(seq.size()); ++i) {
            const long after = callArguments(seq, i);
            if (after < 0)
                continue;
            if (isWord(seq[i], "NVL")) {
                seq[i].text = m_pg ? "COALESCE" : "IFNULL";
            } else if (m_pg && isWord(seq[i], "ROUND")) {
                numericRound(seq, i, after);
            } else if (m_pg && isWord(seq[i], "TRUNC")) {
                if (!datePrecision(seq, i, after))
                    numericTrunc(seq, i, after);
            } else if (isWord(seq[i], "DECODE")) {
                Node decoded = decode(seq[after].kids, m_pg);
                seq.erase(seq.begin() + i, seq.begin() + after + 1);
                seq.insert(seq.begin() + i, std::move(decoded));
            }
        }
    }

    // DECODE(e, s1, r1, ..., [default]): a null search value matches a null expression. The
    // number of the first search value that matches e is picked once, so e appears once
    // (copying it into every branch grew nested DECODEs exponentially) and only the chosen
    // result is evaluated:
    //   CASE ORA__DECODE_MATCH(e, s1, s2, ...) WHEN 1 THEN r1 WHEN 2 THEN r2 ELSE default END
    // PostgreSQL has that match built in (array_position compares as IS NOT DISTINCT FROM):
    //   CASE ARRAY_POSITION(ARRAY[s1, s2, ...], e) WHEN 1 THEN r1 ... END
    //
    // Where every search value is a null or a text literal that no number is written as, a
    // plain CASE decides the same without calling a routine for each row:
    //   CASE WHEN (e) IS NULL THEN r1 WHEN 'P' COLLATE BINARY = CAST((e) AS TEXT) THEN r2 ... END
    // A text without digits never reads as a number, so it matches only a text or blob with
    // its very bytes (a blob compares as its text; a number's text always holds a digit, or is
    // Inf); the literal's own collation decides. The expression is repeated once per search
    // value, so with more than one it must be a name, a parameter or a literal.
    static Node decode(Seq &args, bool pg)
    {
        std::vector<Seq> a = splitAt(args, [](const Node &n) { return isOp(n, ","); });
        if (a.size() < 3) // let the engine name the problem
            return group({ident("DECODE"), group(std::move(args))});
        if (!pg && plainDecode(a))
            return plainCase(a);
        Seq match;
        if (pg) {
            match.push_back(ident("ARRAY"));
            match.push_back(op("["));
        } else {
            match.insert(match.end(), std::make_move_iterator(a[0].begin()), std::make_move_iterator(a[0].end()));
        }
        for (size_t k = 1; k + 1 < a.size(); k += 2) {
            if (!pg || k > 1)
                match.push_back(op(","));
            match.insert(match.end(), std::make_move_iterator(a[k].begin()), std::make_move_iterator(a[k].end()));
        }
        if (pg) {
            match.push_back(op("]"));
            match.push_back(op(","));
            match.insert(match.end(), std::make_move_iterator(a[0].begin()), std::make_move_iterator(a[0].end()));
        }
        Seq out{ident("CASE"), ident(pg ? "ARRAY_POSITION" : OracleDialect::kDecodeMatchFunction)};
        out.push_back(group(std::move(match)));
        size_t k = 1;
        for (; k + 1 < a.size(); k += 2) {
            out.push_back(ident("WHEN"));
            out.push_back(Node{Kind::Number, std::to_string(k / 2 + 1), {}});
            out.push_back(ident("THEN"));
            out.push_back(group(std::move(a[k + 1])));
        }
        if (k < a.size()) {
            out.push_back(ident("ELSE"));
            out.push_back(group(std::move(a[k])));
        }
        out.push_back(ident("END"));
        return group(std::move(out));
    }

    // A search value that a plain comparison decides as the match routine does: a null, or a
    // text literal without digits that is not how an infinite number reads.
    enum class SearchLiteral { Null, Text, Other };
    static SearchLiteral searchLiteral(const Seq &value)
    {
        const long at = nextSig(value, -1);
        if (at < 0 || nextSig(value, at) >= 0)
            return SearchLiteral::Other;
        const Node &n = value[at];
        if (isWord(n, "NULL"))
            return SearchLiteral::Null;
        const std::string &t = n.text;
        if (n.kind != Kind::String || t.size() < 2 || t.front() != '\'' || t.back() != '\'')
            return SearchLiteral::Other;
        if (std::any_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return SearchLiteral::Other;
        if (t == "'Inf'" || t == "'-Inf'")
            return SearchLiteral::Other;
        return SearchLiteral::Text;
    }

    // A name (qualified or not), a parameter or a literal: the same value wherever it is read.
    static bool simpleOperand(const Seq &e)
    {
        long at = nextSig(e, -1);
        if (at < 0)
            return false;
        const Kind first = e[at].kind;
        if (first == Kind::Param || first == Kind::Number || first == Kind::String)
            return nextSig(e, at) < 0;
        for (bool name = true;; name = !name) {
            if (name ? (e[at].kind != Kind::Ident && e[at].kind != Kind::QuotedIdent) : !isOp(e[at], "."))
                return false;
            at = nextSig(e, at);
            if (at < 0)
                return name;
        }
    }

    static bool plainDecode(const std::vector<Seq> &a)
    {
        size_t searches = 0;
        for (size_t k = 1; k + 1 < a.size(); k += 2, ++searches)
            if (searchLiteral(a[k]) == SearchLiteral::Other)
                return false;
        return searches == 1 || simpleOperand(a[0]);
    }

    static Node plainCase(std::vector<Seq> &a)
    {
        Seq out{ident("CASE")};
        size_t k = 1;
        for (; k + 1 < a.size(); k += 2) {
            out.push_back(ident("WHEN"));
            if (searchLiteral(a[k]) == SearchLiteral::Null) {
                out.push_back(group(a[0]));
                out.push_back(ident("IS"));
                out.push_back(ident("NULL"));
            } else {
                out.push_back(a[k][nextSig(a[k], -1)]);
                out.push_back(ident("COLLATE"));
                out.push_back(ident("BINARY"));
                out.push_back(op("="));
                out.push_back(ident("CAST"));
                out.push_back(group({group(a[0]), ident("AS"), ident("TEXT")}));
            }
            out.push_back(ident("THEN"));
            out.push_back(group(std::move(a[k + 1])));
        }
        if (k < a.size()) {
            out.push_back(ident("ELSE"));
            out.push_back(group(std::move(a[k])));
        }
        out.push_back(ident("END"));
        return group(std::move(out));
    }

    // PostgreSQL rounds to a number of places only numerics, and so decimally, as Oracle does.
    static void numericRound(Seq &seq, long name, long argsAt)
    {
        std::vector<Seq> a = splitAt(seq[argsAt].kids, [](const Node &n) { return isOp(n, ","); });
        if (a.size() != 2)
            return;
        Seq out{ident("CAST"), group({group(std::move(a[0])), ident("AS"), ident("NUMERIC")}), op(",")};
        boundedPlaces(seq, name, argsAt, std::move(out), std::move(a[1]));
    }

    // TRUNC(n, places) of a number.
    static void numericTrunc(Seq &seq, long name, long argsAt)
    {
        std::vector<Seq> a = splitAt(seq[argsAt].kids, [](const Node &n) { return isOp(n, ","); });
        if (a.size() != 2)
            return;
        Seq out = std::move(a[0]);
        out.push_back(op(","));
        boundedPlaces(seq, name, argsAt, std::move(out), std::move(a[1]));
    }

    // The server takes the number of places as an integer and pads the result with as many
    // zeros: a count that is not a small literal is clamped to what a numeric holds, and the
    // padding trimmed:
    //   TRIM_SCALE(ROUND(x, CAST(LEAST(GREATEST(places, -1000), 1000) AS INTEGER)))
    static void boundedPlaces(Seq &seq, long name, long argsAt, Seq head, Seq places)
    {
        const long first = nextSig(places, -1);
        long number = first;
        if (number >= 0 && isOp(places[number], "-"))
            number = nextSig(places, number);
        const bool small = number >= 0 && places[number].kind == Kind::Number && nextSig(places, number) < 0
                           && places[number].text.size() <= 3 && places[number].text.find_first_not_of("0123456789") == std::string::npos;
        if (small) {
            head.insert(head.end(), std::make_move_iterator(places.begin()), std::make_move_iterator(places.end()));
            seq[argsAt].kids = std::move(head);
            return;
        }
        Seq greatest{ident("GREATEST"), group({group(std::move(places)), op(","), op("-"), Node{Kind::Number, "1000", {}}})};
        Seq least{ident("LEAST"), group({group(std::move(greatest)), op(","), Node{Kind::Number, "1000", {}}})};
        head.push_back(ident("CAST"));
        head.push_back(group({group(std::move(least)), ident("AS"), ident("INTEGER")}));
        Node function = seq[name];
        seq[name] = ident("TRIM_SCALE");
        seq[argsAt].kids = {std::move(function), group(std::move(head))};
    }

    // TRUNC(date, 'MM') and the like: DATE_TRUNC with the matching field. TRUNC of one
    // argument stays: the host database gives it a timestamp form beside the numeric ones.
    static bool datePrecision(Seq &seq, long name, long argsAt)
    {
        std::vector<Seq> a = splitAt(seq[argsAt].kids, [](const Node &n) { return isOp(n, ","); });
        if (a.size() != 2)
            return false;
        long fmt = nextSig(a[1], -1);
        if (fmt < 0 || a[1][fmt].kind != Kind::String || nextSig(a[1], fmt) >= 0)
            return false;
        const std::string model = keyword(a[1][fmt].text.substr(1, a[1][fmt].text.size() - 2));
        static const std::map<std::string, std::string> fields{
            {"DD", "day"},     {"DDD", "day"},    {"J", "day"},     {"MM", "month"}, {"MON", "month"},
            {"MONTH", "month"}, {"RM", "month"},  {"YYYY", "year"}, {"YEAR", "year"}, {"Y", "year"},
            {"YY", "year"},    {"YYY", "year"},   {"SYYYY", "year"}, {"Q", "quarter"}, {"HH", "hour"},
            {"HH24", "hour"},  {"HH12", "hour"},  {"MI", "minute"}};
        auto it = fields.find(model);
        if (it == fields.end())
            return true; // a date model this translation does not know: the server names it
        seq[name].text = "DATE_TRUNC";
        Seq out{Node{Kind::String, "'" + it->second + "'", {}}, op(",")};
        out.insert(out.end(), a[0].begin(), a[0].end());
        seq[argsAt].kids = std::move(out);
        return true;
    }

    static bool endsClause(const Node &n)
    {
        static const std::set<std::string> words{"GROUP", "ORDER", "HAVING", "UNION", "INTERSECT",
                                                 "EXCEPT", "MINUS", "CONNECT", "START", "LIMIT",
                                                 "WINDOW", "FOR"};
        return (n.kind == Kind::Ident && words.count(keyword(n.text))) || isOp(n, ";");
    }

    // Top-level conjuncts of a condition; the AND of BETWEEN and those inside CASE stay.
    static std::vector<Seq> conjuncts(const Seq &cond)
    {
        std::vector<Seq> parts(1);
        int between = 0;
        int caseDepth = 0;
        for (const Node &n : cond) {
            if (isWord(n, "CASE"))
                ++caseDepth;
            else if (isWord(n, "END") && caseDepth > 0)
                --caseDepth;
            else if (isWord(n, "BETWEEN"))
                ++between;
            if (isWord(n, "AND") && caseDepth == 0) {
                if (between > 0) {
                    --between;
                } else {
                    parts.emplace_back();
                    continue;
                }
            }
            parts.back().push_back(n);
        }
        return parts;
    }

    // Comma joins with "a.x(+) = b.y" conditions become LEFT JOINs of the marked table.
    void outerJoins(Seq &seq)
    {
        long from = -1, where = -1, end = static_cast<long>(seq.size());
        for (long i = 0; i < static_cast<long>(seq.size()); ++i) {
            if (from < 0 && isWord(seq[i], "FROM")) {
                from = i;
            } else if (from >= 0 && where < 0 && isWord(seq[i], "WHERE")) {
                where = i;
            } else if (where >= 0 && endsClause(seq[i])) {
                end = i;
                break;
            } else if (from >= 0 && where < 0 && endsClause(seq[i])) {
                return;
            }
        }
        if (from < 0 || where < 0)
            return;
        if (std::none_of(seq.begin() + where, seq.begin() + end, isOuterMarker))
            return;
        for (long i = from; i < where; ++i)
            if (isWord(seq[i], "JOIN"))
                return;

        std::vector<Seq> items = splitAt(Seq(seq.begin() + from + 1, seq.begin() + where),
                                         [](const Node &n) { return isOp(n, ","); });
        std::vector<std::string> aliases;
        for (const Seq &item : items) {
            std::string alias;
            for (const Node &n : item)
                if (n.kind == Kind::Ident)
                    alias = UpperName(n.text);
            aliases.push_back(alias);
        }

        std::map<size_t, std::vector<Seq>> joinConds; // item index -> its ON conditions
        std::vector<Seq> remaining;
        for (Seq &c : conjuncts(Seq(seq.begin() + where + 1, seq.begin() + end))) {
            long marker = -1;
            for (long k = 0; k < static_cast<long>(c.size()); ++k)
                if (isOuterMarker(c[k]))
                    marker = k;
            if (marker < 0) {
                remaining.push_back(std::move(c));
                continue;
            }
            long column = prevSig(c, marker);
            long dot = column >= 0 ? prevSig(c, column) : -1;
            long qualifier = dot >= 0 && isOp(c[dot], ".") ? prevSig(c, dot) : -1;
            if (qualifier < 0 || c[qualifier].kind != Kind::Ident)
                return;
            auto found = std::find(aliases.begin(), aliases.end(), UpperName(c[qualifier].text));
            if (found == aliases.end())
                return;
            c.erase(std::remove_if(c.begin(), c.end(), isOuterMarker), c.end());
            joinConds[static_cast<size_t>(found - aliases.begin())].push_back(std::move(c));
        }
        if (joinConds.size() >= items.size())
            return;

        Seq out(seq.begin(), seq.begin() + from + 1);
        bool firstItem = true;
        for (size_t k = 0; k < items.size(); ++k) {
            if (joinConds.count(k))
                continue;
            // on PostgreSQL a join binds tighter than a comma, so the ON conditions would not
            // see the items before the comma
            if (!firstItem && m_pg) {
                out.push_back(ident("CROSS"));
                out.push_back(ident("JOIN"));
            } else if (!firstItem)
                out.push_back(op(","));
            out.insert(out.end(), items[k].begin(), items[k].end());
            firstItem = false;
        }
        for (auto &[k, conds] : joinConds) {
            out.push_back(ident("LEFT"));
            out.push_back(ident("JOIN"));
            out.insert(out.end(), items[k].begin(), items[k].end());
            out.push_back(ident("ON"));
            for (size_t c = 0; c < conds.size(); ++c) {
                if (c)
                    out.push_back(ident("AND"));
                out.push_back(group(conds[c]));
            }
        }
        if (!remaining.empty()) {
            out.push_back(ident("WHERE"));
            for (size_t c = 0; c < remaining.size(); ++c) {
                if (c)
                    out.push_back(ident("AND"));
                out.push_back(group(remaining[c]));
            }
        }
        out.push_back(Node{Kind::Space, " ", {}});
        out.insert(out.end(), seq.begin() + end, seq.end());
        seq = std::move(out);
    }

    // Oracle sorts nulls as the largest values: last ascending, first descending. SQLite
    // does the opposite, so every sort key without its own NULLS clause gets one.
    void nullsOrdering(Seq &seq)
    {
        static const std::set<std::string> stop{"LIMIT", "OFFSET", "ROWS", "RANGE", "GROUPS",
                                                "FETCH", "FOR", "UNION", "INTERSECT", "EXCEPT",
                                                "MINUS"};
        for (long i = 0; i < static_cast<long>(seq.size()); ++i) {
            if (!isWord(seq[i], "ORDER"))
                continue;
            long by = nextSig(seq, i);
            if (by < 0 || !isWord(seq[by], "BY"))
                continue;
            long k = by + 1;
            auto closeItem = [&](long itemEnd) {
                long last = prevSig(seq, itemEnd);
                if (last <= by || isOp(seq[last], ","))
                    return 0;
                long beforeLast = prevSig(seq, last);
                if ((isWord(seq[last], "FIRST") || isWord(seq[last], "LAST"))
                    && isWordAt(seq, beforeLast, "NULLS"))
                    return 0;
                const bool desc = isWord(seq[last], "DESC");
                Seq nulls{ident("NULLS"), ident(desc ? "FIRST" : "LAST")};
                seq.insert(seq.begin() + last + 1, nulls.begin(), nulls.end());
                return 2;
            };
            for (; k < static_cast<long>(seq.size()); ++k) {
                const Node &n = seq[k];
                if ((n.kind == Kind::Ident && stop.count(keyword(n.text))) || isOp(n, ";"))
                    break;
                if (isOp(n, ","))
                    k += closeItem(k);
            }
            k += closeItem(k);
            i = k;
        }
    }
};

// "SET ROLE name [IDENTIFIED BY password]" and "SET ROLE NONE": a call of the role function.
bool setRole(const Seq &seq, std::string &out)
{
    std::vector<const Node *> sig;
    for (const Node &n : seq)
        if (significant(n) && !isOp(n, ";"))
            sig.push_back(&n);
    if (sig.size() < 3 || !isWord(*sig[0], "SET") || !isWord(*sig[1], "ROLE"))
        return false;
    auto literal = [](const Node &n, bool keepCase) {
        std::string v = n.text;
        if (n.kind == Kind::QuotedIdent || n.kind == Kind::String) {
            const char quote = v.front();
            v = v.substr(1, v.size() >= 2 ? v.size() - 2 : 0);
            std::string unescaped;
            for (size_t i = 0; i < v.size(); ++i) {
                unescaped += v[i];
                if (v[i] == quote && i + 1 < v.size() && v[i + 1] == quote)
                    ++i;
            }
            v = unescaped;
        } else if (!keepCase)
            v = UpperName(v);
        std::string quoted = "'";
        for (char c : v) {
            quoted += c;
            if (c == '\'')
                quoted += '\'';
        }
        return quoted + "'";
    };
    std::string role = isWord(*sig[2], "NONE") ? std::string("NULL") : literal(*sig[2], false);
    std::string password = "NULL";
    if (sig.size() == 6 && isWord(*sig[3], "IDENTIFIED") && isWord(*sig[4], "BY")) {
        // passwords are case-sensitive, quoted or not
        password = literal(*sig[5], true);
    } else if (sig.size() != 3) {
        return false;
    }
    out = std::string("SELECT ") + OracleDialect::kSetRoleFunction + "(" + role + ", " + password + ")";
    return true;
}

// "name", "pkg.name" or "schema.pkg.name(args)" as a statement of a block: the routine's
// function, always with an argument list.
Seq procedureCall(const Seq &part, const Translator &translator)
{
    std::string dotted;
    Seq args;
    bool expectName = true;
    for (const Node &n : part) {
        if (!significant(n))
            continue;
        if (expectName && n.kind == Kind::Ident && args.empty()) {
            dotted += UpperName(n.text);
            expectName = false;
        } else if (!expectName && isOp(n, ".") && args.empty()) {
            dotted += '.';
            expectName = true;
        } else if (!expectName && n.kind == Kind::Group && args.empty()) {
            args.push_back(n);
        } else {
            return part; // not a plain call: SQLite reports what is wrong
        }
    }
    if (dotted.empty() || expectName)
        return part;
    Seq call{ident(translator.routine(dotted))};
    call.push_back(args.empty() ? group({}) : args.front());
    return call;
}

} // namespace

OracleDialect::OracleDialect(const std::vector<std::string> &routines, Target target) : m_target(target)
{
    for (const std::string &r : routines)
        m_routines.insert(UpperName(r));
}

std::string OracleDialect::FunctionName(std::string_view dottedName)
{
    std::string name = UpperName(dottedName);
    std::string out;
    for (char c : name) {
        if (c == '.')
            out += "__";
        else
            out += c;
    }
    return out;
}

std::string OracleDialect::PostgresFunctionName(std::string_view dottedName)
{
    const std::string name = UpperName(dottedName);
    const size_t first = name.find('.');
    if (first == std::string::npos)
        return name;
    std::string out = name.substr(0, first + 1);
    for (char c : name.substr(first + 1)) {
        if (c == '.')
            out += "__";
        else
            out += c;
    }
    return out;
}

std::string OracleDialect::Translate(std::string_view sql) const
{
    const std::string key(sql);
    {
        std::lock_guard lock(m_mutex);
        auto it = m_cache.find(key);
        if (it != m_cache.end())
            return it->second;
    }
    std::string result = TranslateUncached(sql);
    // a role statement carries a password: keep no copy of it
    if (result.rfind(std::string("SELECT ") + kSetRoleFunction, 0) == 0)
        return result;
    std::lock_guard lock(m_mutex);
    if (m_cache.size() > 4096)
        m_cache.clear();
    m_cache.emplace(key, result);
    return result;
}

std::string OracleDialect::TranslateUncached(std::string_view sql) const
{
    std::vector<Node> tokens = tokenize(sql);
    size_t pos = 0;
    Seq seq = nest(tokens, pos, 0);

    std::string out;
    if (setRole(seq, out))
        return out;

    Translator translator(m_routines, m_target);
    long first = nextSig(seq, -1);
    long last = prevSig(seq, static_cast<long>(seq.size()));
    if (last >= 0 && isOp(seq[last], ";"))
        last = prevSig(seq, last);
    if (first >= 0 && last > first && isWord(seq[first], "BEGIN") && isWord(seq[last], "END")) {
        // An anonymous block: its statements run one after the other; a bare routine name
        // or call is a procedure call.
        Seq body(seq.begin() + first + 1, seq.begin() + last);
        std::vector<std::string> statements;
        for (Seq &part : splitAt(body, [](const Node &n) { return isOp(n, ";"); })) {
            long head = nextSig(part, -1);
            if (head < 0 || isWord(part[head], "NULL"))
                continue;
            static const std::set<std::string> dml{"SELECT", "INSERT", "UPDATE", "DELETE",
                                                   "WITH", "REPLACE"};
            const bool isDml = part[head].kind == Kind::Ident && dml.count(keyword(part[head].text));
            std::string text;
            if (isDml) {
                translator.statement(part);
                emitSeq(part, text);
            } else {
                Seq call = procedureCall(Seq(part.begin() + head, part.end()), translator);
                translator.statement(call);
                text = "SELECT ";
                emitSeq(call, text);
            }
            statements.push_back(text);
        }
        if (statements.empty())
            return "SELECT NULL WHERE 0";
        for (size_t k = 0; k < statements.size(); ++k) {
            if (k)
                out += ";\n";
            out += statements[k];
        }
        return out;
    }
    translator.statement(seq);
    emitSeq(seq, out);
    return out;
}

} // namespace db
