#pragma once

#include <QDate>
#include <QString>

namespace db { class Query; }

// The patient and doctor queries whose fields fill a model's placeholders,
// laid out as the renderer rewrites them: the patient filter goes into line 8
// of the patient query, the doctor filter into line 1 of the doctor query.
// The patient register's data module offers the program's own pair; these
// builders give the same layout to a query of the caller's.
namespace consultas_impressao {

constexpr int LinhaFiltroPaciente = 8;
constexpr int LinhaFiltroMedico = 1;

void Monta_Paciente(db::Query &q);
// Named columns only: the doctor's row is read for printing, never its password.
void Monta_Medico(db::Query &q);

// Today written out, "10 de abril de 2006".
QString Data_Por_Extenso(const QDate &data);

} // namespace consultas_impressao
