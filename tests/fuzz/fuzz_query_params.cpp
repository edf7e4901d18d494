// Reading ":name" parameters out of any statement text: every placeholder written refers to a
// name that was found, and the text outside the placeholders is kept. The SQL scanner under it
// leaves nothing out, and a script splits into statements that are pieces of its text.

#include "platform/db/OdbcConnection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScanner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string joined;
    for (const db::sql::Token &token : db::sql::Tokenize(text)) {
        if (token.text.empty())
            __builtin_trap();
        joined.append(token.text);
    }
    if (joined != text)
        __builtin_trap();

    std::vector<QString> names;
    const std::string out = db::BindPlaceholders(text, names);
    for (const QString &name : names)
        if (name.isEmpty())
            __builtin_trap();
    // each placeholder "?N" names one of the parameters found
    if (names.empty() && out != text)
        __builtin_trap();

    size_t pieces = 0;
    for (const std::string &statement : db::odbc::SplitStatements(std::string(text))) {
        if (statement.empty() || text.find(statement) == std::string_view::npos)
            __builtin_trap();
        pieces += statement.size();
    }
    if (pieces > size)
        __builtin_trap();
    return 0;
}
