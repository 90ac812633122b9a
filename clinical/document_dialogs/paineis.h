#pragma once
// Building blocks of the document dialogs: the patient and print-model
// pickers, small buttons beside a picker and the "Imprimir"/"Voltar" footer.
#include <QString>
#include <functional>

class QBoxLayout;
class QGridLayout;
class QWidget;
namespace db { class Query; }
namespace ui { class BitBtn; class LookupCombo; }

namespace paineis {

// The saved patients the "Paciente:" picker looks up (COD, NOME). The patient
// register sits above the clinical catalogues, so app/ hands its list over.
inline std::function<db::Query *()> patientList;
// Opens that list afresh, on the patients the patient list shows the logged
// user; set by app/ with patientList.
inline std::function<void()> reopenPatientList;
// As a document dialog shows: the "Paciente:" picker offers only the
// patients the patient list shows the logged user (a preset patient stays
// chosen when he may pick it). Nothing without reopenPatientList.
void Reabre_Pacientes();
// "Paciente:" over the saved patients, by name.
ui::LookupCombo *Paciente(QGridLayout *Grade, int Linha);
// "Modelo:" over the print models, with the default-model button (Tag 2).
ui::LookupCombo *Modelo(QGridLayout *Grade, int Linha, ui::BitBtn **Padrao, const QString &Dica);
// A labelled lookup on row Linha (columns 0 and 1).
ui::LookupCombo *Combo(QGridLayout *Grade, int Linha, const QString &Rotulo, const QString &Nome);
// A small button at (Linha, Coluna); Altera_Dados gives it Tag 2.
ui::BitBtn *Botao(QGridLayout *Grade, int Linha, int Coluna, const QString &Texto, const QString &Nome,
                  const QString &Dica, bool Altera_Dados);
// "Imprimir" (with its hint) and "Voltar", which closes the dialog.
void Rodape(QWidget *Dialogo, QBoxLayout *Layout, ui::BitBtn **Imprimir, const QString &Dica, ui::BitBtn **Voltar);

} // namespace paineis
