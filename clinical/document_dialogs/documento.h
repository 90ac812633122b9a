#pragma once
// What the three document dialogs (exam request, text, prescription) share:
// the hand-over of a composed body to the document renderer, the logged
// user's rights, the per-user default print model, the option that shows the
// "copy to the patient's tab" box, the ticks kept per computer, and the
// hand-back of the composed text into the patient form's tab.
#include "core/session/sessao.h"
#include "printing/models/qrimpressao.h"
#include <QString>
#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QTabWidget;
class QWidget;
namespace ui { class LookupCombo; }

namespace documento {

// Hands a document (the print model, the body, the patient and what it is,
// "Receita", for the print job's name) to the renderer and opens its
// preview. Set by whoever wires the renderer; unset, "Imprimir" composes and
// stops there.
extern std::function<void(const PrintRequest &)> Entrega;

// May tick the "copy to the patient's tab" box: the administrator, when the
// program may write (the session's read-only mode).
bool Pode_Copiar_Para_Aba(const LoggedUser &U);
// May write an entry into the patient's information tabs: administrators,
// and doctors who see those tabs, when the program may write.
bool Pode_Escrever_Na_Aba(const LoggedUser &U);

// The user's default model of one kind (the USUARIOS column), 0 when none.
int Modelo_Padrao(const QString &Coluna);
// The default-model button: asks (Pergunta), then stores the picker's model
// as the user's default of that column.
void Define_Modelo_Padrao(ui::LookupCombo *Modelo, const QString &Coluna, const QString &Pergunta);

// Some additional-information option's name holds Palavra.
bool Existe_Opcao_Info(const QString &Palavra);

// The ticks of a dialog's check boxes kept in its per-computer file, one
// section per dialog, beside the dialog's window placement. The copy-to-tab
// box is read and written only for users who may use it; for others it is
// unticked and its stored tick left alone. A missing or damaged entry leaves
// a box unticked.
struct Marcas
{
    QString Arquivo;  // empty: nothing kept
    QString Secao;
    QWidget *Janela = nullptr;  // with it, its placement is kept and restored too
    void Restaura(QCheckBox *Clipboard, QCheckBox *Copiar_Aba, bool Pode_Copiar) const;
    void Salva(QCheckBox *Clipboard, QCheckBox *Copiar_Aba, bool Pode_Copiar) const;
};
// The dialog's per-computer file in the shared data folder, empty without a
// main window or without a data folder.
QString Arquivo_Por_Computador(const QString &Sufixo);

// A document dialog with a copy-to-tab box, as it shows: the box is there
// when some option's name holds Palavra and can be ticked by who may copy;
// both boxes (and the dialog's placement) come back from the per-computer
// file named by Sufixo.
void Mostra_Marcas(QWidget *Janela, const QString &Sufixo, const QString &Palavra, QCheckBox *Clipboard,
                   QCheckBox *Copiar_Aba);

// The hand-back into the patient form: the last tab whose caption, in upper
// case, holds Palavra gets Texto at its entry box's caret, after the entry
// stamp (Carimbo). Nothing is written when the box was not ticked, when the
// user may not write there, when no tab matches or when the tab's entry box
// is read-only. True when the text went in.
bool Devolve_Para_Aba(QTabWidget *Abas, const QString &Palavra, const QString &Texto, bool Marcado, const LoggedUser &U,
                      const std::function<void(QPlainTextEdit *)> &Carimbo);

// Picks with a patient, a print model and a "Imprimir" button: the checks
// every document runs before the hand-over, in their order.
bool Valida_Impressao(ui::LookupCombo *Modelo, ui::LookupCombo *Paciente);

} // namespace documento
