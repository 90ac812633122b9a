#include "agenda/dayview/obs.h"
#include "agenda/dmopcoes_agenda.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/agendastate.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFObs *FObs = nullptr;

TFObs *Cria_FObs() { return Cria_Forma_Unica(FObs); }

TFObs::TFObs(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FObs"));
    setWindowTitle(QStringLiteral("Observação do dia"));
    MeObs = new QPlainTextEdit(this);
    MeObs->setObjectName(QStringLiteral("MeObs"));
    btconfirmar = new ui::BitBtn(QStringLiteral("Confirmar"), this);
    btconfirmar->setObjectName(QStringLiteral("btconfirmar"));
    btvoltar = new ui::BitBtn(QStringLiteral("Voltar"), this);
    btvoltar->setObjectName(QStringLiteral("btvoltar"));
    btvoltar->setToolTip(QStringLiteral("Voltar"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(MeObs);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(btconfirmar);
    b->addWidget(btvoltar);
    l->addLayout(b);
    setFixedSize(420, 260);
    connect(btconfirmar, &QPushButton::clicked, this, ui::guarded(this, &TFObs::btconfirmarClick));
    connect(btvoltar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
}

void TFObs::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        Carrega();
        MeObs->setFocus();
    });
}

void TFObs::Carrega()
{
    MeObs->clear();
    Cod_Obs = -1;
    db::Query &q = DmOpcoes_Agenda->Qy_get_obs2;
    q.close();
    q.setParam(QStringLiteral("cod_medico"), Agenda_Estado()->Cod_Medico());
    q.setParam(QStringLiteral("data"), Agenda_Estado()->Data());
    TFUtil::Abre(&q);
    if (!q.isEmpty()) {
        Cod_Obs = q.field(QStringLiteral("COD_OBS")).asInteger();
        MeObs->setPlainText(q.field(QStringLiteral("OBS")).asString());
    }
    q.close();
}

void TFObs::btconfirmarClick()
{
    DmOpcoes_Agenda->Insere_Altera_obs(Cod_Obs, Agenda_Estado()->Cod_Medico(), Agenda_Estado()->Data(),
                                       MeObs->toPlainText());
    accept();
}
