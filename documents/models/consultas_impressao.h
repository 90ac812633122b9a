#pragma once
#include <QDate>
#include <QString>

// What the renderer needs of the patient and doctor queries of the patient
// register (DmPacientes.qy_imp_modelo and qy_imp_modelo1): the lines it
// rewrites with its filters, and the date as the standard model writes it.
namespace consultas_impressao {

constexpr int LinhaFiltroPaciente = 8;
constexpr int LinhaFiltroMedico = 1;

// A date written out, "10 de abril de 2006".
QString Data_Por_Extenso(const QDate &data);

} // namespace consultas_impressao
