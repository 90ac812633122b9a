#pragma once
// The writer of the catalogue family: one row inserted or updated through a
// data module's Qy_Ins / Qy_Up, committed, the visible list refreshed and the
// table's lookups reopened.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace db { class Query; }

using Valores_Registro = QList<QPair<QString, QVariant>>;

// Writes one row and returns its key: -2 when Alterar and Codigo is not above
// 0 (nothing written). Qy_Ins never names the key column and ends with
// "returning " + Chave, so the key of an insert is the one the server gave
// this very statement. On an error the statement's transaction is rolled back
// when Commit was asked, and the error goes on to the caller. An update whose
// row is gone (deleted at another workstation) is such an error, with
// Texto_Registro_Excluido as its message.
int Insere_Altera_Registro(db::Query &Qy_Ins, db::Query &Qy_Up, const QString &Tabela, const QString &Chave,
                           bool Atualizar, bool Commit, bool Alterar, int Codigo, const Valores_Registro &Valores);

// What the user reads when the row being altered no longer exists.
QString Texto_Registro_Excluido();

// After an update of one row by its key: a row another workstation deleted
// meanwhile was not touched, and that is an error (Texto_Registro_Excluido),
// never a save.
void Confirma_Alteracao(const db::Query &Qy_Up);

// A date as the writers store it: NULL for an invalid date and for any date
// on or before 01/01/1900.
QVariant Valor_Data(const QDateTime &Data);
QVariant Valor_Data(const QDate &Data);
