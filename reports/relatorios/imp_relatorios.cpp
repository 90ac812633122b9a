/*
 * Builds the period dialogs of three management reports, plus the mailing-label printout.
 * TFImp_Base lays out the two dates, an optional doctor lookup and the Imprimir/Voltar buttons.
 * FormShow fills in the current month, and BtImprimirClick checks the fields, calls the subclass's
 * Imprime and then accepts. Each Imprime rewrites its query's period lines, sets the parameters,
 * opens the query, copies its rows with Le_Linhas and hands the laid-out document to
 * relatorios::Visualiza. Each Cria_ function passes its own file-level pointer to
 * Cria_Forma_Unica.
 */
#include "reports/relatorios/imp_relatorios.h"
#include "agenda/dmagenda.h"
#include "core/family/editdialog.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/users/dmusuarios.h"
#include "reports/relatorios/relatorios.h"
#include "patients/dmpacientes.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/messages.h"
#include "platform/ui/switches.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Turns UTF-8 literals into QStrings, so accented texts such as "Impressão" keep their letters.
QString U(const char *t) { return QString::fromUtf8(t); }

// One pointer per dialog kind, given to Cria_Forma_Unica; each starts null.
TFImp_Consultas *consultas = nullptr;
TFImp_Procedimentos *procedimentos = nullptr;
TFImp_Pacientes_Medico *pacientes = nullptr;

ui::BitBtn *botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new ui::BitBtn(texto, pai);
    // The object name lets the button be found by name.
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

// Opens a report query in its period (and for its doctor).
void abre(db::Query &q, const QDate &De, const QDate &Ate, int Cod_Medico = -1)
{
    // The query is closed before its period and doctor parameters change.
    q.close();
    relatorios::Define_Periodo(q, De, Ate);
    // A negative code leaves cod_medico unset; the consultations report calls with the default -1.
    if (Cod_Medico >= 0)
        q.setParam(QStringLiteral("cod_medico"), Cod_Medico);
    TFUtil::Abre(&q);
}

} // namespace

