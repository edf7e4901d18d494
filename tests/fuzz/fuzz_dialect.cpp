// The Oracle dialect translation on any text, into SQLite's dialect and PostgreSQL's: it
// translates or fails with a database error, within bounded time and stack.

#include "platform/db/Database.h"
#include "platform/db/OracleDialect.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::vector<std::string> routines{"ORVIX.PKG_ORVIX.GET_EMPRESA", "ORVIX.SET_NLS_PARAMETERS"};
    static const db::OracleDialect sqlite(routines, db::OracleDialect::Target::SQLite);
    static const db::OracleDialect postgres(routines, db::OracleDialect::Target::PostgreSQL);
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    for (const db::OracleDialect *dialect : {&sqlite, &postgres}) {
        try {
            const std::string out = dialect->TranslateUncached(text);
            // the translation adds a bounded amount of text per token; a blow-up is a defect
            if (out.size() > 64 * size + 1024)
                __builtin_trap();
        } catch (const db::EDatabaseError &) {
        }
    }
    return 0;
}
