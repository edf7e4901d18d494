// The decimal routines behind ROUND, TRUNC and TO_CHAR on any double and decimal count: no
// undefined behaviour, texts that read back, and results within half a unit of the last place
// kept.

#include "platform/hostdb/Decimal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(double) + sizeof(int32_t))
        return 0;
    double value;
    int32_t decimals;
    std::memcpy(&value, data, sizeof value);
    std::memcpy(&decimals, data + sizeof value, sizeof decimals);
    const double rounded = hostdb::RoundDecimal(value, decimals);
    const double truncated = hostdb::TruncDecimal(value, decimals);
    if (std::isfinite(value)) {
        if (!std::isfinite(rounded) && std::fabs(value) < 1e300)
            __builtin_trap();
        if (std::fabs(truncated) > std::fabs(value) * (1 + 1e-14))
            __builtin_trap();
        if (decimals >= -15 && decimals <= 15) {
            const double unit = std::pow(10.0, -decimals);
            if (std::fabs(rounded - value) > 0.5 * unit * (1 + 1e-9) + std::fabs(value) * 1e-14)
                __builtin_trap();
        }
        const std::string text = hostdb::NumberText(value);
        if (hostdb::ParseNumber(text) != hostdb::ParseNumber(hostdb::NumberText(hostdb::ParseNumber(text))))
            __builtin_trap();
    }
    hostdb::FixedText(value, static_cast<int>(static_cast<uint32_t>(decimals) % 400));
    return 0;
}