TFImp_Base::TFImp_Base(bool ComMedico, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(U("Impressão"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    auto *grupo = new QGroupBox(U(" Dados para a Impressão "), this);
    auto *g = new QGridLayout(grupo);
    EdData1 = new ui::DateEdit(grupo);
    EdData1->setObjectName(QStringLiteral("EdData1"));
    EdData2 = new ui::DateEdit(grupo);
    EdData2->setObjectName(QStringLiteral("EdData2"));
    g->addWidget(new QLabel(QStringLiteral("Data Inicial:"), grupo), 0, 0);
    g->addWidget(EdData1, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Data Final:"), grupo), 1, 0);
    g->addWidget(EdData2, 1, 1);
    // Without a doctor, EdMedico stays null, and Medico, Cod_Medico and BtImprimirClick all test
    // for that.
    if (ComMedico) {
        EdMedico = new ui::LookupCombo(grupo);
        EdMedico->setObjectName(QStringLiteral("EdMedico"));
        // With no users module the combo gets no lookup source.
        if (DmUsuarios)
            EdMedico->setLookupSource(&DmUsuarios->Qy_Medicos, QStringLiteral("COD_USUARIO"), QStringLiteral("NOME"));
        g->addWidget(new QLabel(U("Médico:"), grupo), 2, 0);
        g->addWidget(EdMedico, 2, 1);
    }
    raiz->addWidget(grupo);
    auto *fim = new QHBoxLayout;
    fim->addStretch();
    BtImprimir = botao(this, "BtImprimir", QStringLiteral("Imprimir"));
    BtVoltar = botao(this, "BtVoltar", QStringLiteral("Voltar"));
    fim->addWidget(BtImprimir);
    fim->addWidget(BtVoltar);
    raiz->addLayout(fim);
    connect(BtImprimir, &QPushButton::clicked, this, ui::guarded(this, &TFImp_Base::BtImprimirClick));
    connect(BtVoltar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
}

void TFImp_Base::FormShow()
{
    if (FUtil)
        FUtil->Configura_Teclado_Form(this);
    // Hoje, when set, replaces the system date. addMonths(1).addDays(-1) lands on the month's last
    // day whatever its length: a day in February of a leap year gives the 1st to the 29th.
    const QDate hoje = Hoje ? Hoje() : QDate::currentDate();
    const QDate primeiro(hoje.year(), hoje.month(), 1);
    EdData1->setDate(primeiro);
    EdData2->setDate(primeiro.addMonths(1).addDays(-1));
    // The doctors' query is opened only when it is not already active, so the lookup has rows to
    // show.
    if (EdMedico && DmUsuarios && !DmUsuarios->Qy_Medicos.active())
        TFUtil::Abre(&DmUsuarios->Qy_Medicos);
    EdData1->setFocus();
}

QString TFImp_Base::Medico() const { return EdMedico ? EdMedico->displayText() : QString(); }
// -1 when there is no doctor combo, which abre then skips.
int TFImp_Base::Cod_Medico() const { return EdMedico ? EdMedico->keyValue().toInt() : -1; }
// The text shown in the two date edits, not the dates reformatted.
QString TFImp_Base::Periodo() const { return EdData1->text() + U(" até ") + EdData2->text(); }

void TFImp_Base::BtImprimirClick()
{
    // The checks run in order: first date, second date, then the doctor. Printing stops at the
    // first one Alerta reports.
    if (FUtil->Alerta(!EdData1->date().isValid(), U("Data inicial inválida."), ui::MsgType::Information, EdData1))
        return;
    if (FUtil->Alerta(!EdData2->date().isValid(), U("Data final inválida."), ui::MsgType::Information, EdData2))
        return;
    // A key of 0 or less counts as no doctor chosen.
    if (EdMedico &&
        FUtil->Alerta(Cod_Medico() <= 0, U("Você deve informar o médico."), ui::MsgType::Information, EdMedico))
        return;
    Imprime();
    // The dialog closes only after Imprime has returned.
    accept();
}

TFImp_Consultas::TFImp_Consultas(QWidget *parent) : TFImp_Base(false, parent)
{
    setObjectName(QStringLiteral("FImp_Consultas"));
}

void TFImp_Consultas::Imprime()
{
    db::Query &q = DmAgenda->Qy_Relatorio;
    q.close();
    relatorios::Poe_Periodo(q, 6, QStringLiteral("a.data"));
    abre(q, EdData1->date(), EdData2->date());
    const QList<relatorios::Linha> linhas = relatorios::Le_Linhas(q);
    relatorios::Visualiza(relatorios::Documento_Consultas(linhas));
}

TFImp_Procedimentos::TFImp_Procedimentos(QWidget *parent) : TFImp_Base(true, parent)
{
    setObjectName(QStringLiteral("FImp_Procedimentos"));
    CkFones = new QCheckBox(QStringLiteral("Mostrar telefone e e-mail dos pacientes"), this);
    CkFones->setObjectName(QStringLiteral("CkFones"));
    // Index 1 of the root layout puts the check box between the group box and the button row.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, CkFones);
}

void TFImp_Procedimentos::Imprime()
{
    db::Query &q = DmPacientes->Qy_rel_procedimentos;
    q.close();
    relatorios::Poe_Periodo(q, 5, QStringLiteral("ep.data"));
    // Both lines use the same :data_inicial and :data_final parameters, so one Define_Periodo call
    // sets both periods.
    relatorios::Poe_Periodo(q, 16, QStringLiteral("a.data"));
    abre(q, EdData1->date(), EdData2->date(), Cod_Medico());
    const QList<relatorios::Linha> linhas = relatorios::Le_Linhas(q);
    // CkFones decides whether the telephone and e-mail columns are laid out.
    relatorios::Visualiza(relatorios::Documento_Procedimentos(linhas, Medico(), Periodo(), CkFones->isChecked()));
}

TFImp_Pacientes_Medico::TFImp_Pacientes_Medico(QWidget *parent) : TFImp_Base(true, parent)
{
    setObjectName(QStringLiteral("FImp_Pacientes_Medico"));
}

void TFImp_Pacientes_Medico::Imprime()
{
    db::Query &q = DmPacientes->Qy_rel_pacientes_medico;
    q.close();
    relatorios::Poe_Periodo(q, 4, QStringLiteral("ep.data"));
    relatorios::Poe_Periodo(q, 19, QStringLiteral("a.data"));
    abre(q, EdData1->date(), EdData2->date(), Cod_Medico());
    const QList<relatorios::Linha> linhas = relatorios::Le_Linhas(q);
    relatorios::Visualiza(relatorios::Documento_Pacientes_Medico(linhas, Medico(), Periodo()));
}

TFImp_Consultas *Cria_FImp_Consultas() { return Cria_Forma_Unica(consultas); }
TFImp_Procedimentos *Cria_FImp_Procedimentos() { return Cria_Forma_Unica(procedimentos); }
TFImp_Pacientes_Medico *Cria_FImp_Pacientes_Medico() { return Cria_Forma_Unica(pacientes); }

void Imprime_Mala_Direta()
{
    if (!DmPacientes)
        return;
    db::Query &q = DmPacientes->Qy_Lista;
    // Nothing is printed when the list's query is closed or empty.
    if (!q.active() || q.isEmpty())
        return;
    relatorios::Visualiza(relatorios::Documento_Mala_Direta(relatorios::Le_Linhas(q)));
}
