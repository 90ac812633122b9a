#pragma once
// The commands on appointments that the day view and the week view share:
// each checks the user's rights, asks its questions, writes through
// Escritas_Agenda and tells the user what happened. Each returns true when
// the caller's lists must reload: the command wrote, or found its row
// changed by another workstation.
//
// The booking right guards every path to booking, reserving or deleting a
// slot, whichever view the command comes from, and is read again from the
// logged user's row just before the write (another workstation may take it
// away at any moment); the read-only copy of the database is never written.
#include "agenda/acoes/escritas_agenda.h"
#include <QList>

namespace db { class Database; }

namespace agenda {

// Who runs the command. On the read-only copy (the session's mode) no
// command writes.
struct Permissoes
{
    int Cod_Usuario = -1;
    bool Acesso_Agendar = false;
};
// The session's logged user's.
Permissoes sessionRights();

// "Excluir": in-use question, confirmation, the Vorn question; the
// appointment, its exams and the audit row go in one transaction, then the
// Vorn report headers.
bool Comando_Excluir(db::Database *Banco, const Linha_Agenda &Linha, const Permissoes &P);
// "Cancelar": confirmation, the Vorn question; the row becomes a free slot
// (its exams and the audit row in the same transaction), then the Vorn
// headers.
bool Comando_Cancelar(db::Database *Banco, const Linha_Agenda &Linha, const Permissoes &P);
// "Confirmar" (Compareceu true) / "Não Confirmou" (false): in-use question,
// then the column and the audit row.
bool Comando_Confirmar(db::Database *Banco, const Linha_Agenda &Linha, bool Compareceu, const Permissoes &P);
// "Reservar": the question, then every selected slot reserved while still
// free, all or nothing.
bool Comando_Reservar(db::Database *Banco, const QList<Linha_Agenda> &Linhas, const Permissoes &P);

// The refusal of a command that books, reserves or deletes a slot.
extern const char *const Sem_Permissao_Agendar;
// What the user reads when the row a command acts on was changed by another
// workstation since the list showed it; nothing was written.
QString Alterado_Em_Outro();
// What the user reads when a time he saw free holds a patient now.
extern const char *const Horario_Ocupado;

// Before the booking dialog opens on a listed row ("Abrir", "Tranferir"):
// the row still is what the list showed. Otherwise the user reads why (a row
// shown free that holds a patient now, or whose time is taken:
// Horario_Ocupado; any other change: Alterado_Em_Outro) and false is
// returned: the caller's list reloads.
bool Confere_Linha(db::Database *Banco, const Linha_Agenda &Linha);
// The in-use question; false when the user does not go on.
bool Pergunta_Em_Uso(db::Database *Banco, int Cod_Agenda);

} // namespace agenda
