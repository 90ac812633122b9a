/*
 * A dialog that chooses what a patient printout includes — the data sheet and each
 * additional-information text the user may read — and remembers those ticks per computer in a
 * small file. Imprime_Ficha sets Modo_Chamada and Formulario and shows the dialog modally. Showing
 * it runs FormShow, which restores the ticks and builds one box per option, and closing it runs
 * done, which saves them. BtImprimirClick calls Monta_Dados, which reads either the open patient
 * form (mode "FCAD_PACIENTES") or every patient in DmPacientes->Qy_Lista, and hands the result to
 * TQrEvolucao for the preview.
 */
#include "patients/evolucao/imp_evolucao.h"
#include "core/session/sessao.h"
#include "core/family/editdialog.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "printing/preview/visualizacao.h"
#include "patients/cad_pacientes.h"
#include "patients/dmpacientes.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/maskedit.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include "core/controls/checkdocedit.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QShowEvent>
#include <QTextStream>
#include <QVBoxLayout>

TFImp_Evolucao *FImp_Evolucao = nullptr;

TFImp_Evolucao *Cria_FImp_Evolucao() { return Cria_Forma_Unica(FImp_Evolucao); }

namespace {

QString U(const char *s) { return QString::fromUtf8(s); }
// One "S" or "N" per box is the format of the options file; FormShow reads it back by comparing
// with "S".
QString S(bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); }

// The clinical text of a memo of the patient form, whatever its kind.
QString textoDe(const QObject *memo) { return memo ? memo->property("plainText").toString() : QString(); }

// The additional-information text a user may read: his own when texts are
// separated per doctor, the shared one (-1) otherwise.
int medicoDosTextos()
{
    // -1 stands for the shared texts; otherwise it is the logged user's code, used to filter
    // info_adicionais by cod_medico.
    return session().Opcao_Separar_Info_Adicional ? session().Usuario_Logado.Cod : -1;
}

} // namespace

TFImp_Evolucao::TFImp_Evolucao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FImp_Evolucao"));
    setWindowTitle(U("Impressão"));
    auto *layout = new QVBoxLayout(this);
    CkFicha = new QCheckBox(QStringLiteral("FICHA DO PACIENTE"), this);
    CkFicha->setObjectName(QStringLiteral("CkFicha"));
    layout->addWidget(CkFicha);
    auto *rolagem = new QScrollArea(this);
    rolagem->setWidgetResizable(true);
    m_area = new QWidget;
    m_area->setLayout(new QVBoxLayout);
    m_area->layout()->setAlignment(Qt::AlignTop);
    rolagem->setWidget(m_area);
    layout->addWidget(rolagem, 1);
    auto *barra = new QHBoxLayout;
    BtImprimir = new ui::BitBtn(QStringLiteral("Imprimir"), this);
    BtImprimir->setObjectName(QStringLiteral("BtImprimir"));
    BtCancelar = new ui::BitBtn(QStringLiteral("Cancelar"), this);
    BtCancelar->setObjectName(QStringLiteral("BtCancelar"));
    for (auto *b : {BtImprimir, BtCancelar}) {
        b->setAutoDefault(false);
        barra->addWidget(b);
    }
    layout->addLayout(barra);
    connect(BtImprimir, &QPushButton::clicked, this, ui::guarded([this] { BtImprimirClick(); }));
    connect(BtCancelar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
    resize(280, 420);
}

TFImp_Evolucao::~TFImp_Evolucao() = default;

bool TFImp_Evolucao::Pode_Ver_Textos()
{
    // Either right is enough: the access flag or being an administrator.
    return session().Usuario_Logado.Acesso_Info_Adicional || session().Usuario_Logado.Administrador;
}

QString TFImp_Evolucao::arquivoOpcoes() const
{
    // A file kept per computer, so each workstation remembers its own ticks.
    return session().Arquivo_Por_Computador(QStringLiteral("_form_imp_evolucao.ini"));
}

void TFImp_Evolucao::showEvent(QShowEvent *e)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(e);
        // Only shows requested by the program rebuild the boxes; a spontaneous show from the
        // window system keeps the current ticks.
        if (!e->spontaneous())
            FormShow();
    });
}

