#include "core/recados/dmlembretes.h"
#include "core/session/sessao.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "core/family/insere_altera.h"
#include "core/shell/principal.h"
#include "platform/db/dberror.h"
#include "platform/db/unitofwork.h"

TDmLembretes *DmLembretes = nullptr;

namespace {
int usuarioLogado() { return session().Usuario_Logado.Cod; }
} // namespace

TDmLembretes::TDmLembretes(QObject *parent)
    : QObject(parent), Qy_Lembretes(&DmDB->Trans), Qy_Lista(&DmDB->Trans), Ds_Lista(&Qy_Lista), Qy_Ins(&DmDB->Trans_Up),
      Qy_Up(&DmDB->Trans_Up)
{
    setObjectName(QStringLiteral("DmLembretes"));

    // The key breaks ties between messages of the same minute, so the
    // unread window always walks them in the same order.
    Qy_Lembretes.setName(QStringLiteral("Qy_Lembretes"));
    Qy_Lembretes.setSqlLines({QStringLiteral("select l.cod_lembrete, l.descricao, l.data, l.cod_usuario, u.nome as usuario, "
                                             "l.lido, l.cod_usuario2"),
                              QStringLiteral("from Lembretes l, usuarios u"),
                              QStringLiteral("where u.cod_usuario=l.cod_usuario2"),
                              QStringLiteral("and l.cod_usuario=:cod_usuario"), QStringLiteral("and lido<>'S'"),
                              QString(), QStringLiteral("order by l.data, l.cod_lembrete")});

    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    Qy_Lista.setSqlLines({QStringLiteral("select l.data, u2.nome as usuario_de, u.nome as usuario_para, l.lido, "
                                         "l.cod_lembrete, l.descricao, l.cod_usuario, l.cod_usuario2"),
                          QStringLiteral("from Lembretes l, usuarios u, usuarios u2"),
                          QStringLiteral("where u.cod_usuario=l.cod_usuario"),
                          QStringLiteral("and u2.cod_usuario=l.cod_usuario2"), QString(),
                          QStringLiteral("order by l.data, l.cod_lembrete")});
    Qy_Lista.fieldMeta(QStringLiteral("DATA")).displayLabel = QStringLiteral("Data");
    Qy_Lista.fieldMeta(QStringLiteral("DATA")).displayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    Qy_Lista.fieldMeta(QStringLiteral("USUARIO_DE")).displayLabel = QStringLiteral("Do Usuário");
    Qy_Lista.fieldMeta(QStringLiteral("USUARIO_DE")).displayWidth = 30;
    Qy_Lista.fieldMeta(QStringLiteral("USUARIO_PARA")).displayLabel = QStringLiteral("Para o Usuário");
    Qy_Lista.fieldMeta(QStringLiteral("USUARIO_PARA")).displayWidth = 30;
    Qy_Lista.fieldMeta(QStringLiteral("LIDO")).displayLabel = QStringLiteral("Lido");
    for (const char *oculto : {"COD_LEMBRETE", "DESCRICAO", "COD_USUARIO", "COD_USUARIO2"})
        Qy_Lista.fieldMeta(QLatin1String(oculto)).visible = false;

    // The key comes back from the insert itself: several workstations write
    // messages at once.
    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    Qy_Ins.setSqlLines({QStringLiteral("insert into lembretes (data, descricao, cod_usuario, lido, cod_usuario2)"),
                        QStringLiteral("values (:data, :descricao, :cod_usuario, 'N', :cod_usuario2)"),
                        QStringLiteral("returning cod_lembrete")});
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    Qy_Up.setSqlLines({QStringLiteral("update lembretes"),
                       QStringLiteral("set data = :data, descricao = :descricao, cod_usuario = :cod_usuario"),
                       QStringLiteral("where (cod_lembrete = :cod_lembrete)")});
}

TDmLembretes::~TDmLembretes()
{
    if (DmLembretes == this)
        DmLembretes = nullptr;
}

int TDmLembretes::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Usuario,
                                int Cod_Usuario2, const QDateTime &Data, const QString &Descricao,
                                db::LoadedRow *Carregado)
{
    Valores_Registro valores{{QStringLiteral("cod_usuario"), Cod_Usuario},
                             {QStringLiteral("data"), Valor_Data(Data)},
                             {QStringLiteral("descricao"), Descricao}};
    // The update has no sender: whoever wrote the message stays its sender.
    if (!Alterar)
        valores.append({QStringLiteral("cod_usuario2"), Cod_Usuario2});
    int codigo = -2;
    try {
        codigo = Insere_Altera_Registro(Qy_Ins, Qy_Up, QStringLiteral("LEMBRETES"), QStringLiteral("cod_lembrete"),
                                        Atualizar, Commit, Alterar, Codigo, valores, Carregado);
    } catch (const db::DbError &e) {
        // A user deleted at another workstation meanwhile: which one decides
        // what the user reads.
        if (!e.isForeignKeyViolation())
            throw;
        throw e.withMessage(Usuario_Existe(Cod_Usuario) ? Texto_Remetente_Excluido() : Texto_Destinatario_Excluido());
    }
    if (codigo != -2 && Commit)
        Abre_Qy_Lembrete();
    return codigo;
}

bool TDmLembretes::Usuario_Existe(int Cod_Usuario)
{
    return db::firstValue(DmDB->Trans, QStringLiteral("select count(*) from usuarios where cod_usuario = :cod"),
                          {{QStringLiteral("cod"), Cod_Usuario}})
               .toInt() > 0;
}

QString TDmLembretes::Texto_Destinatario_Excluido()
{
    return QString::fromUtf8("O usuário para quem é o recado não existe mais (foi excluído em outro computador); "
                             "o recado não foi enviado.");
}

QString TDmLembretes::Texto_Remetente_Excluido()
{
    return QString::fromUtf8("O seu usuário foi excluído em outro computador; o recado não foi enviado.");
}

void TDmLembretes::Abre_Qy_Lembrete()
{
    Qy_Lembretes.close();
    Qy_Lembretes.setParam(QStringLiteral("cod_usuario"), usuarioLogado());
    TFUtil::Abre(&Qy_Lembretes);
    if (Qy_Lembretes.isEmpty()) {
        m_qtd = 0;
    } else {
        Qy_Lembretes.last();
        m_qtd = Qy_Lembretes.recNo();
    }
    if (FPrincipal) {
        FPrincipal->Qtd_Recados = m_qtd;
        if (FPrincipal->Status)
            FPrincipal->Status->repaint();
    }
}

void TDmLembretes::Marca_Lido(int Cod_Lembrete, bool Lido)
{
    FUtil->SQL_Up_Campo_Especifico(true, QStringLiteral("lembretes"), QStringLiteral("lido"),
                                   Lido ? QStringLiteral("S") : QStringLiteral("N"), Cod_Lembrete, &DmDB->Trans_Up);
}
