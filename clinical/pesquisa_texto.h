#pragma once
// A typed search text as the value of "like :param escape '\'": found
// anywhere in the column, with "%", "_" and "\" standing for themselves.
#include <QString>

namespace pesquisa {

inline QString Contem(const QString &Texto)
{
    QString s = Texto;
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('%'), QLatin1String("\\%"));
    s.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + s + QLatin1Char('%');
}

// The escape clause that goes with it.
inline constexpr const char *Escape = " escape '\\'";

} // namespace pesquisa
