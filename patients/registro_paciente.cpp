#include "patients/registro_paciente.h"
#include "patients/nome_paciente.h"
#include "platform/db/registeronce.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"

namespace patients {

namespace {

// The value of a registration number of 1 to 8 digits, NULL for any other:
// exactly the expression of the practice's index IX_PACIENTES_NUM_REGISTRO_VALOR,
// so the engine reads the highest from the index's first entry.
const char *const kValorNumero =
    "iif(char_length(num_registro) between 1 and 8 and num_registro similar to '[0-9]+',"
    " cast(num_registro as integer), null)";

// What is held: the register's column.
QString kindOf(const QString &column) { return QStringLiteral("PACIENTES.") + column.toUpper(); }

} // namespace

QString registeringElsewhereText()
{
    return QStringLiteral("Este paciente está sendo cadastrado em outro computador; nada foi gravado. Tente novamente.");
}

void holdName(db::Transaction &tr, const QString &name)
{
    db::holdOnce(tr, kindOf(QStringLiteral("NOME")), normalizedName(name), registeringElsewhereText());
}

void holdValue(db::Transaction &tr, const QString &column, const QString &value)
{
    db::holdOnce(tr, kindOf(column), value, registeringElsewhereText());
}

QString nextRegistrationNumberSql()
{
    return QStringLiteral("select max(%1) + 1 as num from pacientes").arg(QString::fromLatin1(kValorNumero));
}

QString nextRegistrationNumber(db::Transaction &tr)
{
    const QVariant n = db::firstValue(tr, nextRegistrationNumberSql(), {});
    return n.isNull() ? QStringLiteral("0") : QString::number(n.toLongLong());
}

QString takeRegistrationNumber(db::Transaction &tr)
{
    qint64 numero = nextRegistrationNumber(tr).toLongLong();
    for (int vez = 0; vez < db::kHoldAttempts; ++vez, ++numero) {
        // One another workstation is registering right now is its: the next
        // is tried at once, nobody waits for another's registration. Held,
        // it is looked up: one written and committed meanwhile is taken too.
        const QString texto = QString::number(numero);
        if (!db::holdOnceIfFree(tr, kindOf(QStringLiteral("NUM_REGISTRO")), texto))
            continue;
        if (db::firstValue(tr, QStringLiteral("select first 1 cod from pacientes where num_registro = :n"),
                           {{QStringLiteral("n"), texto}})
                .isNull())
            return texto;
        // The highest may have moved further meanwhile.
        numero = qMax(numero, nextRegistrationNumber(tr).toLongLong() - 1);
    }
    throw db::HeldElsewhere(registeringElsewhereText());
}

} // namespace patients
