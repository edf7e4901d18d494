#pragma once
// Turns the Oracle constructs that the module's statements use into SQLite's dialect, so the
// module keeps its statement texts unchanged. Works on the tokens of the SQL scanner
// (SqlScanner.h): string literals, quoted identifiers, dollar-quoted bodies and comments pass
// through untouched.

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {

class OracleDialect {
public:
    // The dialect the statements are turned into.
    enum class Target { SQLite, PostgreSQL };

    // routines: dotted names ("ORVIX.PKG_ORVIX.GET_EMPRESA") that are called without
    // parentheses and so cannot be told apart from a column by their shape alone.
    explicit OracleDialect(const std::vector<std::string> &routines = {}, Target target = Target::SQLite);

    // Cached per statement text; safe to call from several threads.
    std::string Translate(std::string_view sql) const;
    // The same work without the cache.
    std::string TranslateUncached(std::string_view sql) const;

    // The SQLite function that stands for a (package-)qualified routine:
    // "orvix.pkg_orvix.get_empresa" -> "ORVIX__PKG_ORVIX__GET_EMPRESA".
    static std::string FunctionName(std::string_view dottedName);
    // The PostgreSQL function: the schema stays, package and routine join:
    // "orvix.pkg_orvix.get_empresa" -> "ORVIX.PKG_ORVIX__GET_EMPRESA".
    static std::string PostgresFunctionName(std::string_view dottedName);
    // The function that "SET ROLE name [IDENTIFIED BY password]" becomes a call of, with the
    // role name and the password (or null) as its arguments.
    static constexpr const char *kSetRoleFunction = "ORA__SET_ROLE";
    // The function DECODE becomes a CASE over: (e, s1, s2, ...) gives the number of the first
    // search value that matches e (a null matches a null), or null when none does.
    static constexpr const char *kDecodeMatchFunction = "ORA__DECODE_MATCH";
    // Parentheses nested deeper than this make the translation fail with an error.
    static constexpr int kMaxNesting = 256;
    // On PostgreSQL, SYSDATE becomes a call of this function (the server clock, which the
    // host database may pin for a session).
    static constexpr const char *kSysdateFunction = "ORA__SYSDATE";

private:
    std::set<std::string> m_routines; // upper case
    Target m_target;
    mutable std::mutex m_mutex;
    mutable std::unordered_map<std::string, std::string> m_cache;
};

} // namespace db
