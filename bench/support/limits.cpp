/*
 * Keeps one process-wide record of every limit that was broken or could not be measured, printing
 * each check as it is made. exitCode turns that record into the program's result at the end.
 */
#include "bench/support/limits.h"

#include <cstdio>

namespace bench {

bool Limits::check(const std::string &name, double program, double floor, double limit)
{
    // Tested before dividing, so a zero floor is a failure and never a division by zero or an
    // infinite ratio.
    if (program <= 0 || floor <= 0) {
        fail(name + ": not measured");
        return false;
    }
    const double ratio = program / floor;
    // A ratio equal to the limit passes: 1.5 against a limit of 1.5 holds.
    const bool within = ratio <= limit;
    std::printf("%s: %.3g / %.3g = %.2f (limit %.2f)%s\n", name.c_str(), program, floor, ratio, limit,
                within ? "" : "  OVER THE LIMIT");
    if (!within)
        failures.push_back(name + ": " + std::to_string(ratio) + " over its limit of " + std::to_string(limit));
    // Flushed on each check so every printed line is out even if the process ends abruptly
    // afterwards.
    std::fflush(stdout);
    return within;
}

bool Limits::checkValue(const std::string &name, double value, double limit, const char *unit)
{
    const bool within = value <= limit;
    std::printf("%s: %.2f%s (limit %.2f%s)%s\n", name.c_str(), value, unit, limit, unit, within ? "" : "  OVER THE LIMIT");
    if (!within)
        failures.push_back(name + ": " + std::to_string(value) + unit + " over its limit of " + std::to_string(limit) + unit);
    std::fflush(stdout);
    return within;
}

void Limits::fail(const std::string &why)
{
    std::printf("FAILED: %s\n", why.c_str());
    std::fflush(stdout);
    failures.push_back(why);
}

int Limits::exitCode() const
{
    for (const std::string &f : failures)
        std::fprintf(stderr, "benchmark failed: %s\n", f.c_str());
    return failures.empty() ? 0 : 1;
}

Limits &limits()
{
    // Made on first use; every caller shares this one set of failures.
    static Limits l;
    return l;
}

} // namespace bench
