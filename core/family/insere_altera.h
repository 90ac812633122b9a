#pragma once
// The writer of the catalogue family: one row inserted or updated through a
// data module's Qy_Ins / Qy_Up, committed, the visible list refreshed and the
// table's lookups reopened.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

namespace db {
class LoadedRow;
class Query;
class Transaction;
} // namespace db

using Valores_Registro = QList<QPair<QString, QVariant>>;

// Writes one row and returns its key: -2 when Alterar and Codigo is not above
// 0 (nothing written). Qy_Ins never names the key column and ends with
// "returning " + Chave, so the key of an insert is the one the server gave
// this very statement. On an error the statement's transaction is rolled back
// when Commit was asked, and the error goes on to the caller.
//
// An update goes through Grava_Alteracao: through what the dialog loaded
// (Carregado, every column of the row as read when the dialog opened; the
// names of Valores are its columns) only the columns the user changed, each
// while the row still holds what was loaded there. A change another
// workstation made to a column this user did not touch is kept; one made to
// a column he changed too refuses the save with db::ChangedElsewhere, after
// which Carregado knows what is stored (its refresh) and, once the user was
// shown it in a box, a second confirm writes his value on purpose. A row
// deleted elsewhere is a db::ChangedElsewhere that says so. After an insert
// Carregado holds the row as inserted, so that altering it next is
// conditional on that.
int Insere_Altera_Registro(db::Query &Qy_Ins, db::Query &Qy_Up, const QString &Tabela, const QString &Chave,
                           bool Atualizar, bool Commit, bool Alterar, int Codigo, const Valores_Registro &Valores,
                           db::LoadedRow *Carregado = nullptr);

// What the user reads when the row being altered no longer exists.
QString Texto_Registro_Excluido();

// Writes the changed columns of a loaded row on `Transacao` (nothing
// committed). A refusal refreshes the copy from what is stored (on a
// transaction of its own, which sees what the other workstation committed);
// when that finds nothing this write sent in conflict, what is left is
// written again without a word; otherwise db::ChangedElsewhere goes to the
// caller, naming the columns in conflict. Whether anything was sent.
bool Grava_Carregado(db::LoadedRow &Carregado, db::Transaction &Transacao, bool Deliberado);

// The alteration of one row by its key (Chave = Codigo), the one way every
// writer alters a row it has a form for: through the form's loaded copy
// when it gives one (Grava_Carregado, the copy keyed and set to Valores),
// else the whole row by `Linha_Inteira` (a writer no form stands behind),
// which must refuse a row gone (Confirma_Alteracao). Whether anything was
// written. Once the unit of work that wrote it succeeded (committed, or
// pending in the unit the copy's next write goes through), the caller calls
// Gravado: from then on what was written is what the copy loaded.
bool Grava_Alteracao(db::LoadedRow *Carregado, db::Transaction *Transacao, const QString &Chave, int Codigo,
                     const Valores_Registro &Valores, const std::function<void()> &Linha_Inteira);
void Gravado(db::LoadedRow *Carregado);

// After an update of one row by its key: a row another workstation deleted
// meanwhile was not touched, and that is an error (Texto_Registro_Excluido),
// never a save.
void Confirma_Alteracao(const db::Query &Qy_Up);

// A date as the writers store it: NULL for an invalid date and for any date
// on or before 01/01/1900.
QVariant Valor_Data(const QDateTime &Data);
QVariant Valor_Data(const QDate &Data);
