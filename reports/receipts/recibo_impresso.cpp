/*
 * Builds the text of a printed receipt with no database access: amounts in figures and in words,
 * the font size from a file, the doctor's line, and the sentence as bold and plain runs.
 * Monta_Recibo rounds the amount once and feeds that same value to both the figures and the words,
 * so the two always agree. The range check shared with the writer and the printer is
 * Valor_Cabe_Por_Extenso, which uses the writer's rounding and maximum.
 */
#include "reports/receipts/recibo_impresso.h"
#include "core/futil/futil.h"
#include "reports/receipts/dmrecibos.h"
#include "platform/ui/calcedit.h"
#include <QFile>
#include <QTextStream>

QString Recibo_Impresso::Texto_Paragrafo() const
{
    QString t;
    for (const Trecho_Recibo &r : Paragrafo)
        t += r.Texto;
    return t;
}

namespace recibos {

QString Formata_Valor(double Valor) { return ui::CalcEdit::formatFloat(QStringLiteral("R$#,##0.00"), Valor); }

QString Formata_Numero(double Valor) { return ui::CalcEdit::formatFloat(QStringLiteral("#,##0.00"), Valor); }

QString Valor_Por_Extenso(double Valor)
{
    // Rounded before conversion, so the words say the same cents that Formata_Valor shows.
    return TFUtil::Get_Valor_Por_Extenso(TDmRecibos::Arredonda_Centavos(Valor), true).trimmed();
}

bool Valor_Cabe_Por_Extenso(double Valor)
{
    const double v = TDmRecibos::Arredonda_Centavos(Valor);
    return v >= 0 && v <= TDmRecibos::Valor_Maximo;
}

int Le_Tamanho_Fonte(const QString &Arquivo, int Atual)
{
    QFile f(Arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return Atual;
    QTextStream in(&f);
    // Only the first line counts, trimmed: "  30  " gives 30.
    const QString linha = in.readLine().trimmed();
    bool ok = false;
    const int tamanho = linha.toInt(&ok, 10);
    // Only plain digits: "+24", "24.5" or "2e1" are not a size.
    for (QChar c : linha)
        ok = ok && c.isDigit();
    // "80" is plain digits but above Fonte_Maxima, so Atual is returned; an empty line fails toInt
    // and is refused the same way.
    if (!ok || tamanho < Fonte_Minima || tamanho > Fonte_Maxima)
        return Atual;
    return tamanho;
}

QString Linha_Medico(const QString &CRM, const QString &CPF)
{
    int digitos = 0;
    // Only digits are counted, so a CNPJ stored with dots, slash and dash still reaches 14, while
    // a CPF's 11 digits take the CRM form.
    for (QChar c : CPF)
        digitos += c.isDigit() ? 1 : 0;
    if (digitos == 14)
        return QStringLiteral("CNPJ: ") + CPF;
    return CRM + QStringLiteral(" / CPF: ") + CPF;
}

Recibo_Impresso Monta_Recibo(const QString &Para, const QString &Referencia, const QString &Assinatura, double Valor,
                             const QDate &Data, const QString &Cidade, const QString &CPF, const QString &CRM_Medico,
                             const QString &CPF_Medico, int Tamanho_Fonte)
{
    // Rounded once here; r.Valor and the words in the fourth run both come from this value.
    const double valor = TDmRecibos::Arredonda_Centavos(Valor);
    Recibo_Impresso r;
    r.Valor = Formata_Valor(valor);
    r.Tamanho_Fonte = Tamanho_Fonte;
    r.Assinatura = Assinatura;
    r.Linha_Medico = Linha_Medico(CRM_Medico, CPF_Medico);
    // The runs as the practice's rich-text sentence reads, blanks included:
    // two before the payer, two around "referente a", one closing each
    // bold run.
    r.Paragrafo = {
        {QStringLiteral("Recebi (emos) de  "), false},
        {Para + QStringLiteral(" CPF:") + CPF + QStringLiteral(" "), true},
        {QStringLiteral("a quantia de "), false},
        {r.Valor + QStringLiteral(" (") + Valor_Por_Extenso(valor) + QStringLiteral(") "), true},
        {QStringLiteral(" referente a  "), false},
        {Referencia + QStringLiteral(" "), true},
        {QStringLiteral(" e para clareza firmo (amos) o presente."), false},
    };
    r.Local_Data = Cidade + QStringLiteral(", ") + TFUtil::Data_Por_Extenso(Data);
    return r;
}

} // namespace recibos
