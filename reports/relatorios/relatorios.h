#pragma once
// The management reports (amounts of the appointments per doctor,
// procedures a doctor performed, patients of a doctor) and the mailing
// labels of the patient list, laid out from snapshots of their queries.
#include "reports/relatorios/destino_relatorios.h"
#include "platform/report/pagelist.h"
#include <QDate>
#include <QMarginsF>
#include <QSizeF>

namespace db { class Query; }

namespace relatorios {

// The period of a report as two bound moments: from the first day's start
// up to (not including) the day after the last. `Coluna` is the compared
// column ("a.data", "ep.data"); the condition is put into line `Linha`.
void Poe_Periodo(db::Query &Consulta, int Linha, const QString &Coluna);
void Define_Periodo(db::Query &Consulta, const QDate &De, const QDate &Ate);

// TQrConsultas: rows of DmAgenda.Qy_Relatorio.
report::Document Documento_Consultas(const QList<Linha> &Linhas);
// TQrProcedimentos: rows of DmPacientes.Qy_rel_procedimentos.
report::Document Documento_Procedimentos(const QList<Linha> &Linhas, const QString &Medico, const QString &Periodo,
                                         bool Fones_Email);
// TQrPacientes_Medico: rows of DmPacientes.Qy_rel_pacientes_medico.
report::Document Documento_Pacientes_Medico(const QList<Linha> &Linhas, const QString &Medico, const QString &Periodo);

// Where the labels go on the sheet.
struct Geometria_Etiquetas
{
    QSizeF Papel;            // mm, portrait
    QMarginsF Margens;       // mm
    QSizeF Etiqueta;         // mm
    double Espaco = 5;       // mm between columns
    int Colunas = 2;
};
// The geometry of the labels on Letter paper, with the margins moved in so
// that both columns lie inside the paper (a printer prints nothing closer
// than 4 mm to the edge); one column when two cannot fit.
Geometria_Etiquetas Ajusta_Etiquetas(Geometria_Etiquetas G);
Geometria_Etiquetas Etiquetas_Padrao();
// TQrMala_Direta: one label per row of DmPacientes.Qy_Lista, in its order.
report::Document Documento_Mala_Direta(const QList<Linha> &Linhas, const Geometria_Etiquetas &G = Etiquetas_Padrao());

} // namespace relatorios
