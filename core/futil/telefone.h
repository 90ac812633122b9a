#pragma once
// The rule on a phone typed into the "(99)999999999" mask.
#include <QString>

namespace futil {

// A number typed without its area code: something typed, but the area code's
// "(  )" left blank. A field left wholly blank is no phone and passes.
inline bool lacksAreaCode(const QString &Fone)
{
    const QString t = Fone.trimmed();
    return t != QLatin1String("(  )") && t.left(4) == QLatin1String("(  )");
}

} // namespace futil
