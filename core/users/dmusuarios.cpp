/*
 * Data module of the users table. Its read queries (the user list, the users, the doctors, one
 * user's data and the administrator check) run on DmDB->Trans; the insert and update run on
 * Trans_Up. Insere_Altera hashes the password, guards against removing the last administrator
 * through Trava_Administradores, and hands the columns to the shared Insere_Altera_Registro. Other
 * methods set and read the logged-in flag, check a password and upgrade its hash, change a
 * password, and delete a user after his dependent rows while keeping at least one administrator.
 */
#include "core/users/dmusuarios.h"
#include "core/family/insere_altera.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/dberror.h"
#include "platform/db/loadedrow.h"
#include "platform/db/transaction.h"
#include "platform/crypto/password.h"
#include "platform/ui/messages.h"
#include <QAction>
#include "platform/db/unitofwork.h"

TDmUsuarios *DmUsuarios = nullptr;

TDmUsuarios::TDmUsuarios(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DmUsuarios"));
    db::Transaction *trans = DmDB ? &DmDB->Trans : nullptr;
    db::Transaction *up = DmDB ? &DmDB->Trans_Up : nullptr;

    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    Qy_Lista.setTransaction(trans);
    // Any descricao other than 'M', null included, lists as OUTRO.
    Qy_Lista.setSqlLines({
        QStringLiteral("select cod_usuario, nome, case when descricao = 'M' then 'MÉDICO' else 'OUTRO' end as descricao2"),
        QStringLiteral("from usuarios"),
        QString(),
        QStringLiteral("order by nome"),
    });
    // Only the name and the role text are visible in the list grid.
    Qy_Lista.fieldMeta(QStringLiteral("COD_USUARIO")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Nome do Usuário");
    Qy_Lista.fieldMeta(QStringLiteral("DESCRICAO2")).displayLabel = QStringLiteral("Função");

    Qy_Usuarios.setName(QStringLiteral("Qy_Usuarios"));
    Qy_Usuarios.setTransaction(trans);
    // Rows with key 0 or below are left out of this list.
    Qy_Usuarios.setSqlLines({
        QStringLiteral("select cod_usuario, nome, descricao, administrador, acesso_info_adicional, acesso_agendar"),
        QStringLiteral("from usuarios"),
        QStringLiteral("where cod_usuario > 0"),
        QStringLiteral("order by nome"),
    });

    Qy_Medicos.setName(QStringLiteral("Qy_Medicos"));
    Qy_Medicos.setTransaction(trans);
    // Unlike Qy_Usuarios, this query has no key filter, so a row with key 0 or below marked 'M' is
    // listed.
    Qy_Medicos.setSqlLines({
        QStringLiteral("select nome, cod_usuario"),
        QStringLiteral("from usuarios"),
        QStringLiteral("where descricao = 'M'"),
        QStringLiteral("order by nome"),
    });

    // Every column but the password.
    Qy_get_dados.setName(QStringLiteral("Qy_get_dados"));
    Qy_get_dados.setTransaction(trans);
    Qy_get_dados.setSqlLines({
        QStringLiteral("select cod_usuario, nome, descricao, cod_ultimo_modelo, cod_modelo_padrao_exame,"),
        QStringLiteral("  cod_modelo_padrao_texto, cod_modelo_padrao_remedio, crm, especialidade, valor_consulta,"),
        QStringLiteral("  cpf, email, administrador, acesso_info_adicional, acesso_agendar, logado"),
        QStringLiteral("from usuarios"),
        QStringLiteral("where cod_usuario = :cod_usuario"),
    });

    // Seed rows (key 0 and below) are nobody: they never keep the system administered.
    Qy_existe_administrador.setName(QStringLiteral("Qy_existe_administrador"));
    Qy_existe_administrador.setTransaction(trans);
    Qy_existe_administrador.setSqlLines({
        QStringLiteral("select cod_usuario"),
        QStringLiteral("from usuarios"),
        QStringLiteral("where administrador = 'S'"),
        QStringLiteral("and cod_usuario <> :cod_usuario"),
        QStringLiteral("and cod_usuario > 0"),
    });

    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    Qy_Ins.setTransaction(up);
    // A new user starts logged out with every model code at 0, and the statement returns the
    // generated key.
    Qy_Ins.setSqlLines({
        QStringLiteral("insert into usuarios (nome, senha, descricao, crm, especialidade, valor_consulta, cpf, email,"),
        QStringLiteral("  administrador, acesso_info_adicional, acesso_agendar, logado, cod_ultimo_modelo,"),
        QStringLiteral("  cod_modelo_padrao_exame, cod_modelo_padrao_remedio, cod_modelo_padrao_texto)"),
        QStringLiteral("values (:nome, :senha, :descricao, :crm, :especialidade, :valor_consulta, :cpf, :email,"),
        QStringLiteral("  :administrador, :acesso_info_adicional, :acesso_agendar, 'N', 0, 0, 0, 0)"),
        QStringLiteral("returning cod_usuario"),
    });

    // A NULL :senha keeps the stored password.
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    Qy_Up.setTransaction(up);
    Qy_Up.setSqlLines({
        QStringLiteral("update usuarios set nome = :nome, senha = coalesce(:senha, senha), descricao = :descricao,"),
        QStringLiteral("  crm = :crm, especialidade = :especialidade, valor_consulta = :valor_consulta, cpf = :cpf,"),
        QStringLiteral("  email = :email, administrador = :administrador, acesso_info_adicional = :acesso_info_adicional,"),
        QStringLiteral("  acesso_agendar = :acesso_agendar"),
        QStringLiteral("where cod_usuario = :cod_usuario"),
    });

    Ds_lista.setObjectName(QStringLiteral("Ds_lista"));
    Ds_lista.setQuery(&Qy_Lista);
    Ds_Usuarios.setObjectName(QStringLiteral("Ds_Usuarios"));
    Ds_Usuarios.setQuery(&Qy_Usuarios);
    Ds_Medicos.setObjectName(QStringLiteral("Ds_Medicos"));
    Ds_Medicos.setQuery(&Qy_Medicos);
}

TDmUsuarios::~TDmUsuarios() = default;

int TDmUsuarios::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, double Valor_Consulta,
                               const QString &CPF, const QString &Senha, const QString &CRM,
                               const QString &Especialidade, const QString &Nome, const QString &Descricao,
                               const QString &Email, const QString &Administrador,
                               const QString &Acesso_Info_Adicional, const QString &Acesso_Agendar,
                               db::LoadedRow *Carregado)
{
    // Hash first: a refused password writes nothing. On an alteration an
    // empty password keeps the stored one (a NULL :senha).
    const QVariant senha = Alterar && Senha.isEmpty() ? QVariant() : QVariant(crypto::hashPassword(Senha));
    const bool carregado = Alterar && Carregado;
    // Without a loaded copy, any value other than "S" counts as taking the right away; for
    // example, altering with "N" always runs the check.
    bool tira_administrador = Administrador != QLatin1String("S");
    if (carregado && tira_administrador) {
        // Through the loaded copy a box left as it was shown writes nothing,
        // so it takes nothing away either.
        Carregado->setCurrent(QStringLiteral("administrador"), Administrador);
        // With the copy, shown "N" and sent "N" counts as unchanged, so there is no check. Shown
        // "S" and sent "N" counts as changed and is checked.
        tira_administrador = Carregado->isChanged(QStringLiteral("administrador"));
    }
    // Inserts and rows with key 0 or below skip the check.
    if (Alterar && Codigo > 0 && tira_administrador) {
        try {
            Trava_Administradores(Codigo);
        } catch (const db::DbError &) {
            // With Commit false, the caller owns the transaction and the rollback is left to it.
            if (Commit)
                db::rollbackQuietly(*Qy_Up.transaction(), "a user's alteration was refused");
            throw;
        }
    }
    // The password column is added below. Without a copy, a null hash reaches Qy_Up's coalesce and
    // the stored password is kept. With a copy and no new password, the column is left out
    // entirely. The shared writer then gets the Commit choice and the copy, and its result is
    // returned unchanged.
    Valores_Registro valores{{QStringLiteral("nome"), Nome},
                             {QStringLiteral("descricao"), Descricao},
                             {QStringLiteral("crm"), CRM},
                             {QStringLiteral("especialidade"), Especialidade},
                             {QStringLiteral("valor_consulta"), Valor_Consulta},
                             {QStringLiteral("cpf"), CPF},
                             {QStringLiteral("email"), Email},
                             {QStringLiteral("administrador"), Administrador},
                             {QStringLiteral("acesso_info_adicional"), Acesso_Info_Adicional},
                             {QStringLiteral("acesso_agendar"), Acesso_Agendar}};
    // Through the loaded copy the hash column is named only when a new
    // password was typed (written while it holds the hash that was loaded);
    // the whole-row statement keeps the stored one for a NULL.
    if (!carregado || !senha.isNull())
        valores.prepend({QStringLiteral("senha"), senha});
    // The key comes from the insert itself: another workstation inserting at
    // the same moment cannot hand us its row.
    return Insere_Altera_Registro(Qy_Ins, Qy_Up, QStringLiteral("usuarios"), QStringLiteral("cod_usuario"), Atualizar,
                                  Commit, Alterar, Codigo, valores, Carregado);
}

