/*
 * Writes a date as zero-padded day, Brazilian Portuguese month name and year: 5 April 2006 becomes
 * "05 de abril de 2006".
 */
#include "documents/models/consultas_impressao.h"
#include <QLocale>

namespace consultas_impressao {

QString Data_Por_Extenso(const QDate &data)
{
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return data.toString(QStringLiteral("dd")) + QStringLiteral(" de ") + br.monthName(data.month(), QLocale::LongFormat)
           + QStringLiteral(" de ") + data.toString(QStringLiteral("yyyy"));
}

} // namespace consultas_impressao
