#pragma once
// The confirmation of a dialog that edits a parent with its child rows: the
// parent and every pending child change commit together, and a failure takes
// back only what the confirmation itself wrote, so the dialog can stay open
// with its pending rows and be confirmed again.
#include <functional>

namespace db { class Transaction; }

// Runs Escreve inside a savepoint of Tr and then, when Commit, commits Tr.
// On an error (of Escreve or of the commit) the savepoint is rolled back, or
// the whole transaction when that fails too, and the error goes on.
void Grava_Em_Unidade(db::Transaction &Tr, bool Commit, const std::function<void()> &Escreve);
