/*
 * Reads a typed time as a QTime under one of three forms: the two loose forms use Qt format
 * strings, and the mask form checks each position by hand.
 */
#include "core/futil/hora_texto.h"

namespace futil {

QTime parseTime(const QString &Texto, TimeForm Forma)
{
    switch (Forma) {
    case TimeForm::Free: {
        const QString t = Texto.trimmed();
        const QTime h = QTime::fromString(t, QStringLiteral("H:m:s"));
        return h.isValid() ? h : QTime::fromString(t, QStringLiteral("H:m"));
    }
    case TimeForm::TwoDigitMinutes:
        return QTime::fromString(Texto.trimmed(), QStringLiteral("H:mm"));
    case TimeForm::Mask:
        if (Texto.size() != 5 || Texto.at(2) != QLatin1Char(':'))
            return QTime();
        for (int i : {0, 1, 3, 4})
            if (!Texto.at(i).isDigit() || Texto.at(i).unicode() > 127)
                return QTime();
        // QTime rejects an hour over 23 or a minute over 59, so "25:00" gives an invalid time.
        return QTime(Texto.left(2).toInt(), Texto.mid(3, 2).toInt());
    }
    return QTime();
}

} // namespace futil
