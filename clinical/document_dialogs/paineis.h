#pragma once
// Building blocks of the document dialogs: the patient and print-model
// pickers, small buttons beside a picker and the "Imprimir"/"Voltar" footer.
#include "platform/ui/lookupcombo.h"
#include <QString>
#include <functional>

class QBoxLayout;
class QGridLayout;
class QWidget;
namespace db { class Query; }
namespace ui { class BitBtn; }

namespace paineis {

// Where the "Paciente:" picker reads the saved patients as the user types (a
// screen of names along the name index, never the whole register), only
// those the patient list shows the logged user. The patient register sits
// above the clinical catalogues, so app/ hands its search over.
inline std::function<ui::LookupSearch()> patientSearch;
// As a document dialog shows: its "Paciente:" picker reads its screen again
// for the user logged now (a preset patient stays chosen when he may pick
// it).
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
