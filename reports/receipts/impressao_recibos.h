#pragma once
// The receipt and the receipt listing on paper: both built from their data
// and opened in the report preview, from which the user prints or exports.
#include "reports/receipts/recibo_impresso.h"
#include <QDateTime>
#include <QList>
#include <QString>

namespace db { class Query; }

// One printed row of the listing.
struct Linha_Listagem_Recibos
{
    QString Data;    // dd/mm/yyyy
    QString Medico;
    QString Para;
    QString CPF;
    QString Valor;   // #,##0.00
};

struct Listagem_Recibos
{
    QList<Linha_Listagem_Recibos> Linhas;
    QString Total;   // the sum of the values, #,##0.00
};

namespace recibos {

// Previews one receipt from these values; RECIBOS is neither read nor
// written. The doctor's CRM and CPF come from his user row; the sentence's
// size from "font.ini" in the shared data folder.
void Imprime_Recibo(const QString &Para, const QString &Referencia, const QString &Assinatura, double Valor,
                    const QDateTime &Data, int Cod_Medico, const QString &Cidade, const QString &CPF);

// The rows of the receipts list as it was last loaded, filter included,
// without moving its current row.
Listagem_Recibos Monta_Listagem(db::Query &Lista);
// Previews the listing of those rows.
void Imprime_Listagem(db::Query &Lista);

// The sentence's size in half-points as last read from "font.ini" (24 until
// a usable file was read).
int Tamanho_Fonte_Atual();

} // namespace recibos
