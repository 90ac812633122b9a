#pragma once
// The day view's print and export commands: "Imprimir" with its three
// printouts, "Config.", "Salvar XLS" and the consent term's "Imprimir".
#include "reports/agenda/impressao_agenda.h"
#include <functional>

class QWidget;
class TFrAgenda;

namespace agenda_impressao {

// The snapshot the printouts read: header, rows, observation of the day,
// logo, screen columns and sheet mode (summaries not read).
Dados_Agenda Le_Dados(TFrAgenda *Frame);

// The menu items of "Imprimir"; nothing happens on an empty list.
void BtImp_AgendaClick(TFrAgenda *Frame);            // "Agenda Campos da Tela"
void BtImp_Agenda2Click(TFrAgenda *Frame);           // "Agenda Campos Fixos"
void BtImp_Agenda_ConveniosClick(TFrAgenda *Frame);  // "Agenda + Resumo Convênios"
void BtConfiguracao_ColunaClick(TFrAgenda *Frame);
// The consent term of the selected row. The filled term is written to
// "termo_temp.rtf" in a private temporary folder of the user, removed when
// the preview closes.
void BtImprimir_ConsentimentoClick(TFrAgenda *Frame);
void BtSalvar_XLSClick(TFrAgenda *Frame);

// The save dialog of "Salvar XLS"; the file chosen, empty when cancelled.
inline std::function<QString(QWidget *)> Escolhe_Arquivo_XLS;
// Told the path of each filled consent term as it is written (tests).
inline std::function<void(const QString &)> Termo_Gravado;

} // namespace agenda_impressao
