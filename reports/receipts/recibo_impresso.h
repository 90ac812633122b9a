#pragma once
// What a printed receipt says, worked out before anything is laid out: the
// amount in figures and in words, the sentence with its bold parts, the city
// and date written out, and the doctor's line under the signature. Every value
// is kept as the text it is; the page is built from these runs directly, so
// nothing typed is ever read as markup.
#include <QDate>
#include <QList>
#include <QString>

// One run of the receipt's sentence.
struct Trecho_Recibo
{
    QString Texto;
    bool Negrito = false;
    bool operator==(const Trecho_Recibo &o) const { return Texto == o.Texto && Negrito == o.Negrito; }
};

struct Recibo_Impresso
{
    QString Valor;                     // "R$1.234,50": the header box
    QList<Trecho_Recibo> Paragrafo;    // who paid how much for what
    QString Local_Data;                // "CURITIBA, 05 de março de 2019", bold, three empty lines below the sentence
    QString Assinatura;                // under the signature line
    QString Linha_Medico;              // CRM and CPF, or the CNPJ
    int Tamanho_Fonte = 24;            // of the sentence, in half-points

    // The whole sentence as plain text (tests and searches).
    QString Texto_Paragrafo() const;
};

namespace recibos {

// The size of the sentence when "font.ini" says nothing usable.
constexpr int Fonte_Padrao = 24;
// Sizes "font.ini" may give, in half-points (4 to 36 points).
constexpr int Fonte_Minima = 8;
constexpr int Fonte_Maxima = 72;

// "R$#,##0.00" with the practice's separators, whatever the machine's locale.
QString Formata_Valor(double Valor);
// "#,##0.00".
QString Formata_Numero(double Valor);
// The amount in words with the currency's words. Throws ERangeError for an
// amount that cannot be said (below zero, or above TDmRecibos::Valor_Maximo).
QString Valor_Por_Extenso(double Valor);
// Whether the amount can be written out in words.
bool Valor_Cabe_Por_Extenso(double Valor);

// The first line of `Arquivo` as the sentence's size in half-points, when it
// is a whole number between Fonte_Minima and Fonte_Maxima; otherwise (no file,
// unreadable, anything else on the line) `Atual` stays.
int Le_Tamanho_Fonte(const QString &Arquivo, int Atual);

// The line under the signature from the doctor's CRM and CPF column: a
// number of 14 digits is a CNPJ ("CNPJ: " and the number as stored), any
// other the CRM, " / CPF: " and the number.
QString Linha_Medico(const QString &CRM, const QString &CPF);

// Builds the receipt. The doctor's CRM and CPF are read by the caller.
Recibo_Impresso Monta_Recibo(const QString &Para, const QString &Referencia, const QString &Assinatura, double Valor,
                             const QDate &Data, const QString &Cidade, const QString &CPF, const QString &CRM_Medico,
                             const QString &CPF_Medico, int Tamanho_Fonte);

} // namespace recibos