void TFImp_Evolucao::FormShow()
{
    QStringList linhas;
    QFile f(arquivoOpcoes());
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&f);
        while (!in.atEnd())
            linhas << in.readLine().trimmed();
    }
    // A missing line ticks its box.
    auto marcado = [&linhas](int i) { return i >= linhas.size() || linhas[i] == QLatin1String("S"); };
    CkFicha->setChecked(marcado(0));
    // Boxes from an earlier showing are deleted before the list is rebuilt, so they never pile up.
    qDeleteAll(Caixas_Info);
    Caixas_Info.clear();
    // The clinical texts are for the users who may read them: the others
    // get the data sheet only.
    if (!Pode_Ver_Textos())
        return;
    db::Query q(&DmDB->Trans);
    q.setSql(QStringLiteral("select cod, descricao from opcoes_info_adicionais order by descricao"));
    TFUtil::Abre(&q);
    // Line i+1 of the file belongs to the i-th option in description order, so adding or renaming
    // an option shifts which saved tick each box gets.
    for (int i = 0; !q.eof(); q.next(), ++i) {
        auto *c = new QCheckBox(q.field(1).asString(), m_area);
        c->setObjectName(QStringLiteral("ckInfo%1").arg(i));
        c->setMinimumWidth(230);
        // The tag carries the option's code, which Monta_Dados uses to find its texts.
        ui::setTag(c, q.field(0).asInteger());
        c->setChecked(marcado(i + 1));
        m_area->layout()->addWidget(c);
        Caixas_Info << c;
    }
}

void TFImp_Evolucao::done(int r)
{
    // Without a per-computer file name, nothing is saved.
    if (!arquivoOpcoes().isEmpty()) {
        // QSaveFile writes to a temporary file and replaces the old one only on commit, so a
        // failed write leaves the previous ticks intact.
        QSaveFile f(arquivoOpcoes());
        if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
            QTextStream out(&f);
            // Same order as FormShow reads: the data sheet first, then each option box.
            out << S(CkFicha->isChecked()) << '\n';
            for (QCheckBox *c : std::as_const(Caixas_Info))
                out << S(c->isChecked()) << '\n';
            out.flush();
            f.commit();
        }
    }
    QDialog::done(r);
}

namespace {

// A masked edit's text, or nothing when only its mask is there.
QString digitado(const QString &t)
{
    // Example: a mask with nothing typed, such as "(  )    -", has no letter or digit and yields
    // empty; "(11) 5555" comes back trimmed.
    for (const QChar c : t)
        if (c.isLetterOrNumber())
            return t.trimmed();
    return QString();
}

// The data sheet of one patient as the database holds him.
TFicha_Paciente fichaDoBanco(db::Query &q)
{
    auto t = [&q](const char *c) { return q.field(QString::fromLatin1(c)).asString(); };
    TFicha_Paciente f;
    f.num_registro = t("NUM_REGISTRO");
    f.tipo_sanguineo = t("TIPO_SANGUINEO");
    f.nome = t("NOME");
    // Any value other than "M", empty included, prints as FEMININO.
    f.sexo = t("SEXO") == QLatin1String("M") ? QStringLiteral("MASCULINO") : QStringLiteral("FEMININO");
    const QDate nasc = q.field(QStringLiteral("DATA_NASC")).asDate();
    // The age in years is added after the date, computed from the start of the birth day to now.
    if (nasc.isValid())
        f.data_nasc = nasc.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" (") +
                      QString::number(TFUtil::Calcula_Idade(nasc.startOfDay(), QDateTime::currentDateTime())) +
                      QStringLiteral(" Anos)");
    f.convenio = t("CONVENIO");
    f.rg = t("RG");
    f.cpf = digitado(t("CPF"));
    f.endereco = t("ENDERECO");
    f.bairro = t("BAIRRO");
    f.cidade = t("CIDADE");
    f.estado = t("ESTADO");
    f.cep = digitado(t("CEP"));
    // Phone and mobile are joined by three spaces; the final trim means one missing number leaves
    // no stray padding.
    f.fones = (digitado(t("FONE")) + QStringLiteral("   ") + digitado(t("CELULAR"))).trimmed();
    f.estado_civil = t("ESTADO_CIVIL");
    f.cor = t("COR");
    f.naturalidade = t("NATURALDE");
    f.email = t("EMAIL");
    f.profissao = t("PROFISSAO");
    // Each suffix in TDmPacientes::Antecedentes names a pair of columns: A_ for the "S"/"N" tick
    // and B_ for its text.
    for (size_t i = 0; i < TDmPacientes::Antecedentes.size(); ++i) {
        const QString suf = QString::fromLatin1(TDmPacientes::Antecedentes[i]);
        f.a[i] = q.field(QStringLiteral("A_") + suf).asString() == QLatin1String("S");
        f.b[i] = q.field(QStringLiteral("B_") + suf).asString();
    }
    return f;
}

