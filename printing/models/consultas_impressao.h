#pragma once

// What the renderer needs of the patient and doctor queries of the patient
// register (DmPacientes.qy_imp_modelo and qy_imp_modelo1): the lines it
// rewrites with its filters.
namespace consultas_impressao {

constexpr int LinhaFiltroPaciente = 8;
constexpr int LinhaFiltroMedico = 1;

} // namespace consultas_impressao
