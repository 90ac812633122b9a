#pragma once
// The writer of the catalogue family: one row inserted or updated through a
// data module's Qy_Ins / Qy_Up, committed, the visible list refreshed and the
// table's lookups reopened.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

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
// An update writes through what the dialog loaded (Carregado, every column of
// the row as read when the dialog opened; the names of Valores are its
// columns): only the columns the user changed, each while the row still holds
// what was loaded there. A change another workstation made to a column this
// user did not touch is kept; one made to a column he changed too refuses the
// save with db::ChangedElsewhere, after which Carregado knows what is stored
// (its refresh) and a second confirm writes the user's value on purpose. A
// row deleted elsewhere is a db::ChangedElsewhere that says so. Without a
// loaded copy (a writer that has no dialog) the whole row is written through
// Qy_Up, and a row that is gone is such an error too. After a committed
// insert, Carregado (when given) holds the row as inserted, keyed by the key
// the insert returned: a dialog that goes on editing it writes through it.
int Insere_Altera_Registro(db::Query &Qy_Ins, db::Query &Qy_Up, const QString &Tabela, const QString &Chave,
                           bool Atualizar, bool Commit, bool Alterar, int Codigo, const Valores_Registro &Valores,
                           db::LoadedRow *Carregado = nullptr);

// What the user reads when the row being altered no longer exists.
QString Texto_Registro_Excluido();

// Writes the changed columns of a loaded row on `Transacao` (nothing
// committed): on a refusal the copy is refreshed from what is stored (on a
// transaction of its own, which sees what the other workstation committed)
// and db::ChangedElsewhere goes to the caller, naming the columns in
// conflict. Whether anything was sent.
bool Grava_Carregado(db::LoadedRow &Carregado, db::Transaction &Transacao, bool Deliberado);

// After an update of one row by its key: a row another workstation deleted
// meanwhile was not touched, and that is an error (Texto_Registro_Excluido),
// never a save.
void Confirma_Alteracao(const db::Query &Qy_Up);

// A date as the writers store it: NULL for an invalid date and for any date
// on or before 01/01/1900.
QVariant Valor_Data(const QDateTime &Data);
QVariant Valor_Data(const QDate &Data);