// The data sheet as the patient form holds it now, saved or not.
TFicha_Paciente fichaDoFormulario(const TFCad_Pacientes *p)
{
    TFicha_Paciente f;
    f.num_registro = p->ednum_registro->text();
    f.tipo_sanguineo = p->EdTipo_Sanguineo->text();
    f.nome = p->ednome->text();
    f.sexo = p->CkMasculino->isChecked() ? QStringLiteral("MASCULINO") : QStringLiteral("FEMININO");
    if (!p->EdData_Nasc->isEmpty())
        f.data_nasc = p->EdData_Nasc->text() + QStringLiteral(" (") + p->LbAnos->text() + QStringLiteral(")");
    f.convenio = p->EdConvenio->currentText();
    f.rg = p->edrg->text();
    f.cpf = digitado(p->edcpf->text());
    f.endereco = p->edendereco->text();
    f.bairro = p->edbairro->text();
    f.cidade = p->edcidade->text();
    f.estado = p->EdEstado->text();
    f.cep = digitado(p->edcep->text());
    f.fones = (digitado(p->EdFone->text()) + QStringLiteral("   ") + digitado(p->EdCelular->text())).trimmed();
    f.estado_civil = p->EdEstado_Civil->currentText();
    f.cor = p->EdCor->currentText();
    f.naturalidade = p->EdNaturalde->text();
    f.email = p->edemail->text();
    f.profissao = p->EdProfissao->text();
    // The form's arrays are read at a fixed size of 16, filling f.a and f.b index by index.
    for (int i = 0; i < 16; ++i) {
        f.a[i] = p->ckAntecedentes[i]->isChecked();
        f.b[i] = p->EdAntecedentes[i]->text();
    }
    return f;
}

} // namespace

