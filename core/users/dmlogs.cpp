/*
 * Builds the audit-log data module. It has a list query that joins LOGS to the user names for the
 * log frame, a query of the distinct register names for the frame's filter, and an insert on the
 * write transaction. Reads run on DmDB->Trans and the insert on DmDB->Trans_Up. While DmDB is
 * null, every query is built with no transaction. Insere_Altera is the only method that writes,
 * and it commits what it wrote.
 */
#include "core/users/dmlogs.h"
#include "core/session/sessao.h"
#include "core/shell/dmdb.h"
#include "platform/db/transaction.h"
#include <QDateTime>

TDmLogs *DmLogs = nullptr;

// The logged user; -1 while nobody is logged in.
static int usuarioLogado() { return session().Usuario_Logado.Cod; }

TDmLogs::TDmLogs(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DmLogs"));
    db::Transaction *trans = DmDB ? &DmDB->Trans : nullptr;

    Qy_lista.setName(QStringLiteral("Qy_lista"));
    Qy_lista.setTransaction(trans);
    // The where 1=1 keeps the statement valid when the filter entry is empty, and it lets every
    // condition begin with " and ".
    Qy_lista.setSqlLines({
        // Every column of LOGS, named so the grid shows Cadastro before Registro.
        // The rows of a user deleted since stay in the list.
        QStringLiteral("select l.cod_log, l.data_hora, l.tabela, l.registro, l.cod_usuario, l.operacao,"
                       " coalesce(u.nome, 'USUÁRIO EXCLUÍDO') as nome"),
        QStringLiteral("from logs l"),
        // The filter line that follows adds its conditions with " and ".
        QStringLiteral("left join usuarios u on u.cod_usuario = l.cod_usuario where 1=1"),
        QString(),
        QStringLiteral("order by l.data_hora desc"),
        QString(),
    });
    {
        db::FieldMeta &m = Qy_lista.fieldMeta(QStringLiteral("DATA_HORA"));
        m.displayLabel = QStringLiteral("Data / Hora");
        m.displayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    }
    Qy_lista.fieldMeta(QStringLiteral("TABELA")).displayLabel = QStringLiteral("Cadastro");
    Qy_lista.fieldMeta(QStringLiteral("REGISTRO")).displayLabel = QStringLiteral("Registro");
    Qy_lista.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Usuário");
    // These columns are still fetched; they are only hidden from the grid.
    for (const char *hidden : {"COD_LOG", "COD_USUARIO", "OPERACAO"})
        Qy_lista.fieldMeta(QString::fromLatin1(hidden)).visible = false;

    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    Qy_Ins.setTransaction(DmDB ? &DmDB->Trans_Up : nullptr);
    Qy_Ins.setSqlLines({
        QStringLiteral("insert into logs (data_hora, cod_usuario, operacao, registro, tabela)"),
        QStringLiteral("values (:data_hora, :cod_usuario, :operacao, :registro, :tabela)"),
    });

    Qy_tabelas.setName(QStringLiteral("Qy_tabelas"));
    Qy_tabelas.setTransaction(trans);
    Qy_tabelas.setSqlLines({
        QStringLiteral("select distinct l.tabela"),
        QStringLiteral("from logs l"),
        QStringLiteral("where l.tabela is not null"),
        QString(),
        QStringLiteral("order by 1"),
    });

    Ds_lista.setObjectName(QStringLiteral("Ds_lista"));
    Ds_lista.setQuery(&Qy_lista);
    Ds_tabelas.setObjectName(QStringLiteral("Ds_tabelas"));
    Ds_tabelas.setQuery(&Qy_tabelas);
}

TDmLogs::~TDmLogs() = default;

void TDmLogs::Insere_Altera(const QString &Operacao, const QString &Registro, const QString &Tabela)
{
    // Closing first lets the same statement be given new parameters and run again on each call.
    Qy_Ins.close();
    Qy_Ins.setParam(QStringLiteral("cod_usuario"), usuarioLogado());
    Qy_Ins.setParam(QStringLiteral("operacao"), Operacao);
    Qy_Ins.setParam(QStringLiteral("registro"), Registro);
    // The stamp comes from the workstation's clock, not the server's, so rows from machines whose
    // clocks differ can sort out of order in the list.
    Qy_Ins.setParam(QStringLiteral("data_hora"), QDateTime::currentDateTime());
    Qy_Ins.setParam(QStringLiteral("tabela"), Tabela);
    Qy_Ins.execSql();
    // This commits all of Trans_Up, so any other write still pending on that transaction is
    // committed together with the log row.
    DmDB->Trans_Up.commit();
}