// Every lock taken here stays held on Trans_Up; the caller's commit or rollback releases them.
void TDmUsuarios::Trava_Administradores(int Codigo)
{
    // Locks every row the condition selects (a row is locked as it is
    // fetched, so all of them are read) and counts the administrators. A row
    // another workstation holds refuses the whole write with `Ocupado`.
    auto trava = [Codigo](const QString &Condicao, const QString &Ocupado) {
        // Each call opens its own query on Trans_Up, so both passes take their locks in that one
        // transaction.
        db::Query q(&DmDB->Trans_Up);
        q.setName(QStringLiteral("Qy_trava_administradores"));
        q.setSql(QStringLiteral("select administrador from usuarios where ") + Condicao + QStringLiteral(" with lock"));
        q.setParam(QStringLiteral("cod_usuario"), Codigo);
        int administradores = 0;
        try {
            // Each fetched "S" adds 1, because the comparison converts to 0 or 1.
            for (q.open(); !q.eof(); q.next())
                administradores += q.field(0).asString() == QLatin1String("S");
        } catch (const db::DbError &e) {
            // Only a lock conflict is replaced, by the `Ocupado` message with the original codes;
            // any other error passes through unchanged.
            if (!e.isLockConflict())
                throw;
            throw db::DbError(Ocupado, e.codes(), e.sqlCode());
        }
        return administradores;
    };
    // A user who is no administrator takes nothing away. His row is locked
    // all the same: the write that follows needs it.
    if (trava(QStringLiteral("cod_usuario = :cod_usuario"),
              QStringLiteral("Este usuário está sendo gravado em outro computador; nada foi gravado. Tente novamente.")) == 0)
        return;
    // For example, demoting user 5 while users 3 and 7 are administrators counts 2 and returns.
    // With no other positive-key administrator, the write is refused below.
    if (trava(QStringLiteral("administrador = 'S' and cod_usuario <> :cod_usuario and cod_usuario > 0"),
              QStringLiteral("Os usuários administradores estão sendo alterados em outro computador; nada foi gravado. "
                             "Tente novamente.")) > 0)
        return;
    throw db::DbError(QStringLiteral("Não é permitido deixar o sistema sem nenhum usuário administrador."));
}

