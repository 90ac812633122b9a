#pragma once
// The confirmation of a dialog that edits a parent with its child rows: the
// parent and every pending child change commit together, and a failure takes
// back only what the confirmation itself wrote, so the dialog can stay open
// with its pending rows and be confirmed again.
#include <QString>
#include <functional>

namespace db { class Transaction; }

// Runs Escreve inside a savepoint of Tr and then, when Commit, commits Tr.
// On an error (of Escreve or of the commit) the savepoint is rolled back, or
// the whole transaction when that fails too, and the error goes on.
void Grava_Em_Unidade(db::Transaction &Tr, bool Commit, const std::function<void()> &Escreve);

// A parent whose own row the confirmation did not write (only its children
// changed) must still be there, read on Tr: one deleted at another
// workstation is a db::ChangedElsewhere that says so, and none of its
// children is committed under a key nobody has.
void Confirma_Pai(db::Transaction &Tr, const QString &Tabela, const QString &Chave, int Codigo);
