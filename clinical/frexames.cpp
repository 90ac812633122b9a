#include "clinical/frexames.h"
#include "clinical/cad_exames.h"
#include "clinical/dmexames.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/props.h"
#include <QLineEdit>
#include <QMetaObject>

TFrExames *FrExames = nullptr;

TFrExames::TFrExames(QWidget *parent) : TFrLista(parent)
{
    setObjectName(QStringLiteral("FrExames"));
    ui::setHint(this, QStringLiteral("Exames"));
    EdNome = Adiciona_Campo_Pesquisa(QStringLiteral("Nome:"), QStringLiteral("EdNome"), true);
    // Here "Abrir" changes data too: a read-only workstation opens no exam.
    ui::setTag(BtAlterar, 2);
    BtSelecoes = Adiciona_Botao(QStringLiteral("Seleções"), QStringLiteral("BtSelecoes"), false);
    BtGerar_Exame = Adiciona_Botao(QStringLiteral("Gerar Exame"), QStringLiteral("BtGerar_Exame"), false);
    connect(BtSelecoes, &QPushButton::clicked, this, ui::guarded(this, &TFrExames::BtSelecoesClick));
    connect(BtGerar_Exame, &QPushButton::clicked, this, ui::guarded(this, &TFrExames::BtGerar_ExameClick));
}

db::Query *TFrExames::Query_Lista() const { return &DmExames->Qy_Lista; }

TFrLista::Filtro TFrExames::Monta_Filtro()
{
    // Exam 1 and the keys of 0 and below never show; the typed name travels
    // as a parameter, so a quote in it is just a character to look for.
    return {QStringLiteral(" where cod_exame > 1  and nome like :BUSCA_NOME"),
            {{QStringLiteral("BUSCA_NOME"), QStringLiteral("%") + EdNome->text() + QStringLiteral("%")}}};
}

TFCad_Base *TFrExames::Dialogo() { return Cria_FCad_Exames(); }

bool TFrExames::Recusa_Exclusao(int Codigo)
{
    return FUtil->Alerta(FUtil->SQL_Check_Campo_Duplicado(QStringLiteral("exames_pacientes"), {QStringLiteral("cod_exame")},
                                                          {QString::number(Codigo)}, -1, &DmDB->Trans),
                         QStringLiteral("Você não pode excluir este exame pois ele esta associado a um procedimento de um paciente."),
                         ui::MsgType::Information, nullptr);
}

bool TFrExames::Exclui_Dependentes(int Codigo)
{
    if (ui::Messages::show(QStringLiteral("Esta operação excluirá este exame de todas as seleções. Deseja continuar?"),
                           ui::MsgType::Warning, ui::BtnYes | ui::BtnNo, window()) != ui::ModalResult::Yes)
        return false;
    // Left pending on Trans_Up: the exam's own delete commits both, or a
    // failure rolls both back.
    FUtil->SQL_Del_Lixo(false, QStringLiteral("EXAMES_DA_SELECAO_DE_EXAMES"), {QStringLiteral("cod_exame")},
                        {QString::number(Codigo)}, &DmDB->Trans_Up);
    return true;
}

void TFrExames::BtSelecoesClick()
{
    if (BtSelecoes->isEnabled() && Abre_Selecoes)
        Abre_Selecoes();
}

void TFrExames::BtGerar_ExameClick()
{
    if (BtGerar_Exame->isEnabled() && Abre_Pedido_Exame)
        Abre_Pedido_Exame();
}