bool TFImp_Evolucao::Monta_Dados(QList<TPaciente_Impresso> *Pacientes)
{
    Pacientes->clear();
    QList<QPair<int, QString>> opcoes;  // code, caption of each ticked box
    // Re-checked here, so a user without the right never gets texts, whatever boxes exist.
    if (Pode_Ver_Textos())
        for (QCheckBox *c : std::as_const(Caixas_Info))
            if (c->isChecked())
                opcoes.append({ui::tag(c), c->text()});
    const int medico = medicoDosTextos();

    if (Modo_Chamada == QLatin1String("FCAD_PACIENTES")) {
        // Without a form there is nothing to print in this mode.
        if (!Formulario)
            return false;
        TPaciente_Impresso p;
        p.cod = 0;
        p.ficha = fichaDoFormulario(Formulario);
        p.nome = p.ficha.nome;
        for (const auto &[cod, titulo] : std::as_const(opcoes)) {
            // The page of that option as the form shows it, with its new
            // entry on top; the stored text when the form has no such page.
            const QObject *historico = Formulario->findChild<QObject *>(QStringLiteral("edmemo%1").arg(cod));
            const QObject *novo = Formulario->findChild<QObject *>(QStringLiteral("edmemo_novo%1").arg(cod));
            QString texto;
            if (historico) {
                texto = textoDe(historico);
                const QString entrada = textoDe(novo);
                // A blank new entry is not put above the history.
                if (!entrada.trimmed().isEmpty())
                    texto = entrada + QLatin1Char('\n') + texto;
            } else if (Formulario->Codigo_Registro > 0) {
                db::Query q(&DmDB->Trans);
                q.setSql(QStringLiteral("select first 1 texto from info_adicionais where cod_paciente = :p and cod_opcao = :o "
                                        "and cod_medico = :m order by cod"));
                q.setParam(QStringLiteral("p"), Formulario->Codigo_Registro);
                q.setParam(QStringLiteral("o"), cod);
                q.setParam(QStringLiteral("m"), medico);
                TFUtil::Abre(&q);
                texto = q.isEmpty() ? QString() : q.field(0).asString();
            }
            p.secoes.append({titulo, texto});
        }
        Pacientes->append(p);
        return true;
    }

    // The listed patients, one by one: however long the list, no statement
    // grows with it.
    db::Query &lista = DmPacientes->Qy_Lista;
    // An inactive or empty list shows a message and prints nothing.
    if (!lista.active() || lista.isEmpty()) {
        ui::Messages::information(U("Não há pacientes listados para imprimir."), this);
        return false;
    }
    // Everything is fetched first, so fetchedCount covers the whole list rather than just the rows
    // already loaded.
    lista.fetchAll();
    const int colCod = lista.fieldIndex(QStringLiteral("COD"));
    db::Query dados(&DmDB->Trans);
    dados.setSql(QStringLiteral("select * from pacientes where cod = :cod"));
    db::Query textos(&DmDB->Trans);
    textos.setSql(QStringLiteral("select cod_opcao, texto from info_adicionais where cod_paciente = :cod "
                                 "and cod_medico = :medico order by cod"));
    // Both queries are prepared once and only get new parameters on each pass.
    for (int r = 0; r < lista.fetchedCount(); ++r) {
        TPaciente_Impresso p;
        p.cod = lista.valueAt(r, colCod).toInt();
        dados.close();
        dados.setParam(QStringLiteral("cod"), p.cod);
        dados.open();
        if (dados.isEmpty())
            continue;  // deleted meanwhile
        p.ficha = fichaDoBanco(dados);
        p.nome = p.ficha.nome;
        QHash<int, QString> porOpcao;
        if (!opcoes.isEmpty()) {
            textos.close();
            textos.setParam(QStringLiteral("cod"), p.cod);
            textos.setParam(QStringLiteral("medico"), medico);
            textos.open();
            // Rows come in cod order, and only the first text of each option is kept.
            for (; !textos.eof(); textos.next())
                if (!porOpcao.contains(textos.field(0).asInteger()))
                    porOpcao.insert(textos.field(0).asInteger(), textos.field(1).asString());
        }
        for (const auto &[cod, titulo] : std::as_const(opcoes))
            p.secoes.append({titulo, porOpcao.value(cod)});
        Pacientes->append(p);
    }
    dados.close();
    textos.close();
    // Returns the list to its first row after it has been read through.
    lista.first();
    return true;
}

bool TFImp_Evolucao::BtImprimirClick()
{
    QList<TPaciente_Impresso> pacientes;
    if (!Monta_Dados(&pacientes))
        return false;
    TQrEvolucao qr;
    qr.Modo_Chamada = Modo_Chamada;
    qr.Ficha = CkFicha->isChecked();
    // A file named sem_antecedentes.ini beside the program turns the medical history section off.
    qr.Antecedentes = !QFile::exists(Session::Arquivo_Programa(QStringLiteral("sem_antecedentes.ini")));
    const QString logo = session().Arquivo_Dados(QStringLiteral("logo.bmp"));
    // The logo is optional; it is used only when the data file exists.
    if (!logo.isEmpty() && QFile::exists(logo))
        qr.Logo = QImage(logo);
    Visualizacao = Abre_Visualizacao(qr.Monta(pacientes));
    // Over the patient form (a modal dialog) a plain window gets no input:
    // the preview takes its place on top until it is closed.
    if (Modo_Chamada == QLatin1String("FCAD_PACIENTES")) {
        Visualizacao->hide();
        Visualizacao->setWindowModality(Qt::ApplicationModal);
        Visualizacao->showMaximized();
    }
    // Accepting closes the dialog through done, which saves the ticks.
    accept();
    return true;
}

void Imprime_Ficha(const QString &Modo_Chamada, TFCad_Pacientes *Formulario)
{
    // The form pointer may be null; in the patient-form mode Monta_Dados then prints nothing.
    TFImp_Evolucao *d = Cria_FImp_Evolucao();
    d->Modo_Chamada = Modo_Chamada;
    d->Formulario = Formulario;
    Mostra_Modal(d);
}