// Unlike Trava_Administradores, this reads on Trans without locking. It returns true when any user
// with a positive key other than Codigo is an administrator.
bool TDmUsuarios::existe_administrador(int Codigo)
{
    Qy_existe_administrador.close();
    Qy_existe_administrador.setParam(QStringLiteral("cod_usuario"), Codigo);
    TFUtil::Abre(&Qy_existe_administrador);
    const bool found = !Qy_existe_administrador.isEmpty();
    Qy_existe_administrador.close();
    return found;
}

void TDmUsuarios::Altera_Logado(int Codigo, bool Logado)
{
    FUtil->SQL_Up_Campo_Especifico(true, QStringLiteral("usuarios"), QStringLiteral("logado"),
                                   Logado ? QStringLiteral("S") : QStringLiteral("N"), Codigo, &DmDB->Trans_Up);
}

bool TDmUsuarios::Logado(int Codigo)
{
    db::Query *q = FUtil->SQL_Open_Registro(QStringLiteral("usuarios"), Codigo, &DmDB->Trans);
    // A missing row reads as logged out, and only exactly "S" counts as logged in.
    const bool logado = !q->isEmpty() && q->field(QStringLiteral("LOGADO")).asString() == QLatin1String("S");
    q->close();
    return logado;
}

bool TDmUsuarios::Confere_Senha(int Codigo, const QString &Senha)
{
    db::Query q(&DmDB->Trans);
    q.setSql(QStringLiteral("select senha from usuarios where cod_usuario = :cod_usuario"));
    q.setParam(QStringLiteral("cod_usuario"), Codigo);
    TFUtil::Abre(&q);
    // An unknown user fails the same way as a wrong password.
    if (q.isEmpty())
        return false;
    const QString stored = q.field(QStringLiteral("SENHA")).asString();
    const bool storedNull = q.field(QStringLiteral("SENHA")).isNull();
    q.close();
    bool rehash = false;
    // The hash upgrade is attempted only after a successful check, and only when verifyPassword
    // set `rehash`.
    if (!crypto::verifyPassword(stored, Senha, &rehash))
        return false;
    if (rehash) {
        // Conditional on the row still holding what we checked, so a change
        // made meanwhile elsewhere is never overwritten.
        db::Query up(&DmDB->Trans_Up);
        up.setSql(QStringLiteral("update usuarios set senha = :nova where cod_usuario = :cod_usuario"
                                 " and senha is not distinct from :antiga"));
        up.setParam(QStringLiteral("nova"), crypto::hashPassword(Senha));
        up.setParam(QStringLiteral("cod_usuario"), Codigo);
        // A null stored password is passed as null so that "is not distinct from" matches it.
        // Passing the text instead would compare a string with null, which is not a match.
        up.setParam(QStringLiteral("antiga"), storedNull ? QVariant() : QVariant(stored));
        try {
            // If the row changed since the read, the update matches no row and the commit still
            // succeeds.
            up.execSql();
            DmDB->Trans_Up.commit();
        } catch (const db::DbError &) {
            // The log-in itself succeeded; the upgrade is tried again next time.
            db::rollbackQuietly(DmDB->Trans_Up, "password hash upgrade failed");
        }
    }
    return true;
}

