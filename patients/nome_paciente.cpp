/*
 * Trims and collapses blanks, then upper-cases: "  ana  maria" gives "ANA MARIA".
 */
#include "patients/nome_paciente.h"

namespace patients {

QString normalizedName(const QString &typed)
{
    return typed.simplified().toUpper();
}

} // namespace patients
