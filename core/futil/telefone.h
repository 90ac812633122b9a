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

// A stored field that holds nothing: no text, blanks, or a phone's mask left
// blank ("(  )" and its blanks, as the masked edit stores an empty phone).
inline bool blankField(const QString &Texto)
{
    const QString t = Texto.trimmed();
    return t.isEmpty() || t == QLatin1String("(  )");
}

} // namespace futil