void TDmUsuarios::Altera_Senha(int Codigo, const QString &Senha)
{
    // The hash is computed before anything is written, so a failing hash leaves the transaction
    // untouched.
    const QString hash = crypto::hashPassword(Senha);
    db::Transaction &tr = DmDB->Trans_Up;
    db::commitOrRollback(tr, true, "password change failed", [&] {
        db::executeStatement(tr, QStringLiteral("update usuarios set senha = :senha where cod_usuario = :cod_usuario"),
                             {{QStringLiteral("senha"), hash}, {QStringLiteral("cod_usuario"), Codigo}});
    });
}

bool TDmUsuarios::Exclui_Usuario(int Codigo, QAction *Menu)
{
    // Keys 0 and below are never deleted. The dependent rows go first, on Trans_Up and
    // uncommitted, and the user row joins them in the same unit.
    if (Codigo <= 0 || !Exclui_Dependentes_Usuario(Codigo))
        return false;
    // Deletes the user row and commits the whole unit (rolls it all back on a refusal).
    return FUtil->SQL_Del(true, QStringLiteral("usuarios"), Codigo, Menu, &DmDB->Trans_Up, true, true);
}

bool TDmUsuarios::Exclui_Dependentes_Usuario(int Codigo)
{
    db::Transaction &tr = DmDB->Trans_Up;
    struct Step { const char *sql; };
    // These statements run in this order on Trans_Up, with nothing committed here. Patients tied
    // to the user as their doctor are deleted, not unlinked.
    static const Step steps[] = {
        {"delete from opcoes_agenda where cod_medico = :codigo"},
        {"delete from lembretes where cod_usuario = :codigo"},
        {"delete from lembretes where cod_usuario2 = :codigo"},
        {"delete from agenda where cod_medico = :codigo"},
        {"delete from pacientes where cod_medico = :codigo"},
        {"delete from recados_usuarios where cod_usuario = :codigo"},
        // The audit trail outlives the user: LOGS keeps his code.
    };
    try {
        // This check runs before any delete. Removing the last positive-key administrator is
        // refused with nothing deleted, and the user's own row is locked either way.
        Trava_Administradores(Codigo);
        for (const Step &s : steps)
            db::executeStatement(tr, QString::fromUtf8(s.sql), {{QStringLiteral("codigo"), Codigo}});
    } catch (const db::DbError &e) {
        // Only rolled back here: the commit is the user row's own, in SQL_Del.
        db::rollbackQuietly(tr, "deleting a user's rows failed");
        // A foreign-key refusal means a row in a table not listed above still points to this user;
        // it becomes a message and false. Any other error reaches the caller after the rollback.
        if (!e.isForeignKeyViolation())
            throw;
        ui::Messages::information(QStringLiteral(
            "Não foi possível excluir este registro, pois o mesmo está associado a outro cadastro no sistema."));
        return false;
    }
    return true;
}
