/*
 * Keeps the practice-wide settings row: a read of the whole row with the server's date, an update
 * that stamps the day of the last verification, and helpers that turn the four form-edited columns
 * into a Configuracoes and back. Carrega_Configuracoes fills a loaded copy with each setting as
 * stored and as shown. Salva_Configuracoes sets the new values on that copy, writes it, re-reads
 * the row under lock and may unlink the patients, all in one Trans_Up transaction.
 */
#include "core/users/dmopcoes.h"
#include "core/shell/dmdb.h"
#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include <functional>

TDmOpcoes *DmOpcoes = nullptr;

TDmOpcoes::TDmOpcoes(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DmOpcoes"));
    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    Qy_Lista.setTransaction(DmDB ? &DmDB->Trans : nullptr);
    Qy_Lista.setSqlLines({QStringLiteral("select o.*, current_date as hoje"), QStringLiteral("from opcoes o")});

    Qy_up_ultima_verificacao.setName(QStringLiteral("Qy_up_ultima_verificacao"));
    Qy_up_ultima_verificacao.setTransaction(DmDB ? &DmDB->Trans_Up : nullptr);
    // With no where clause, this updates every row of OPCOES.
    Qy_up_ultima_verificacao.setSqlLines({QStringLiteral("update opcoes"),
                                          QStringLiteral("set ultima_verificacao = current_date")});
}

TDmOpcoes::~TDmOpcoes() = default;

// The load loop, the save loop and the select list built in Salva_Configuracoes all use this
// order.
const QStringList TDmOpcoes::Colunas_Configuracoes{QStringLiteral("SEPARAR_PACIENTES"),
                                                   QStringLiteral("SEPARAR_INFO_ADICIONAL"),
                                                   QStringLiteral("TEMPO_ATUALIZACAO"),
                                                   QStringLiteral("TEMPO_SALVAR_PACIENTE")};

namespace {

// A box is true only for exactly "S" ("N", "s" or null give false), and a null interval gives 0.
TDmOpcoes::Configuracoes configuracoes(const std::function<QVariant(const QString &)> &valor)
{
    TDmOpcoes::Configuracoes c;
    c.Separar_Pacientes = valor(QStringLiteral("SEPARAR_PACIENTES")).toString() == QLatin1String("S");
    c.Separar_Info_Adicional = valor(QStringLiteral("SEPARAR_INFO_ADICIONAL")).toString() == QLatin1String("S");
    c.Tempo_Atualizacao = valor(QStringLiteral("TEMPO_ATUALIZACAO")).toInt();
    c.Tempo_Salvar_Paciente = valor(QStringLiteral("TEMPO_SALVAR_PACIENTE")).toInt();
    return c;
}

} // namespace

QVariant TDmOpcoes::Valor_Configuracao(const Configuracoes &c, const QString &Coluna)
{
    if (Coluna == QLatin1String("SEPARAR_PACIENTES"))
        return TFUtil::BoolToStr(c.Separar_Pacientes);
    if (Coluna == QLatin1String("SEPARAR_INFO_ADICIONAL"))
        return TFUtil::BoolToStr(c.Separar_Info_Adicional);
    if (Coluna == QLatin1String("TEMPO_ATUALIZACAO"))
        return c.Tempo_Atualizacao;
    // Any column not named above falls through to here, so a column added to Colunas_Configuracoes
    // needs its own branch.
    return c.Tempo_Salvar_Paciente;
}

db::LoadedRow TDmOpcoes::Carrega_Configuracoes(const db::Query &Linha)
{
    db::LoadedRow carregado(QStringLiteral("OPCOES"), {{QStringLiteral("COD_OPCAO"), 0}});
    // Going through Configuracoes normalizes the shown value: a stored null interval shows as 0. A
    // form left untouched therefore matches what was shown, not the raw stored value.
    const Configuracoes mostrado = configuracoes([&Linha](const QString &coluna) { return Linha.field(coluna).value(); });
    for (const QString &coluna : Colunas_Configuracoes)
        carregado.load(coluna, Linha.field(coluna).value(), Valor_Configuracao(mostrado, coluna));
    return carregado;
}

TDmOpcoes::Configuracoes TDmOpcoes::Salva_Configuracoes(const Configuracoes &c, db::LoadedRow &Carregado)
{
    db::Transaction *tr = &DmDB->Trans_Up;
    Configuracoes guardado;
    db::commitOrRollback(*tr, true, "settings write failed", [&] {
        for (const QString &coluna : Colunas_Configuracoes)
            Carregado.setCurrent(coluna, Valor_Configuracao(c, coluna));
        Grava_Carregado(Carregado, *tr, true);
        // The row as it ends: what was written here and what another
        // workstation stored in the rest, held until the commit, so the
        // patients are unlinked only when it ends shared.
        db::Query linha(tr);
        linha.setSql(QStringLiteral("select ") + Colunas_Configuracoes.join(QStringLiteral(", ")) +
                     QStringLiteral(" from opcoes where cod_opcao = 0 with lock"));
        linha.open();
        guardado = configuracoes([&linha](const QString &coluna) { return linha.field(coluna).value(); });
        linha.close();
        // This is decided on the re-read row, not on `c`. If this user left the box alone while
        // another workstation stored it unchecked, the patients are still unlinked here.
        if (!guardado.Separar_Pacientes)
            FUtil->SQL_Up_Campo_Especifico(false, QStringLiteral("pacientes"), QStringLiteral("cod_medico"),
                                           QStringLiteral("-1"), TFUtil::TodosRegistrosPositivos, tr);
    });
    // This line is reached only when the transaction committed; after an error the copy is not
    // marked as written.
    Carregado.written(db::LoadedRow::Intent::Deliberate);
    return guardado;
}
