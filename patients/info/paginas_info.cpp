/*
 * Builds one tab on the patient form's tab widget for each additional-information option, each
 * with an entry box on top and the stored history below, and writes them back. cria_tabs reads the
 * committed options, then each page's row and this user's draft; libera removes the tabs and,
 * before cria_tabs rebuilds them, sends the physical-values group back to its hidden page. In an
 * entry box, Ctrl+Insert stamps a dated header and F1 inserts a chosen model. Saving runs Grava
 * inside the caller's transaction, optionally Completa, and after the commit Confirmado, which
 * copies the per-page results kept in m_gravados into the pages. Rebase re-reads stored histories
 * against the user's edits, and Campos hands each history to a RowBinding.
 */
#include "patients/info/paginas_info.h"
#include "core/session/sessao.h"
#include "core/family/editdialog.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "patients/info/acesso_info.h"
#include "patients/info/dminfo.h"
#include "patients/info/modelo_evolucao.h"
#include "platform/os/quietly.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/props.h"
#include <QDate>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Turns UTF-8 literals with accents into QString.
QString U(const char *s) { return QString::fromUtf8(s); }

// The rule of 62 '=' that closes each stamp.
const QString kRegua = QString(62, QLatin1Char('='));

} // namespace

// Text for the boxes uses LF only; CRLF is replaced first, because replacing lone CR first would
// turn each CRLF into two line breaks. E.g. "a\r\nb\rc" becomes "a\nb\nc".
QString Texto_Para_Caixa(const QString &Texto)
{
    QString t = Texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// Stored text uses CRLF; normalising first keeps an existing CRLF from becoming CR CR LF. E.g.
// "a\r\nb\n" becomes "a\r\nb\r\n".
QString Texto_Para_Banco(const QString &Texto)
{
    QString t = Texto_Para_Caixa(Texto);
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

TPaginas_Info::TPaginas_Info(QTabWidget *Abas, QWidget *Estacionamento, QWidget *Grupo_Fisicos,
                             ui::BitBtn *BtNova_Evolucao, QObject *parent)
    : QObject(parent), m_abas(Abas), m_estacionamento(Estacionamento), m_fisicos(Grupo_Fisicos), m_nova(BtNova_Evolucao)
{
    // The button is optional; tab changes refresh its visibility.
    if (m_nova)
        connect(m_nova, &QPushButton::clicked, this, ui::guarded([this] { BtNova_EvolucaoClick(); }));
    connect(m_abas, &QTabWidget::currentChanged, this, ui::guarded([this] { Atualiza_Nova_Entrada(); }));
}

TPaginas_Info::~TPaginas_Info() = default;

TFModelo_Evolucao *TPaginas_Info::Seletor_Modelos() { return Cria_Forma_Unica(FModelo_Evolucao); }

// Deleting a tab deletes its children, which would include the physical-values group if a page
// still holds it, so it is moved back first.
void TPaginas_Info::libera()
{
    // The physical-values group goes back to its hidden page before its
    // page goes.
    if (m_fisicos && m_estacionamento && m_fisicos->parentWidget() != m_estacionamento) {
        m_fisicos->setParent(m_estacionamento);
        if (m_estacionamento->layout())
            m_estacionamento->layout()->addWidget(m_fisicos);
    }
    // Deleting each tab also deletes its entry and history boxes, whose pointers m_paginas holds,
    // so the list is cleared right after.
    for (const Pagina &p : m_paginas) {
        const int i = m_abas->indexOf(p.Aba);
        if (i >= 0)
            m_abas->removeTab(i);
        delete p.Aba;
    }
    m_paginas.clear();
    // Results of an earlier Grava refer to pages now gone.
    m_gravados.clear();
}

void TPaginas_Info::cria_tabs(int Cod_Paciente)
{
    // Starting from libera lets repeated calls rebuild the tabs without duplicates; without
    // permission or data modules the form is left with no pages.
    libera();
    if (!info_access::sees() || !DmOpcoes_Info_Adicional || !DmInformacoes_Adicionais)
        return;
    // The options as committed: the options dialog's pending ones are its own.
    db::Query opcoes(&DmDB->Trans);
    opcoes.setSqlLines(DmOpcoes_Info_Adicional->Qy_Lista.sqlLines());
    TFUtil::Abre(&opcoes);
    opcoes.fetchAll();
    const int fCod = opcoes.fieldIndex(QStringLiteral("COD"));
    const int fDesc = opcoes.fieldIndex(QStringLiteral("DESCRICAO"));
    // Rows are copied out before closing because the text query is reopened for each page below.
    std::vector<std::pair<int, QString>> lista;
    for (int r = 0; r < opcoes.fetchedCount(); ++r)
        lista.emplace_back(opcoes.valueAt(r, fCod).toInt(), opcoes.valueAt(r, fDesc).toString());
    opcoes.close();

    db::Query &texto = DmInformacoes_Adicionais->Qy_Lista;
    // Drafts are used only for a user who can write and when Garante_Rascunhos succeeds.
    const bool rascunhos = !session().Somente_Leitura && DmInformacoes_Adicionais->Garante_Rascunhos();
    QFont fonte(QStringLiteral("Arial"), 10);
    for (const auto &[cod, descricao] : lista) {
        Pagina p;
        p.Cod = cod;
        p.Descricao = descricao;
        p.Aba = new QWidget;
        p.Aba->setObjectName(QStringLiteral("TbInfo") + QString::number(cod));
        auto *v = new QVBoxLayout(p.Aba);
        p.Entrada = new QPlainTextEdit(p.Aba);
        p.Entrada->setObjectName(QStringLiteral("edmemo_novo") + QString::number(cod));
        // Both boxes carry the option's code as their tag.
        ui::setTag(p.Entrada, cod);
        p.Entrada->setFixedHeight(200);
        p.Entrada->setFont(fonte);
        p.Entrada->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        p.Entrada->setReadOnly(!info_access::writes());
        // The filter handles F1 and Ctrl+Insert in the entry box.
        p.Entrada->installEventFilter(this);
        p.Historico = new QPlainTextEdit(p.Aba);
        p.Historico->setObjectName(QStringLiteral("edmemo") + QString::number(cod));
        ui::setTag(p.Historico, cod);
        p.Historico->setFont(fonte);
        p.Historico->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        p.Historico->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: #E4E4E4; }"));
        // Click focus only, so Tab passes over the history.
        p.Historico->setFocusPolicy(Qt::ClickFocus);
        p.Historico->setReadOnly(!info_access::editsHistory());
        v->addWidget(p.Entrada);
        v->addWidget(p.Historico, 1);

        // Reopened per page with patient, option and doctor, and only its first row is read; no
        // row leaves the history empty and Cod_Linha at 0.
        texto.close();
        texto.setParam(QStringLiteral("cod_paciente"), Cod_Paciente);
        texto.setParam(QStringLiteral("cod"), cod);
        texto.setParam(QStringLiteral("cod_medico"), info_access::textsDoctor());
        TFUtil::Abre(&texto);
        if (!texto.isEmpty()) {
            p.Cod_Linha = texto.field(QStringLiteral("COD")).asInteger();
            p.Texto_Banco = texto.field(QStringLiteral("TEXTO")).asString();
            p.Legado = texto.field(QStringLiteral("TEXTO_AUTO_SALVAR")).asString();
            p.Historico->setPlainText(Texto_Para_Caixa(p.Texto_Banco));
        }
        texto.close();
        // This workstation's and user's own draft; an entry kept the old way,
        // in the page's row, shows when he has none.
        const QVariant rascunho = rascunhos && Cod_Paciente > 0
                                      ? DmInformacoes_Adicionais->Rascunho(*texto.transaction(), Cod_Paciente, cod,
                                                                           info_access::textsDoctor())
                                      : QVariant();
        p.Auto_Banco = rascunho.isValid() ? rascunho.toString() : p.Legado;
        p.Entrada->setPlainText(Texto_Para_Caixa(p.Auto_Banco));
        m_abas->addTab(p.Aba, descricao);
        // Matching is case-sensitive, so only a description in capitals with the accent takes the
        // physical-values group.
        if (m_fisicos && descricao.contains(U("EXAMES FÍSICOS"))) {
            m_fisicos->setParent(p.Aba);
            v->addWidget(m_fisicos);
            m_fisicos->show();
        }
        m_paginas.push_back(p);
    }
    // The transaction was only read on: ending it cannot lose anything.
    quietly("ending the pages' reading transaction", [] {
        if (DmInformacoes_Adicionais->Trans_Info.active())
            DmInformacoes_Adicionais->Trans_Info.commit();
    });
    // The button follows the tab now current.
    Atualiza_Nova_Entrada();
}

// Returns a pointer into m_paginas, null for a box not built by cria_tabs; it stays valid until
// the pages are rebuilt.
const TPaginas_Info::Pagina *TPaginas_Info::paginaDe(const QPlainTextEdit *Entrada) const
{
    for (const Pagina &p : m_paginas)
        if (p.Entrada == Entrada)
            return &p;
    return nullptr;
}

const TPaginas_Info::Pagina *TPaginas_Info::paginaAtual() const
{
    QWidget *atual = m_abas->currentWidget();
    for (const Pagina &p : m_paginas)
        if (p.Aba == atual)
            return &p;
    return nullptr;
}

void TPaginas_Info::Atualiza_Nova_Entrada()
{
    if (!m_nova)
        return;
    QWidget *atual = m_abas->currentWidget();
    // The laboratory page leaves the button as it was.
    if (atual && atual->objectName() == QLatin1String("TbExames"))
        return;
    // Shown when the user can see the pages and the current tab is one of them.
    m_nova->setVisible(info_access::sees() && paginaAtual() != nullptr);
}

bool TPaginas_Info::eventFilter(QObject *Objeto, QEvent *Evento)
{
    // Only F1, or Insert with exactly Ctrl, in a page's entry box is consumed; every other event
    // goes on as usual.
    return ui::filterDeliveringErrors([&] {
        if (Evento->type() == QEvent::KeyPress) {
            auto *entrada = qobject_cast<QPlainTextEdit *>(Objeto);
            auto *tecla = static_cast<QKeyEvent *>(Evento);
            if (entrada && paginaDe(entrada) &&
                (tecla->key() == Qt::Key_F1 || (tecla->key() == Qt::Key_Insert && tecla->modifiers() == Qt::ControlModifier))) {
                MemoKeyDown(entrada, tecla->key(), tecla->modifiers());
                return true;
            }
        }
        return QObject::eventFilter(Objeto, Evento);
    });
}

void TPaginas_Info::MemoKeyDown(QPlainTextEdit *Entrada, int Key, Qt::KeyboardModifiers Shift)
{
    if (!Entrada)
        return;
    // Also called by the button and by Carimbo_Copia with a made-up Ctrl+Insert.
    if (Key == Qt::Key_Insert && Shift == Qt::ControlModifier)
        carimba(Entrada);
    else if (Key == Qt::Key_F1)
        insereModelo(Entrada);
}

// Puts at the top a header "dd/MM/yyyy - user name", an optional template chosen by the page's
// description in capitals (first match wins), and the rule; then puts the caret where typing
// should start.
void TPaginas_Info::carimba(QPlainTextEdit *Entrada)
{
    if (Entrada->isReadOnly())
        return;
    const Pagina *p = paginaDe(Entrada);
    const QString legenda = (p ? p->Descricao : QString()).toUpper();
    const QString nome = session().Usuario_Logado.Nome;
    const QString cabecalho = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") + nome;

    QString linhas, primeiro;
    if (legenda.contains(U("EXAMES FÍSICOS"))) {
        linhas = U("Observações: \nDiagnóstico: \nExames Complementares: ");
        primeiro = U("Observações: ");
    } else if (legenda.contains(U("MEDICAÇÕES")) && !Copiando_Receita) {
        linhas = U("Medicação em Uso: \n\nMedicação Prescrita: ");
        primeiro = U("Medicação em Uso: ");
    } else if (legenda.contains(QStringLiteral("EXAMES SOLICITADOS")) && !Copiando_Exames) {
        linhas = QStringLiteral("Exames solicitados: \n\nResultados apresentados: ");
        primeiro = QStringLiteral("Exames solicitados: ");
    } else if (legenda.contains(U("EVOLUÇÃO")) && QFile::exists(Session::Arquivo_Programa(QStringLiteral("entrada_evolucao.ini")))) {
        linhas = U("Evolução: \n\nExames Trazidos: ");
        primeiro = U("Evolução: ");
    }
    QString bloco = cabecalho;
    if (!linhas.isEmpty())
        bloco += QStringLiteral("\n\n") + linhas;
    bloco += QStringLiteral("\n\n") + kRegua + QStringLiteral("\n\n");

    QTextCursor c(Entrada->document());
    c.movePosition(QTextCursor::Start);
    // Inserted at the start whatever the caret, so the newest stamp is always on top.
    c.insertText(bloco);
    int caret;
    // Without a template the block is header, "\n\n", rule: a header of 13 characters gives caret
    // 14, on the empty line after it.
    if (primeiro.isEmpty())
        caret = cabecalho.size() + 1;  // the empty line between header and rule
    else
        caret = Entrada->toPlainText().indexOf(primeiro) + primeiro.size();
    QTextCursor fim(Entrada->document());
    fim.setPosition(caret);
    Entrada->setTextCursor(fim);
}

void TPaginas_Info::Carimbo_Copia(QPlainTextEdit *Entrada, Copia Tipo)
{
    // While the flag is set, the Medicações or Exames solicitados page gets header and rule
    // without its template.
    bool &flag = Tipo == Copia::Receita ? Copiando_Receita : Copiando_Exames;
    flag = true;
    MemoKeyDown(Entrada, Qt::Key_Insert, Qt::ControlModifier);
    flag = false;
}

void TPaginas_Info::insereModelo(QPlainTextEdit *Entrada)
{
    // Read-only boxes get no model.
    if (Entrada->isReadOnly())
        return;
    TFModelo_Evolucao *seletor = Seletor_Modelos();
    Mostra_Modal(seletor);
    // Straight at the caret: the user's clipboard is his and stays as it was.
    if (seletor->Escolheu)
        Entrada->insertPlainText(Texto_Para_Caixa(seletor->Texto));
}

void TPaginas_Info::BtNova_EvolucaoClick()
{
    const Pagina *p = paginaAtual();
    if (!p || !p->Entrada)
        return;
    // Does what Ctrl+Insert does in the current page's entry box.
    p->Entrada->setFocus();
    MemoKeyDown(p->Entrada, Qt::Key_Insert, Qt::ControlModifier);
    p->Entrada->setFocus();
}

// A timed save takes the history as Texto and the entry as Texto_Auto_Salvar; otherwise the entry
// goes above the history, e.g. entry "x" and history "y" give "x\r\ny", a blank entry gives the
// history alone, and Texto_Auto_Salvar stays empty.
std::vector<TPaginas_Info::Texto_Pagina> TPaginas_Info::Textos(bool Automatico) const
{
    std::vector<Texto_Pagina> textos;
    textos.reserve(m_paginas.size());
    for (const Pagina &p : m_paginas) {
        Texto_Pagina t;
        t.Cod_Opcao = p.Cod;
        const QString historico = p.Historico->toPlainText();
        const QString entrada = p.Entrada->toPlainText();
        if (Automatico) {
            t.Texto = historico;
            t.Texto_Auto_Salvar = entrada;
        } else {
            t.Texto = entrada.trimmed().isEmpty() ? historico
                      : historico.isEmpty()      ? entrada
                                                 : entrada + QLatin1Char('\n') + historico;
        }
        t.Texto = Texto_Para_Banco(t.Texto);
        t.Texto_Auto_Salvar = Texto_Para_Banco(t.Texto_Auto_Salvar);
        textos.push_back(t);
    }
    return textos;
}

namespace {

// The row of a page another workstation may have added since it loaded:
// its key, 0 when there is none.
int linhaDaPagina(db::Transaction *Transacao, int Cod_Paciente, int Medico, int Cod_Opcao)
{
    // Ordered by cod, so it finds the same row that Rebase reads.
    return db::firstValue(*Transacao,
                          QStringLiteral("select first 1 cod from INFO_ADICIONAIS where cod_paciente = :p and "
                                         "cod_medico = :m and cod_opcao = :o order by cod"),
                          {{QStringLiteral("p"), Cod_Paciente}, {QStringLiteral("m"), Medico}, {QStringLiteral("o"), Cod_Opcao}})
        .toInt();
}

// Puts an entry at the top of a page's history as it is stored now, in one
// statement: an entry another workstation added meanwhile stays below it.
// The history as stored after it.
QString acrescenta(db::Transaction *Transacao, int Cod_Linha, const QString &Entrada)
{
    // A null or empty history becomes the entry alone; otherwise, e.g. stored "b" and entry "a"
    // give "a\r\nb".
    db::Query q(Transacao);
    q.setSql(QStringLiteral("update INFO_ADICIONAIS set texto = case when texto is null or char_length(texto) = 0 "
                            "then :e else :e || :quebra || texto end where cod = :c returning texto"));
    q.setParam(QStringLiteral("e"), Entrada);
    q.setParam(QStringLiteral("quebra"), QStringLiteral("\r\n"));
    q.setParam(QStringLiteral("c"), Cod_Linha);
    q.execSql();
    const QString texto = q.field(QStringLiteral("TEXTO")).asString();
    q.close();
    return texto;
}

} // namespace

db::RowWrite TPaginas_Info::Grava(bool Automatico, int Cod_Paciente, db::Transaction *Transacao)
{
    // Results of an earlier run are dropped; Confirmado reads this run's.
    m_gravados.clear();
    m_gravou_manual = !Automatico;
    if (!info_access::saves() || !DmInformacoes_Adicionais)
        return db::RowWrite::NothingChanged;
    const bool rascunhos = DmInformacoes_Adicionais->Garante_Rascunhos();
    const int medico = info_access::textsDoctor();
    const auto intencao = Automatico ? db::LoadedRow::Intent::Automatic : db::LoadedRow::Intent::Deliberate;
    db::RowWrite resultado = db::RowWrite::NothingChanged;
    // ChangedElsewhere or Deleted on any page stays for the whole run; Written replaces only
    // NothingChanged. E.g. Written, then ChangedElsewhere, then Written ends as ChangedElsewhere.
    const auto soma = [&resultado](db::RowWrite w) {
        if (w == db::RowWrite::ChangedElsewhere || w == db::RowWrite::Deleted)
            resultado = db::RowWrite::ChangedElsewhere;
        else if (w == db::RowWrite::Written && resultado == db::RowWrite::NothingChanged)
            resultado = w;
    };
    for (const Pagina &p : m_paginas) {
        const QString historico = Texto_Para_Banco(p.Historico->toPlainText());
        const QString entradaBruta = p.Entrada->toPlainText();
        const QString entrada = Texto_Para_Banco(entradaBruta);
        const bool mudouHistorico = historico != Texto_Para_Banco(p.Texto_Banco);
        // Only a manual save with a non-blank entry appends it to the history.
        const bool acrescentar = !Automatico && !entradaBruta.trimmed().isEmpty();
        // Starts with what was loaded and Historico false, so a page with nothing written keeps
        // its values in Confirmado.
        Gravado g{p.Cod, p.Cod_Linha, p.Texto_Banco, p.Auto_Banco, false};
        // The history an administrator edited: written while it holds what
        // was loaded (a conflict: only by the user's own save, once he was
        // told of what is stored there).
        db::LoadedRow linha = p.Conflito() ? p.Historico_Carregado : db::LoadedRow(QStringLiteral("INFO_ADICIONAIS"), {});
        if (!p.Conflito())
            linha.load(QStringLiteral("TEXTO"), p.Texto_Banco);
        linha.setCurrent(QStringLiteral("TEXTO"), historico);
        // Written only when the history differs from what was loaded and the loaded row has
        // columns to write for this intent.
        const bool escreveHistorico = mudouHistorico && !linha.columnsToWrite(intencao).isEmpty();
        if (escreveHistorico || acrescentar) {
            // With no key known, looks for a row another workstation may have added.
            if (g.Cod_Linha == 0)
                g.Cod_Linha = linhaDaPagina(Transacao, Cod_Paciente, medico, p.Cod);
            if (g.Cod_Linha == 0) {
                // A new row gets the entry above the history on a manual append, otherwise the
                // history alone.
                const QString texto = acrescentar ? (historico.isEmpty() ? entrada : entrada + QStringLiteral("\r\n") + historico)
                                                  : historico;
                g.Cod_Linha = DmInformacoes_Adicionais->Insere_Altera(false, false, false, -1, p.Cod, Cod_Paciente, texto,
                                                                      QString(), medico, Transacao);
                g.Texto = texto;
                g.Historico = true;
                soma(db::RowWrite::Written);
            } else {
                if (escreveHistorico) {
                    linha.setKey({{QStringLiteral("COD"), g.Cod_Linha}});
                    const db::RowWrite w = linha.write(*Transacao, intencao);
                    soma(w);
                    if (w == db::RowWrite::Written) {
                        g.Texto = historico;
                        g.Historico = true;
                    }
                }
                // resultado covers every page so far, so a conflict on any earlier page also stops
                // the append here.
                if (acrescentar && resultado != db::RowWrite::ChangedElsewhere) {
                    g.Texto = acrescenta(Transacao, g.Cod_Linha, entrada);
                    g.Historico = true;
                    soma(db::RowWrite::Written);
                }
            }
        }
        // The entry: a timed save keeps it as this workstation's draft; the
        // user's own save, having put it into the history, ends the draft.
        const QString rascunho = Automatico ? entrada : QString();
        // A manual save writes an empty draft when one was stored; nothing is written while the
        // draft matches the stored one.
        if (rascunhos && Cod_Paciente > 0 && rascunho != Texto_Para_Banco(p.Auto_Banco)) {
            DmInformacoes_Adicionais->Grava_Rascunho(*Transacao, Cod_Paciente, p.Cod, medico, rascunho);
            g.Auto = rascunho;
            soma(db::RowWrite::Written);
        }
        // An entry kept the old way in the page's row is now this user's
        // draft or in the history: cleared there while it still holds it.
        if (!p.Legado.isEmpty() && g.Cod_Linha != 0 && (rascunhos || acrescentar)) {
            db::LoadedRow linha(QStringLiteral("INFO_ADICIONAIS"), {{QStringLiteral("COD"), g.Cod_Linha}});
            linha.load(QStringLiteral("TEXTO_AUTO_SALVAR"), p.Legado);
            linha.setCurrent(QStringLiteral("TEXTO_AUTO_SALVAR"), QString());
            linha.write(*Transacao, db::LoadedRow::Intent::Automatic);
        }
        // Every page gets an entry, written or not.
        m_gravados.push_back(g);
    }
    return resultado;
}

void TPaginas_Info::Completa(int Cod_Paciente, db::Transaction *Transacao)
{
    if (!info_access::saves() || !DmInformacoes_Adicionais)
        return;
    const int medico = info_access::textsDoctor();
    // Pages whose row is still unknown get it looked up, or inserted with the text in g, so after
    // this call each page of m_gravados has a row key.
    for (Gravado &g : m_gravados) {
        if (g.Cod_Linha != 0)
            continue;
        g.Cod_Linha = linhaDaPagina(Transacao, Cod_Paciente, medico, g.Cod_Opcao);
        if (g.Cod_Linha == 0)
            g.Cod_Linha = DmInformacoes_Adicionais->Insere_Altera(false, false, false, -1, g.Cod_Opcao, Cod_Paciente,
                                                                  g.Texto, QString(), medico, Transacao);
    }
}

// Both loops compare in stored form, so line-ending differences alone never count as a change.
bool TPaginas_Info::Alterado() const
{
    // An entry kept apart by a timed save is not in the history yet: a
    // manual save would put it there.
    for (const Pagina &p : m_paginas)
        if (!p.Entrada->isReadOnly() && !p.Entrada->toPlainText().trimmed().isEmpty())
            return true;
    for (const Pagina &p : m_paginas)
        if (Texto_Para_Banco(p.Historico->toPlainText()) != Texto_Para_Banco(p.Texto_Banco) ||
            Texto_Para_Banco(p.Entrada->toPlainText()) != Texto_Para_Banco(p.Auto_Banco))
            return true;
    return false;
}

void TPaginas_Info::Rebase(int Cod_Paciente, db::Transaction *Transacao)
{
    // Dropping results here makes a later Confirmado do nothing for a run made before this reload.
    m_gravados.clear();
    if (!DmInformacoes_Adicionais)
        return;
    const int medico = info_access::textsDoctor();
    const QString coluna = QStringLiteral("TEXTO");
    for (Pagina &p : m_paginas) {
        QString texto;
        int cod = 0;
        // A patient not yet saved reads nothing: key 0 and empty history.
        if (Cod_Paciente > 0) {
            db::Query q(Transacao);
            q.setSql(QStringLiteral("select first 1 cod, texto from INFO_ADICIONAIS where "
                                    "cod_paciente = :p and cod_medico = :m and cod_opcao = :o order by cod"));
            q.setParam(QStringLiteral("p"), Cod_Paciente);
            q.setParam(QStringLiteral("m"), medico);
            q.setParam(QStringLiteral("o"), p.Cod);
            q.open();
            if (!q.isEmpty()) {
                cod = q.field(QStringLiteral("COD")).asInteger();
                texto = q.field(QStringLiteral("TEXTO")).asString();
            }
            q.close();
        }
        // The key is taken even for a page that stays in conflict below.
        p.Cod_Linha = cod;
        // The entry box is the user's and his draft his own: neither moves.
        db::LoadedRow &linha = p.Historico_Carregado;
        // A page with no conflict starts its loaded row afresh from the history it loaded.
        if (!p.Conflito()) {
            linha = db::LoadedRow(QStringLiteral("INFO_ADICIONAIS"), {});
            linha.load(coluna, Texto_Para_Banco(p.Texto_Banco));
        }
        linha.setKey(cod > 0 ? db::RowValues{{QStringLiteral("COD"), cod}} : db::RowValues());
        linha.setCurrent(coluna, Texto_Para_Banco(p.Historico->toPlainText()));
        // When this reports a conflict the page keeps its box and Texto_Banco, and its loaded row
        // stays for Grava to use.
        if (linha.setStoredElsewhere(coluna, Texto_Para_Banco(texto)))
            continue;
        // Settled: what is stored is what the page loaded now, and shows
        // where the user left the history as it was.
        if (!linha.isChanged(coluna))
            p.Historico->setPlainText(Texto_Para_Caixa(texto));
        p.Texto_Banco = texto;
    }
}

QList<ui::RowBinding::Field> TPaginas_Info::Campos()
{
    QList<ui::RowBinding::Field> r;
    for (Pagina &p : m_paginas) {
        // Each field binds a page's loaded row, its TEXTO column, its description and its history
        // box; the lambdas hold pointers to the page, valid until cria_tabs rebuilds m_paginas.
        ui::RowBinding::Field f{&p.Historico_Carregado, QStringLiteral("TEXTO"), p.Descricao, p.Historico};
        QPlainTextEdit *historico = p.Historico;
        f.value = [historico] { return Texto_Para_Banco(historico->toPlainText()); };
        Pagina *pagina = &p;
        f.put = [pagina](const QVariant &v) {
            pagina->Historico->setPlainText(Texto_Para_Caixa(v.toString()));
            pagina->Texto_Banco = v.toString();
        };
        // A history is long: its newest line names it.
        f.text = [](const QVariant &v) {
            // E.g. a first line of 75 characters becomes its first 57 plus "...", 60 in all.
            QString t = Texto_Para_Caixa(v.toString()).section(QLatin1Char('\n'), 0, 0).trimmed();
            if (t.size() > 60)
                t = t.left(57) + QStringLiteral("...");
            return t;
        };
        r << f;
    }
    return r;
}

// Called after the caller's transaction commits, to copy each page's written values from Grava
// into the page; the list is then cleared, so a second call changes nothing.
void TPaginas_Info::Confirmado()
{
    for (const Gravado &g : m_gravados)
        for (Pagina &p : m_paginas)
            if (p.Cod == g.Cod_Opcao) {
                p.Cod_Linha = g.Cod_Linha;
                p.Texto_Banco = g.Texto;
                p.Auto_Banco = g.Auto;
                // The old entry has been cleared in the row or moved on, so it is not offered
                // again.
                p.Legado.clear();
                // The history written: what it holds is what the page loaded.
                if (g.Historico) {
                    p.Historico_Carregado = db::LoadedRow();
                    ui::clearConflict(p.Historico);
                }
                // After a manual save the history box shows the text as stored, appended entry
                // included.
                if (m_gravou_manual)
                    p.Historico->setPlainText(Texto_Para_Caixa(g.Texto));
            }
    m_gravados.clear();
}
