/*
 * Builds the patient list frame on the TFrLista family. The constructor lays out the search fields
 * and extra buttons, and points insert, open, delete, clear and the grid's double click at this
 * frame's own methods. Monta_Filtro turns the filled fields into SQL conditions and parameters for
 * DmPacientes->Qy_Lista, and picks the order by whether anything beyond the doctor filter is set.
 * Lista_Liberada holds off reloads while Inicializa and Limpar change several fields at once.
 * Deleting a patient collects his file names and deletes the dependent rows in DmDB->Trans_Up
 * before SQL_Del deletes the patient, and only after that removes the files.
 */
#include "patients/frpacientes.h"
#include "core/session/sessao.h"
#include "clinical/dmexames.h"
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "core/users/dmlogs.h"
#include "core/users/dmusuarios.h"
#include "patients/cad_pacientes.h"
#include "patients/dmconvenios.h"
#include "patients/dmpacientes.h"
#include "patients/frconvenios.h"
#include "platform/db/cp1252.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/db/transaction.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/maskedit.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include "platform/ui/switches.h"
#include <QCheckBox>
#include <QFile>
#include <QSaveFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include "platform/db/unitofwork.h"

TFrPacientes *FrPacientes = nullptr;

// A value with no ';', quote or line break is written as it is. Any other value is quoted with its
// inner quotes doubled, so a;"b" becomes "a;""b""".
QString Campo_CSV(const QString &Valor)
{
    if (!Valor.contains(QLatin1Char(';')) && !Valor.contains(QLatin1Char('"')) && !Valor.contains(QLatin1Char('\n')) &&
        !Valor.contains(QLatin1Char('\r')))
        return Valor;
    QString v = Valor;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

namespace {

QString U(const char *s) { return QString::fromUtf8(s); }

bool separar() { return session().Opcao_Separar_Pacientes; }
bool medico() { return session().Usuario_Logado.medico(); }

// Day and month of a "dd/mm" bound as month * 100 + day; -1 when it is no
// day of any year (29/02 is one).
int diaMes(const QString &Texto)
{
    // The year 2000 is a leap year, so 29/02 parses. "15/03" gives 315, while "31/04" and a blank
    // mask fail to parse and give -1, so every valid result is at least 101.
    const QDate d = QDate::fromString(Texto.trimmed() + QStringLiteral("/2000"), QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? d.month() * 100 + d.day() : -1;
}

// Yields an invalid QDate when the text is not a date, so callers learn from isValid() whether a
// bound was given.
QDate dataValida(ui::DateEdit *e)
{
    return TFUtil::TryStrToDate(e->text()) ? e->date() : QDate();
}

} // namespace

TFrPacientes::TFrPacientes(QWidget *parent) : TFrLista(parent)
{
    setObjectName(QStringLiteral("FrPacientes"));
    ui::setHint(this, QStringLiteral("Pacientes"));
    GbPesquisa->setTitle(QStringLiteral(" Pesquisa de Pacientes "));

    // The search fields in rows of their own, before the search buttons.
    auto *painel = new QWidget(GbPesquisa);
    auto *g = new QGridLayout(painel);
    g->setContentsMargins(0, 0, 0, 0);
    static_cast<QBoxLayout *>(GbPesquisa->layout())->insertWidget(0, painel, 1);
    // Puts a label, with the field as its buddy, at (linha, coluna) and the field in the next
    // column spanning span columns. It returns the label so that LbMedico can be kept.
    auto rotulo = [&](const char *texto, QWidget *w, int linha, int coluna, int span = 1) {
        auto *l = new QLabel(U(texto), painel);
        l->setBuddy(w);
        g->addWidget(l, linha, coluna);
        g->addWidget(w, linha, coluna + 1, 1, span);
        return l;
    };
    // Makes an upper-cased text search field of at most max characters (0 keeps the default
    // limit), registered with the family.
    auto texto = [&](const char *nome, int max = 0) {
        auto *e = new QLineEdit(painel);
        e->setObjectName(QString::fromLatin1(nome));
        if (max)
            e->setMaxLength(max);
        Maiusculas(e);
        Registra_Campo_Pesquisa(e);
        return e;
    };
    // A lookup also reloads the list directly on each change. Atualiza_Lista returns at once while
    // Lista_Liberada is false, so values set from code during Inicializa and Limpar cause no
    // reload.
    auto lookup = [&](const char *nome) {
        auto *c = new ui::LookupCombo(painel);
        c->setObjectName(QString::fromLatin1(nome));
        Registra_Campo_Pesquisa(c);
        connect(c, &ui::LookupCombo::changed, this, [this] { Atualiza_Lista(); });
        return c;
    };
    auto data = [&](const char *nome) {
        auto *d = new ui::DateEdit(painel);
        d->setObjectName(QString::fromLatin1(nome));
        d->setMinimumWidth(100);
        Registra_Campo_Pesquisa(d);
        return d;
    };
    EdNome = texto("EdNome");
    rotulo("Nome:", EdNome, 0, 0, 3);
    EdNum_Registro = texto("EdNum_Registro", 9);
    rotulo("Nº Registro:", EdNum_Registro, 0, 4);
    EdConvenio = lookup("EdConvenio");
    if (DmConvenios)
        EdConvenio->setLookupSource(&DmConvenios->Qy_Convenios, QStringLiteral("COD_CONVENIO"), QStringLiteral("CONVENIO"));
    EdConvenio->setMinimumWidth(160);
    rotulo("Convenio:", EdConvenio, 0, 6);
    EdCidade = texto("EdCidade");
    rotulo("Cidade:", EdCidade, 1, 0);
    EdBairro = texto("EdBairro");
    rotulo("Bairro:", EdBairro, 1, 2);
    EdAgendado_De = data("EdAgendado_De");
    rotulo("Agendado:", EdAgendado_De, 1, 4);
    EdAgendado_Ate = data("EdAgendado_Ate");
    rotulo("A:", EdAgendado_Ate, 1, 6);
    EdExame = lookup("EdExame");
    if (DmExames)
        EdExame->setLookupSource(&DmExames->Qy_Exames, QStringLiteral("COD_EXAME"), QStringLiteral("NOME"));
    rotulo("Proc. Reliz.:", EdExame, 2, 0);
    EdDe = data("EdDe");
    rotulo("De:", EdDe, 2, 2);
    EdA = data("EdA");
    rotulo("A:", EdA, 2, 4);
    // The birthday bounds are day/month texts, which Monta_Filtro reads through diaMes.
    EdData1 = new ui::MaskEdit(QStringLiteral("!99/99;1; "), painel);
    EdData1->setObjectName(QStringLiteral("EdData1"));
    Registra_Campo_Pesquisa(EdData1);
    EdData2 = new ui::MaskEdit(QStringLiteral("!99/99;1; "), painel);
    EdData2->setObjectName(QStringLiteral("EdData2"));
    Registra_Campo_Pesquisa(EdData2);
    g->addWidget(new QLabel(U("Aniversário:"), painel), 3, 0);
    rotulo("De:", EdData1, 3, 1);
    rotulo("A:", EdData2, 3, 3);
    EdMedico = lookup("EdMedico");
    if (DmUsuarios)
        EdMedico->setLookupSource(&DmUsuarios->Qy_Medicos, QStringLiteral("COD_USUARIO"), QStringLiteral("NOME"));
    LbMedico = rotulo("Médico:", EdMedico, 3, 5, 2);
    LbMedico->setObjectName(QStringLiteral("LbMedico"));
    ckLista_negra = new QCheckBox(QStringLiteral("Mostrar somente pacientes da lista negra"), painel);
    ckLista_negra->setObjectName(QStringLiteral("ckLista_negra"));
    // Tag 0 is the tag Limpar passes to Limpa_Componentes_Tag.
    ui::setTag(ckLista_negra, 0);
    g->addWidget(ckLista_negra, 4, 0, 1, 6);
    // The clicked signal fires on the user's click only, not when the box is changed from code.
    connect(ckLista_negra, &QCheckBox::clicked, this, ui::guarded([this] { Atualiza_Lista(); }));
    ui::setHint(BtLimpar, QStringLiteral("Limpar Pesquisa e Listar Todos os Pacientes Cadastrados"));

    // The options in two rows under the search.
    auto *botoes = static_cast<QBoxLayout *>(GbOpcoes->layout());
    ui::setHint(btinserir, QStringLiteral("Inserir Novo Paciente"));
    ui::setHint(BtAlterar, QStringLiteral("Abrir Paciente Selecionado"));
    ui::setHint(BtExcluir, QStringLiteral("Excluir Paciente Selecionado"));
    BtMala_Direta = Adiciona_Botao(QStringLiteral("Mala Direta"), QStringLiteral("BtMala_Direta"), false);
    BtGerar_Texto = Adiciona_Botao(QStringLiteral("Gerar Texto"), QStringLiteral("BtGerar_Texto"), false);
    BtGerar_Exame = Adiciona_Botao(QStringLiteral("Gerar Exame"), QStringLiteral("BtGerar_Exame"), false);
    BtGerar_Receita = Adiciona_Botao(QStringLiteral("Gerar Receita"), QStringLiteral("BtGerar_Receita"), false);
    BtExportar_CSV = Adiciona_Botao(QStringLiteral("Exportar CSV"), QStringLiteral("BtExportar_CSV"), false);
    BtFicha = Adiciona_Botao(QStringLiteral("Ficha Paciente"), QStringLiteral("BtFicha"), false);
    ui::setHint(BtFicha, QStringLiteral("Imprimir ficha dos pacientes listados"));
    // The mailing labels come with the reports, and print the listed patients.
    ui::setOffFor(BtMala_Direta, ui::kOffNotWired, true);
    grid->addRowButton(BtMala_Direta);
    // Imprime_Ficha is a hook; while it is unset the button does nothing.
    connect(BtFicha, &QPushButton::clicked, this, ui::guarded([] {
        if (Imprime_Ficha)
            Imprime_Ficha();
    }));
    botoes->addStretch(1);
    // The options in one row under the search, so the frame fits the window.
    auto *coluna = static_cast<QBoxLayout *>(layout());
    // When the first item of the frame's column is a layout, GbOpcoes is taken out of it and put
    // back as the column's second item.
    if (QLayout *topo = coluna->itemAt(0)->layout()) {
        topo->removeWidget(GbOpcoes);
        coluna->insertWidget(1, GbOpcoes);
    }

    // This frame's own flows in place of the family's.
    for (QObject *b : {static_cast<QObject *>(btinserir), static_cast<QObject *>(BtAlterar),
                       static_cast<QObject *>(BtExcluir), static_cast<QObject *>(BtLimpar)})
        disconnect(b, nullptr, this, nullptr);
    disconnect(grid, &QAbstractItemView::doubleClicked, this, nullptr);
    connect(btinserir, &QPushButton::clicked, this, ui::guarded(this, &TFrPacientes::Novo));
    connect(BtAlterar, &QPushButton::clicked, this, ui::guarded(this, &TFrPacientes::Abrir));
    connect(BtExcluir, &QPushButton::clicked, this, ui::guarded(this, &TFrPacientes::Excluir));
    connect(BtLimpar, &QPushButton::clicked, this, ui::guarded(this, &TFrPacientes::Limpar));
    connect(grid, &QAbstractItemView::doubleClicked, this, ui::guarded(this, &TFrPacientes::Abrir));
    connect(BtExportar_CSV, &QPushButton::clicked, this, ui::guarded(this, &TFrPacientes::Exportar));
    grid->horizontalHeader()->setStretchLastSection(true);
    // The list's own title; the field keeps "Nome" for the export.
    grid->queryModel()->setColumnTitle(QStringLiteral("NOME"), QStringLiteral("Nome do Paciente"));
    // Each generate button calls its hook, when one is set, with the current patient's code, or -1
    // when the list is empty. The pointer is read at click time, so a hook assigned after
    // construction is the one called.
    auto gera = [this](ui::BitBtn *b, std::function<void(int)> *hook) {
        connect(b, &QPushButton::clicked, this, ui::guarded([this, hook] {
            if (*hook)
                (*hook)(Tem_Registros() ? Codigo_Atual() : -1);
        }));
    };
    gera(BtGerar_Texto, &Gera_Texto);
    gera(BtGerar_Exame, &Gera_Exame);
    gera(BtGerar_Receita, &Gera_Receita);
}

db::Query *TFrPacientes::Query_Lista() const { return &DmPacientes->Qy_Lista; }
QString TFrPacientes::Ordem() const { return TDmPacientes::Ordem_Nome; }
int TFrPacientes::Linha_Filtro() const { return TDmPacientes::Lista_Filtro; }
int TFrPacientes::Linha_Ordem() const { return TDmPacientes::Lista_Ordem; }
int TFrPacientes::Linha_Colunas() const { return TDmPacientes::Lista_Colunas; }

void TFrPacientes::Inicializa()
{
    // The doctor column and the doctor lookup appear only when the practice separates patients and
    // the user is not a doctor.
    const bool filtraMedico = separar() && !medico();
    db::Query &q = DmPacientes->Qy_Lista;
    // The grid shows the name and, where patients are separated, the doctor.
    for (const char *f : {"DATA_NASC", "SEXO", "FONE", "CELULAR", "CONVENIO", "ENDERECO", "CEP", "BAIRRO", "CIDADE",
                          "ESTADO", "EMAIL", "FONES_ANTIGO", "COD"})
        q.fieldMeta(QString::fromLatin1(f)).visible = false;
    q.fieldMeta(QStringLiteral("MEDICO")).visible = filtraMedico;
    q.fieldMeta(QStringLiteral("MEDICO")).displayLabel = QString::fromUtf8("Nome Médico");
    EdMedico->setVisible(filtraMedico);
    LbMedico->setVisible(filtraMedico);
    EdMedico->setEnabled(filtraMedico);
    // No reload while the doctor value is set below; TFrLista::Inicializa then loads the list
    // once.
    Lista_Liberada = false;
    // A doctor of a practice that separates patients sees his own only.
    if (const int restrito = TDmPacientes::Medico_Restrito(); restrito >= 0)
        EdMedico->setKeyValue(restrito);
    else
        EdMedico->clear();
    // Each generate button is enabled only while its hook is set.
    BtGerar_Texto->setEnabled(bool(Gera_Texto));
    BtGerar_Exame->setEnabled(bool(Gera_Exame));
    BtGerar_Receita->setEnabled(bool(Gera_Receita));
    Lista_Liberada = true;
    TFrLista::Inicializa();
    grid->reset();
}

void TFrPacientes::Atualiza_Lista()
{
    if (!Lista_Liberada)
        return;
    TFrLista::Atualiza_Lista();
}

TFrLista::Filtro TFrPacientes::Monta_Filtro()
{
    Filtro f;
    // Appends the SQL text and adds a parameter only when one is named, so fixed texts such as ")"
    // carry none.
    auto condicao = [&f](const QString &texto, const QString &param = QString(), const QVariant &valor = QVariant()) {
        f.Texto += texto;
        if (!param.isEmpty())
            f.Parametros.insert(param, valor);
    };
    // Typed and chosen values travel as parameters; a "%" or "_" typed is
    // looked for as a character.
    if (EdMedico->hasValue())
        condicao(TDmPacientes::Filtro_Medico, QStringLiteral("F_MEDICO"), EdMedico->keyValue());
    // All patients, or a doctor's (his patients are known from an index
    // before any row is read): read in the order of the name index, the
    // first screen comes at once whatever the size of the practice. Any
    // other condition has to look at every patient anyway, and sorting the
    // few that pass costs less than visiting all of them in name order:
    // the concatenation keeps the engine off the index.
    const int soMedico = f.Texto.size();
    // Empty fields add nothing. Typing SIL gives F_NOME = "%SIL%", which matches the text anywhere
    // in the name.
    if (!EdNome->text().isEmpty())
        condicao(QStringLiteral(" and p.NOME like :F_NOME escape '!'"), QStringLiteral("F_NOME"), Padrao_Pesquisa_Paciente(EdNome->text()));
    if (!EdNum_Registro->text().isEmpty())
        condicao(QStringLiteral(" and p.NUM_REGISTRO like :F_REGISTRO escape '!'"), QStringLiteral("F_REGISTRO"),
                 Padrao_Pesquisa_Paciente(EdNum_Registro->text()));
    if (!EdCidade->text().isEmpty())
        condicao(QStringLiteral(" and p.CIDADE like :F_CIDADE escape '!'"), QStringLiteral("F_CIDADE"), Padrao_Pesquisa_Paciente(EdCidade->text()));
    if (!EdBairro->text().isEmpty())
        condicao(QStringLiteral(" and p.bairro like :F_BAIRRO escape '!'"), QStringLiteral("F_BAIRRO"), Padrao_Pesquisa_Paciente(EdBairro->text()));
    // The plan's name must match exactly.
    if (EdConvenio->hasValue())
        condicao(QStringLiteral(" and p.CONVENIO = :F_CONVENIO"), QStringLiteral("F_CONVENIO"), EdConvenio->displayText());
    if (ckLista_negra->isChecked())
        condicao(QStringLiteral(" and p.lista_negra = 'S' "));
    const QDate de = dataValida(EdDe), a = dataValida(EdA);
    // A procedure name or either date bound restricts the list to patients with a matching
    // exames_pacientes row, and all the given bounds apply to the same row.
    if (EdExame->hasValue() || de.isValid() || a.isValid()) {
        condicao(QStringLiteral(" and cod in (select cod_paciente from exames_pacientes where cod_exame<>-20"));
        if (EdExame->hasValue())
            condicao(QStringLiteral(" and cod_exame = :F_EXAME"), QStringLiteral("F_EXAME"), EdExame->keyValue());
        if (de.isValid())
            condicao(QStringLiteral(" and DATA >= :F_PROC_DE"), QStringLiteral("F_PROC_DE"), de.startOfDay());
        if (a.isValid())
            condicao(QStringLiteral(" and DATA <= :F_PROC_ATE"), QStringLiteral("F_PROC_ATE"), a.startOfDay());
        condicao(QStringLiteral(")"));
    }
    // Birthdays by month and day together; a range across the end of the
    // year (de after ate) wraps.
    const QString md = QStringLiteral("(extract(month from p.DATA_NASC) * 100 + extract(day from p.DATA_NASC))");
    const int n1 = diaMes(EdData1->text()), n2 = diaMes(EdData2->text());
    // Both bounds must be valid for the wrap. With 20/12 to 10/01, n1 = 1220 is greater than n2 =
    // 110, so the list shows birthdays on or after 1220 or on or before 110.
    if (n1 > 0 && n2 > 0 && n1 > n2)
        condicao(QStringLiteral(" and (") + md + QStringLiteral(" >= :F_NIVER_DE or ") + md + QStringLiteral(" <= :F_NIVER_ATE)"),
                 QStringLiteral("F_NIVER_DE"), n1);
    else {
        if (n1 > 0)
            condicao(QStringLiteral(" and ") + md + QStringLiteral(" >= :F_NIVER_DE"), QStringLiteral("F_NIVER_DE"), n1);
        if (n2 > 0)
            condicao(QStringLiteral(" and ") + md + QStringLiteral(" <= :F_NIVER_ATE"), QStringLiteral("F_NIVER_ATE"), n2);
    }
    // In the wrap case condicao has named only F_NIVER_DE, so F_NIVER_ATE is added here. In the
    // other case this sets the same value again.
    if (n1 > 0 && n2 > 0)
        f.Parametros.insert(QStringLiteral("F_NIVER_ATE"), n2);
    const QDate ag1 = dataValida(EdAgendado_De), ag2 = dataValida(EdAgendado_Ate);
    if (ag1.isValid() || ag2.isValid()) {
        // The period of appointments selects patients with at least one agenda row in it, with
        // cod_paciente > 0.
        condicao(QStringLiteral(" and cod in ( select a.cod_paciente from agenda a where a.cod_paciente > 0 "));
        if (ag1.isValid())
            condicao(QStringLiteral(" and a.data >= :F_AG_DE "), QStringLiteral("F_AG_DE"), ag1.startOfDay());
        if (ag2.isValid())
            condicao(QStringLiteral(" and a.data <= :F_AG_ATE "), QStringLiteral("F_AG_ATE"), QDateTime(ag2, QTime(23, 59, 59)));
        condicao(QStringLiteral(" )"));
    }
    // Any condition beyond the doctor filter gives an order on "p.nome || ''", which the comment
    // above explains.
    f.Ordem = f.Texto.size() == soMedico ? TDmPacientes::Ordem_Nome : QStringLiteral("order by p.nome || ''");
    return f;
}

void TFrPacientes::Novo()
{
    // The enabled state is checked again so this method also respects a button that was turned
    // off.
    if (!btinserir->isEnabled())
        return;
    TFCad_Pacientes *f = Cria_FCad_Pacientes();
    f->Carrega_Campos(false, true, true, 0, QStringLiteral("Inserir"));
    Mostra_Modal(f);
}

void TFrPacientes::Abrir()
{
    // The Enter key and the double click reach this method too, so the button's enabled state
    // rules those paths as well.
    if (!Tem_Registros() || !BtAlterar->isEnabled())
        return;
    const int codigo = Codigo_Atual();
    bool excluido = false;
    // A false answer stops the opening. When it reports the patient was deleted meanwhile, the
    // list is reloaded to drop that row.
    if (!Pergunta_Paciente_Em_Uso(codigo, window(), &excluido)) {
        if (excluido)
            Atualiza_Lista();
        return;
    }
    TFCad_Pacientes *f = Cria_FCad_Pacientes();
    f->Carrega_Campos(false, false, false, codigo, QStringLiteral("Alterar"));
    Mostra_Modal(f);
}

void TFrPacientes::Excluir()
{
    if (!Tem_Registros() || !BtExcluir->isEnabled())
        return;
    // Deleting takes the clinical information with it: only who may read it.
    if (!(session().Usuario_Logado.Administrador || session().Usuario_Logado.Acesso_Info_Adicional)) {
        ui::Messages::information(U("Você não possui acesso a este módulo."), window());
        return;
    }
    const int codigo = Codigo_Atual();
    // Two confirmations are asked: a general one, then a warning that lists everything that goes
    // with the patient.
    if (codigo <= 0 || !FUtil->Confirmar(U("Você realmente deseja excluir este registro?")))
        return;
    if (ui::Messages::show(U("Esta operação excluirá o paciente, suas consultas, seus exames, sua informação adicional e suas fotos. "
                             "Você realmente deseja continuar?"),
                           ui::MsgType::Warning, ui::BtnYes | ui::BtnNo, window()) != ui::ModalResult::Yes)
        return;
    Exclui_Paciente(codigo);
    FUtil->Focus_Component(grid);
}

// Collects the names of the patient's files into Arquivos, then deletes the dependent rows in
// Trans_Up without committing. The names come from rows deleted here, so they are read first.
// Arquivos must not be null, and the caller commits or rolls back.
void TFrPacientes::Excluir_Fotos(int Codigo, QStringList *Arquivos)
{
    if (Codigo <= 0)
        return;
    db::Transaction *tr = &DmDB->Trans_Up;
    const QString pasta = session().Pasta_Dados();
    auto executa = [tr, Codigo](const QString &sql) {
        db::Query q(tr);
        q.setSql(sql);
        q.setParam(QStringLiteral("c"), Codigo);
        q.execSql();
    };
    {
        db::Query q(tr);
        q.setSql(QStringLiteral("select cod from fotos where cod_paciente = :c order by cod"));
        q.setParam(QStringLiteral("c"), Codigo);
        q.open();
        for (; !q.eof(); q.next())
            Arquivos->append(pasta + QStringLiteral("f") + QString::number(q.field(0).asInteger()) + QStringLiteral(".jpg"));
        q.setSql(QStringLiteral("select cod_arquivo, extensao from arquivos where cod_paciente = :c"));
        q.setParam(QStringLiteral("c"), Codigo);
        q.open();
        for (; !q.eof(); q.next())
            Arquivos->append(TDmPacientes::Arquivo_Anexo(q.field(0).asInteger(), q.field(1).asString()));
    }
    // The patient's own spreadsheet file, named after his code, is removed along with the other
    // files.
    Arquivos->append(pasta + QString::number(Codigo) + QStringLiteral(".xls"));
    executa(QStringLiteral("delete from fotos where cod_paciente = :c"));
    // Without the agenda hook nothing can release the appointments. The throw leaves only the
    // photo rows deleted, and the caller rolls them back.
    if (!Libera_Consultas)
        throw db::DbError(U("A agenda não está disponível: o paciente não foi excluído."));
    Libera_Consultas(*tr, Codigo);
    executa(QStringLiteral("delete from info_adicionais where cod_paciente = :c"));
    executa(QStringLiteral("delete from exames_pacientes where cod_paciente = :c"));
    // These point at the patient too: without them the patient could never go.
    executa(QStringLiteral("delete from lembretes_pacientes where cod_paciente = :c"));
    executa(QStringLiteral("delete from arquivos where cod_paciente = :c"));
    executa(QStringLiteral("delete from laboratoriais_pacientes where cod_paciente = :c"));
    executa(QStringLiteral("delete from fisicos_pacientes where cod_paciente = :c"));
}

bool TFrPacientes::Exclui_Paciente(int Codigo)
{
    if (Codigo <= 0)
        return false;
    // The name is read before the deletion, because the log needs it afterwards.
    QString nome;
    {
        db::Query q(&DmDB->Trans);
        q.setSql(QStringLiteral("select nome from pacientes where cod = :c"));
        q.setParam(QStringLiteral("c"), Codigo);
        TFUtil::Abre(&q);
        nome = q.isEmpty() ? QString() : q.field(0).asString();
    }
    QStringList arquivos;
    try {
        Excluir_Fotos(Codigo, &arquivos);
    } catch (const std::exception &) {
        db::rollbackQuietly(DmDB->Trans_Up, "deleting the patient's photos failed");
        throw;
    }
    // One commit for the dependent rows and the patient; a failure rolls
    // both back and the files stay.
    if (!FUtil->SQL_Del(true, QStringLiteral("PACIENTES"), Codigo, TFUtil_Frames::Comando_Atualizar(), &DmDB->Trans_Up,
                        true, true))
        return false;
    // The files go only after the commit succeeded. A failed removal is not reported.
    for (const QString &f : std::as_const(arquivos))
        QFile::remove(f);
    if (DmLogs)
        DmLogs->Insere_Altera(U("EXCLUSÃO"), QStringLiteral("NOME: ") + nome, QStringLiteral("PACIENTES"));
    return true;
}

void TFrPacientes::Limpar()
{
    // Fields are cleared with reloads held off, so the list is reloaded once at the end.
    Lista_Liberada = false;
    FUtil->Limpa_Componentes_Tag(this, 0);
    // A doctor of a practice that separates patients keeps seeing his own.
    if (separar() && medico())
        EdMedico->setKeyValue(session().Usuario_Logado.Cod);
    Lista_Liberada = true;
    Atualiza_Lista();
}

// Exports the current list's fields whose meta tag is 1, headed by their display labels. Every
// line, the header included, ends in ';'. Returns false when the file cannot be written in full.
bool TFrPacientes::Exporta_CSV(const QString &Arquivo)
{
    db::Query &q = DmPacientes->Qy_Lista;
    QList<int> campos;
    QStringList cabecalho;
    for (int i = 0; i < q.fieldCount(); ++i) {
        const db::Field f = q.field(i);
        if (f.meta().tag == 1) {
            campos << i;
            cabecalho << Campo_CSV(f.displayLabel()) + QLatin1Char(';');
        }
    }
    QStringList linhas{cabecalho.join(QString())};
    // Every row is fetched for the export, then the query returns to its first row and the grid is
    // synced to it.
    if (q.active() && !q.isEmpty()) {
        q.fetchAll();
        for (int r = 0; r < q.fetchedCount(); ++r) {
            QString linha;
            for (int c : campos) {
                const QVariant v = q.valueAt(r, c);
                QString t;
                if (v.isNull())
                    t.clear();
                else if (q.field(c).dataType() == db::FieldType::Date || q.field(c).dataType() == db::FieldType::DateTime)
                    t = v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
                else
                    t = v.toString();
                linha += Campo_CSV(t) + QLatin1Char(';');
            }
            linhas << linha;
        }
        q.first();
        grid->syncFromQuery();
    }
    // Through a file of its own beside the target, renamed over it once whole.
    QSaveFile f(Arquivo);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The text is encoded as cp1252 with CRLF line ends, a final one included.
    const QByteArray bytes = db::encodeCp1252(linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    return f.write(bytes) == bytes.size() && f.commit();
}

void TFrPacientes::Exportar()
{
    // The Escolhe_Arquivo_CSV hook, when set, chooses the file in place of the standard save
    // dialog. An empty name cancels.
    const QString arquivo = Escolhe_Arquivo_CSV
                                ? Escolhe_Arquivo_CSV(window())
                                : ui::saveFileName(window(), QString(), QString(), QStringLiteral("Arquivo CSV (*.csv)"));
    if (arquivo.isEmpty())
        return;
    QString nome = arquivo;
    // ".csv" is added only when the name has no dot at all: "lista" becomes "lista.csv", while
    // "lista.txt" is kept.
    if (!nome.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) && !nome.contains(QLatin1Char('.')))
        nome += QStringLiteral(".csv");
    if (!Exporta_CSV(nome))
        throw db::DbError(U("Não foi possível gravar o arquivo ") + nome);
    ui::Messages::information(QStringLiteral("Arquivo salvo com sucesso."), window());
}

bool TFrPacientes::eventFilter(QObject *watched, QEvent *event)
{
    return ui::filterDeliveringErrors([&] {
        // Return or Enter in the grid opens the patient and Delete deletes him. Returning true
        // consumes the key, so the grid does not handle it as well. Any other event goes to the
        // family's filter.
        if (watched == grid && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Abrir();
                return true;
            }
            if (key == Qt::Key_Delete) {
                Excluir();
                return true;
            }
        }
        return TFrLista::eventFilter(watched, event);
    });
}
