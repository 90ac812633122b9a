#include "core/recados/frlembretes.h"
#include "core/recados/cad_lembretes.h"
#include "core/shell/dmdb.h"
#include "core/recados/dmlembretes.h"
#include "core/futil/futil.h"
#include "core/shell/principal.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/props.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

TFrLembretes *FrLembretes = nullptr;

TFrLembretes::TFrLembretes(QWidget *parent) : TFrLista(parent)
{
    setObjectName(QStringLiteral("FrLembretes"));
    ui::setHint(this, QStringLiteral("Recados"));
    ednome = Adiciona_Campo_Pesquisa(QStringLiteral("Desc.:"), QStringLiteral("ednome"), false);

    auto *lido = new QGroupBox(QStringLiteral(" Lido "), GbPesquisa);
    lido->setObjectName(QStringLiteral("GbLido"));
    auto *lidoLayout = new QHBoxLayout(lido);
    RbNao = new QRadioButton(QStringLiteral("Não"), lido);
    RbNao->setObjectName(QStringLiteral("RbNao"));
    ui::setHint(RbNao, QStringLiteral("padrao"));
    RbSim = new QRadioButton(QStringLiteral("Sim"), lido);
    RbSim->setObjectName(QStringLiteral("RbSim"));
    RbAmbos = new QRadioButton(QStringLiteral("Ambos"), lido);
    RbAmbos->setObjectName(QStringLiteral("RbAmbos"));
    RbNao->setChecked(true);
    for (QRadioButton *rb : {RbNao, RbSim, RbAmbos}) {
        lidoLayout->addWidget(rb);
        Registra_Campo_Pesquisa(rb);
        connect(rb, &QRadioButton::clicked, this, ui::guarded([this] { Atualiza_Lista(); }));
    }
    // The group sits among the search fields, before the two buttons.
    if (auto *pesquisa = qobject_cast<QHBoxLayout *>(GbPesquisa->layout()))
        pesquisa->insertWidget(1, lido);

    // Every button here changes data, "Abrir" included.
    ui::setTag(BtAlterar, 2);
    BtLido = Adiciona_Botao(QStringLiteral("Modificar Lido"), QStringLiteral("BtLido"), true);
    connect(BtLido, &QPushButton::clicked, this, ui::guarded(this, &TFrLembretes::BtLidoClick));

    // The delete of this frame recounts the unread messages afterwards.
    disconnect(BtExcluir, &QPushButton::clicked, this, nullptr);
    connect(BtExcluir, &QPushButton::clicked, this, ui::guarded(this, &TFrLembretes::BtExcluirClick));
}

TFrLembretes::~TFrLembretes()
{
    if (FrLembretes == this)
        FrLembretes = nullptr;
}

db::Query *TFrLembretes::Query_Lista() const { return &DmLembretes->Qy_Lista; }

TFrLista::Filtro TFrLembretes::Monta_Filtro()
{
    // The typed text travels as a parameter: a quote in it is just a
    // character to look for.
    Filtro f;
    if (!ednome->text().trimmed().isEmpty()) {
        f.Texto = QStringLiteral(" and l.descricao containing cast(:BUSCA_DESC as varchar(4000))");
        f.Parametros.insert(QStringLiteral("BUSCA_DESC"), ednome->text());
    }
    if (RbNao->isChecked())
        f.Texto += QStringLiteral(" and l.lido='N'");
    else if (RbSim->isChecked())
        f.Texto += QStringLiteral(" and l.lido='S'");
    return f;
}

TFCad_Base *TFrLembretes::Dialogo() { return Cria_FCad_Lembretes(); }

void TFrLembretes::BtExcluirClick()
{
    if (!Tem_Registros() || !BtExcluir->isEnabled())
        return;
    TFrLista::BtExcluirClick();
    DmLembretes->Abre_Qy_Lembrete();
}

void TFrLembretes::BtLidoClick()
{
    if (!Tem_Registros() || !BtLido->isEnabled())
        return;
    const int codigo = Codigo_Atual();
    const bool lido = Qy_Lista_Frame->field(QStringLiteral("LIDO")).asString() == QLatin1String("S");
    DmLembretes->Marca_Lido(codigo, !lido);
    DmLembretes->Abre_Qy_Lembrete();
    Atualiza_Lista();
    if (FPrincipal)
        FPrincipal->Timer_LembreteTimer();
}

bool TFrLembretes::eventFilter(QObject *watched, QEvent *event)
{
    return ui::filterDeliveringErrors([&] {
        if (watched == grid && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            if (BtExcluir->isEnabled())
                BtExcluirClick();
            return true;
        }
        return TFrLista::eventFilter(watched, event);
    });
}
