// What every benchmark program ends with: each ratio of the program's path
// to its floor printed beside its limit, a ratio past its limit (or one that
// could not be measured) remembered, and the program's exit code from them,
// so tools/bench.sh fails when any path is slower than its limit allows.
#pragma once

#include <string>
#include <vector>

namespace bench {

class Limits
{
public:
    // Prints "name: program / floor = ratio (limit L)" and remembers a ratio
    // past its limit; false then. A floor or program time that is not
    // positive is a failure too (nothing was measured).
    bool check(const std::string &name, double program, double floor, double limit);
    // The same for a measure that is not a ratio (a peak of memory, a
    // growth), printed with its unit.
    bool checkValue(const std::string &name, double value, double limit, const char *unit = "");
    // Something the program found wrong that is no ratio (a benchmark that
    // failed, a model printed that must be refused).
    void fail(const std::string &why);
    // 0 when every check held; otherwise names each failure on stderr and
    // returns 1.
    int exitCode() const;

private:
    std::vector<std::string> failures;
};

// The program's one set of limits.
Limits &limits();

} // namespace bench
