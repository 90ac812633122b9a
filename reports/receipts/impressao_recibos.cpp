/*
 * Drives the two previews. Imprime_Recibo checks that the amount can be said in words, refreshes
 * the font size, reads the doctor's CRM and CPF, then previews the receipt that Monta_Recibo
 * builds. Monta_Listagem turns the loaded list query into text rows and a total for
 * Visualiza_Listagem. The font size lives in one file-level variable shared by every call.
 */
#include "reports/receipts/impressao_recibos.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "core/session/sessao.h"
#include "reports/receipts/dmrecibos.h"
#include "reports/receipts/relatorios_recibos.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

namespace recibos {

namespace {
// The last usable size read from "font.ini": a file that turns unreadable
// later leaves it as it was.
int g_tamanhoFonte = Fonte_Padrao;
} // namespace

int Tamanho_Fonte_Atual() { return g_tamanhoFonte; }

void Imprime_Recibo(const QString &Para, const QString &Referencia, const QString &Assinatura, double Valor,
                    const QDateTime &Data, int Cod_Medico, const QString &Cidade, const QString &CPF)
{
    // A row an older version let through (a negative or too large amount)
    // cannot be written out in words: it is refused, not printed with the
    // words left empty.
    if (!Valor_Cabe_Por_Extenso(Valor)) {
        ui::Messages::information(Valor < 0 ? QStringLiteral("Um recibo de valor negativo não pode ser impresso.")
                                            : TDmRecibos::Texto_Valor_Maximo());
        return;
    }
    // Read again on every print, so an edited font.ini takes effect on the next receipt; an empty
    // path keeps the current size.
    const QString fonte = session().Arquivo_Dados(QStringLiteral("font.ini"));
    if (!fonte.isEmpty())
        g_tamanhoFonte = Le_Tamanho_Fonte(fonte, g_tamanhoFonte);

    QString crm;
    QString cpfMedico;
    db::Query *medico = FUtil->SQL_Open_Registro(QStringLiteral("usuarios"), Cod_Medico, &DmDB->Trans);
    // A doctor with no user row still gets a receipt: CRM and CPF stay empty, and the line under
    // the signature reads " / CPF: ".
    if (!medico->isEmpty()) {
        crm = medico->field(QStringLiteral("CRM")).asString();
        cpfMedico = medico->field(QStringLiteral("CPF")).asString();
    }
    medico->close();

    // Only the date is printed; the time part of Data is dropped.
    Visualiza_Recibo(Monta_Recibo(Para, Referencia, Assinatura, Valor, Data.date(), Cidade, CPF, crm, cpfMedico,
                                  g_tamanhoFonte));
}

Listagem_Recibos Monta_Listagem(db::Query &Lista)
{
    Listagem_Recibos l;
    double total = 0;
    // An inactive or empty query gives no rows and a total formatted from zero.
    if (Lista.active() && !Lista.isEmpty()) {
        // Fetches every row so that fetchedCount covers the whole result, not just the rows loaded
        // so far.
        Lista.fetchAll();
        const int data = Lista.fieldIndex(QStringLiteral("DATA"));
        const int medico = Lista.fieldIndex(QStringLiteral("MEDICO"));
        const int para = Lista.fieldIndex(QStringLiteral("PARA"));
        const int cpf = Lista.fieldIndex(QStringLiteral("CPF"));
        const int valor = Lista.fieldIndex(QStringLiteral("VALOR"));
        for (int r = 0; r < Lista.fetchedCount(); ++r) {
            Linha_Listagem_Recibos linha;
            const QDateTime d = Lista.valueAt(r, data).toDateTime();
            linha.Data = d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
            linha.Medico = Lista.valueAt(r, medico).toString();
            linha.Para = Lista.valueAt(r, para).toString();
            linha.CPF = Lista.valueAt(r, cpf).toString();
            const double v = Lista.valueAt(r, valor).toDouble();
            linha.Valor = Formata_Numero(v);
            total += v;
            l.Linhas.append(linha);
        }
    }
    // The stored values are summed and rounded once at the end, so floating error from the running
    // sum does not reach the printed total.
    l.Total = Formata_Numero(TDmRecibos::Arredonda_Centavos(total));
    return l;
}

void Imprime_Listagem(db::Query &Lista) { Visualiza_Listagem(Monta_Listagem(Lista)); }

} // namespace recibos
