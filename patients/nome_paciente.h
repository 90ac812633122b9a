#pragma once
// A patient's name as the practice keeps it: one name, one key.
#include <QString>

namespace patients {

// The name as it is stored and compared: blanks trimmed and collapsed, in
// upper case (accents kept as typed: JOSÉ and JOSE stay two names).
QString normalizedName(const QString &typed);

} // namespace patients
