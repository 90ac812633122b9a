#pragma once
// What the day view prints and exports: the three printouts of its list,
// the consent term of the selected patient and the spreadsheet of the list.
// Each printout is built from a snapshot of the list taken when the user
// asks for it, so the preview shows (and prints) exactly those rows.
#include "platform/report/pagelist.h"
#include "platform/report/rtf.h"
#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db { class Query; }
class TFrAgenda;

namespace agenda_impressao {

// A column of "Agenda Campos da Tela": its field, title and print width
// (characters) and format.
struct Coluna
{
    QString Campo;
    QString Rotulo;
    int Largura = 0;
    QString Formato;
};

// Line lengths of the fixed-width printout in portrait and landscape.
constexpr int Quebra_Retrato = 107;
constexpr int Quebra_Paisagem = 154;

// The fixed-width lines. Every column takes its width + 3 characters in the
// titles and in the values alike (a longer title is cut to width + 1), and
// both wrap by one rule: a column that would end past `Quebra` starts a new
// line. So titles and values always stay in step.
QStringList Linhas_Titulos(const QList<Coluna> &Colunas, int Quebra);
QStringList Linhas_Valores(const QList<Coluna> &Colunas, const QList<QVariant> &Valores, int Quebra);
// One value as it prints in a column `Largura` wide (not yet padded): a
// floating-point number as "#,##0.00", a whole number in decimal, a date or
// time in `Formato` (or the full date and time without one), else its text;
// cut to `Largura` characters.
QString Texto_Valor(const QVariant &Valor, const QString &Formato, int Largura);

// One group of a summary.
struct Resumo
{
    QString Nome;
    double Total = 0;
    int Quantidade = 0;
};

// The day list as the printouts read it.
struct Dados_Agenda
{
    QString Medico;           // the day view's doctor
    QDate Data;
    bool Calendario = true;   // false: the search mode, no doctor or date printed
    QImage Logo;              // the practice's logo, null when there is none
    QString Obs;              // the observation of the day (calendar mode)
    QList<QHash<QString, QVariant>> Linhas;  // every row, by upper-case field name
    // "Agenda Campos da Tela"
    QList<Coluna> Colunas;    // the grid's columns in screen order
    bool Retrato = false;
    // "Agenda + Resumo Convênios"
    QList<Resumo> Convenios, Formas;
};

report::Document Documento_Campos_Tela(const Dados_Agenda &Dados);  // TQrAgenda2
report::Document Documento_Resumo(const Dados_Agenda &Dados);       // TQrAgenda3
report::Document Documento_Campos_Fixos(const Dados_Agenda &Dados); // TQrAgenda4

// Situations struck through in each printout.
bool Riscada_Campos_Fixos(const QString &Situacao);
bool Riscada_Resumo(const QString &Situacao);
// Attendances "Agenda + Resumo Convênios" counts: printed rows (a patient
// name) not struck through and not "RETORNO".
int Total_Atendimentos(const Dados_Agenda &Dados);

// The summaries of the rows `Lista` holds: the two summary queries are
// given the list's own source and filter (with the list's parameter
// values), so they read the same rows however many there are.
void Le_Resumos(db::Query &Lista, Dados_Agenda &Dados);
// The condition put into the summary queries.
QString Filtro_Resumo(const db::Query &Lista);

// ---- consent term
struct Termo
{
    QString Paciente;
    QVariant Data_Nasc;      // null: no birth date
    QString Cpf;
};
// Fills the placeholders of `Modelo` (RTF) for the patient on day `Hoje`.
// False with `Erro` set when the model is no RTF document.
bool Preenche_Termo(const QByteArray &Modelo, const Termo &Dados, const QDate &Hoje, rtf::Document *Saida,
                    QString *Erro);
// The printed consent term (TQrTermo): one A4 page.
report::Document Documento_Termo(const rtf::Document &Termo);

// ---- spreadsheet
// The grid's columns (screen order) and the list's rows as the screen shows
// them, the titles in the first row, written as an .xls file.
bool Exporta_XLS(TFrAgenda *Frame, const QString &Arquivo, QString *Erro);

} // namespace agenda_impressao
