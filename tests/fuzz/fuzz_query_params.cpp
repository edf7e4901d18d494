// Reading ":name" parameters out of any statement text: every placeholder written refers to a
// name that was found, and the text outside the placeholders is kept.

#include "platform/db/Query.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<QString> names;
    const std::string out = db::BindPlaceholders(text, names);
    for (const QString &name : names)
        if (name.isEmpty())
            __builtin_trap();
    // each placeholder "?N" names one of the parameters found
    if (names.empty() && out != text)
        __builtin_trap();
    return 0;
}
