/*
 * Shows and saves the note of the agenda state's doctor on the agenda state's day. Showing the
 * dialog runs Carrega, which reads the note through DmOpcoes_Agenda's query into the memo and
 * keeps the row it read in m_carregado. Confirm writes the memo through that loaded row. When
 * another workstation changed or deleted the row in the meantime, the typed text stays and the
 * refusal is marked and told instead of closing.
 */
#include "agenda/dayview/obs.h"
#include "agenda/dmopcoes_agenda.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/agendastate.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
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
    // Ties the memo to the OBS field of m_carregado under the label used in messages; showMarks
    // and tellRefusal below work through this binding, so it has to exist before the first
    // Carrega.
    m_campos.bind(&m_carregado, QStringLiteral("OBS"), MeObs, QStringLiteral("Observação do dia"));
    connect(btconfirmar, &QPushButton::clicked, this, ui::guarded(this, &TFObs::btconfirmarClick));
    connect(btvoltar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
}

void TFObs::showEvent(QShowEvent *event)
{
    // The whole show, load included, runs inside deliverErrors, so a failing query is reported
    // instead of leaving the event handler.
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        Carrega();
        MeObs->setFocus();
    });
}

void TFObs::Carrega()
{
    // Cleared first, so a day without a note shows an empty memo with Cod_Obs at -1, which the
    // confirm reads as "no row yet".
    MeObs->clear();
    Cod_Obs = -1;
    QVariant obs;
    db::Query &q = DmOpcoes_Agenda->Qy_get_obs2;
    q.close();
    q.setParam(QStringLiteral("cod_medico"), Agenda_Estado()->Cod_Medico());
    q.setParam(QStringLiteral("data"), Agenda_Estado()->Data());
    TFUtil::Abre(&q);
    if (!q.isEmpty()) {
        Cod_Obs = q.field(QStringLiteral("COD_OBS")).asInteger();
        obs = q.field(QStringLiteral("OBS")).value();
        MeObs->setPlainText(q.field(QStringLiteral("OBS")).asString());
    }
    q.close();
    // The key and text just read, or -1 and a null value, become the baseline the confirm writes
    // against.
    m_carregado = TDmOpcoes_Agenda::Carrega_obs(Cod_Obs, obs);
    m_campos.showMarks();
}

void TFObs::btconfirmarClick()
{
    const QString assunto = QStringLiteral("Este registro");
    try {
        Cod_Obs = DmOpcoes_Agenda->Insere_Altera_obs(Cod_Obs, Agenda_Estado()->Cod_Medico(), Agenda_Estado()->Data(),
                                                     MeObs->toPlainText(), &m_carregado);
    } catch (const db::ChangedElsewhere &recusa) {
        // What the user typed stays in the memo either way.
        if (recusa.deleted()) {
            // Gone there: a second confirm writes this text as the day's note.
            Cod_Obs = -1;
            m_carregado = TDmOpcoes_Agenda::Carrega_obs(Cod_Obs, QVariant());
            m_campos.showMarks();
            m_campos.tellRefusal(db::RowWrite::Deleted, assunto, this);
            return;
        }
        // Cod_Obs is taken from the first key value of m_carregado, which the write was handed by
        // pointer, so a second confirm targets the row m_carregado now names.
        Cod_Obs = m_carregado.key().value(0).second.toInt();
        m_campos.showMarks();
        m_campos.tellRefusal(db::RowWrite::ChangedElsewhere, assunto, this);
        return;
    }
    m_campos.showMarks();
    accept();
}
