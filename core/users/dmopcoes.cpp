#include "core/users/dmopcoes.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"

TDmOpcoes *DmOpcoes = nullptr;

TDmOpcoes::TDmOpcoes(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DmOpcoes"));
    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    Qy_Lista.setTransaction(DmDB ? &DmDB->Trans : nullptr);
    Qy_Lista.setSqlLines({QStringLiteral("select o.*, current_date as hoje"), QStringLiteral("from opcoes o")});

    Qy_up_ultima_verificacao.setName(QStringLiteral("Qy_up_ultima_verificacao"));
    Qy_up_ultima_verificacao.setTransaction(DmDB ? &DmDB->Trans_Up : nullptr);
    Qy_up_ultima_verificacao.setSqlLines({QStringLiteral("update opcoes"),
                                          QStringLiteral("set ultima_verificacao = current_date")});
}

TDmOpcoes::~TDmOpcoes() = default;

void TDmOpcoes::Salva_Configuracoes(const Configuracoes &c)
{
    db::Transaction *tr = &DmDB->Trans_Up;
    const QString tabela = QStringLiteral("opcoes");
    db::commitOrRollback(*tr, true, "doctor options write failed", [&] {
        FUtil->SQL_Up_Campo_Especifico(false, tabela, QStringLiteral("tempo_salvar_paciente"),
                                       QString::number(c.Tempo_Salvar_Paciente), TFUtil::TodosRegistros, tr);
        FUtil->SQL_Up_Campo_Especifico(false, tabela, QStringLiteral("tempo_atualizacao"),
                                       QString::number(c.Tempo_Atualizacao), TFUtil::TodosRegistros, tr);
        FUtil->SQL_Up_Campo_Especifico(false, tabela, QStringLiteral("separar_info_adicional"),
                                       TFUtil::BoolToStr(c.Separar_Info_Adicional), TFUtil::TodosRegistros, tr);
        FUtil->SQL_Up_Campo_Especifico(false, tabela, QStringLiteral("separar_pacientes"),
                                       TFUtil::BoolToStr(c.Separar_Pacientes), TFUtil::TodosRegistros, tr);
        if (!c.Separar_Pacientes)
            FUtil->SQL_Up_Campo_Especifico(false, QStringLiteral("pacientes"), QStringLiteral("cod_medico"),
                                           QStringLiteral("-1"), TFUtil::TodosRegistrosPositivos, tr);
    });
}
