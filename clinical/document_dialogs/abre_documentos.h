#pragma once
// How the patient form, the patient list and the catalogue frames open the
// document dialogs. With the patient form's tabs given, the composed text
// comes back into the tab as the dialog's copy-to-tab box says; Carimbo is the
// form's entry stamp, applied to the tab's entry box before the text goes in.
#include <functional>

class QPlainTextEdit;
class QTabWidget;

using Carimbo_Entrada = std::function<void(QPlainTextEdit *)>;

// Exam request on a patient (0: none); the text "Exames solicitados: ..." goes
// into the last tab named "EXAMES SOLICITADOS".
void Abre_Gerar_Exames(int Cod_Paciente, QTabWidget *Abas = nullptr, const Carimbo_Entrada &Carimbo = {});
// Text on a patient (0: none), with a template chosen (0: none).
void Abre_Gerar_Texto(int Cod_Paciente, int Cod_Atestado = 0);
// Prescription on a patient (0: none); the condensed prescription goes into
// the last tab named "MEDICAÇÕES".
void Abre_Gerar_Receita(int Cod_Paciente, QTabWidget *Abas = nullptr, const Carimbo_Entrada &Carimbo = {});
