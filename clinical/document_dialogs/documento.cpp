/*
 * Holds the helpers the document dialogs share: user rights, the per-user default model kept in
 * USUARIOS, the check for a matching additional-information option, the per-computer storage of
 * check-box ticks and the write-back into the patient form's tab. Mostra_Marcas and
 * Marcas::Restaura read ticks when a dialog shows; Marcas::Salva writes them. Devolve_Para_Aba
 * runs after the dialog closes.
 */
#include "clinical/document_dialogs/documento.h"
#include "clinical/pesquisa_texto.h"
#include "core/futil/futil.h"
#include "core/session/sessao.h"
#include "core/shell/dmdb.h"
#include "platform/db/query.h"
#include "platform/ui/formstorage.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/messages.h"
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace documento {

// Stays empty until it is assigned.
std::function<void(const PrintRequest &)> Entrega;

bool Pode_Copiar_Para_Aba(const LoggedUser &U) { return U.Administrador && !session().Somente_Leitura; }

bool Pode_Escrever_Na_Aba(const LoggedUser &U)
{
    if (session().Somente_Leitura)
        return false;
    // A doctor also needs Acesso_Info_Adicional; read-only mode refuses everyone first.
    return U.Administrador || (U.medico() && U.Acesso_Info_Adicional);
}

int Modelo_Padrao(const QString &Coluna)
{
    const LoggedUser &u = session().Usuario_Logado;
    // Without a logged user key no query runs.
    if (u.Cod <= 0)
        return 0;
    db::Query *r = FUtil->SQL_Open_Registro(QStringLiteral("usuarios"), u.Cod, &DmDB->Trans);
    // A missing user row gives 0.
    return r->isEmpty() ? 0 : r->field(Coluna).asInteger();
}

void Define_Modelo_Padrao(ui::LookupCombo *Modelo, const QString &Coluna, const QString &Pergunta)
{
    // A picker without a value stops here after the alert, before the question.
    if (FUtil->Alerta(!Modelo->hasValue(), QStringLiteral("Você deve informar o modelo."), ui::MsgType::Information, Modelo))
        return;
    if (!FUtil->Confirmar(Pergunta))
        return;
    // The model key is written as text into the logged user's own row, on Trans_Up.
    FUtil->SQL_Up_Campo_Especifico(true, QStringLiteral("usuarios"), Coluna, Modelo->keyValue().toString(),
                                   session().Usuario_Logado.Cod, &DmDB->Trans_Up);
}

bool Existe_Opcao_Info(const QString &Palavra)
{
    db::Query q(&DmDB->Trans);
    // The query appends pesquisa::Escape to match the pattern from pesquisa::Contem; first 1 stops
    // at the first hit.
    q.setSql(QStringLiteral("select first 1 cod from OPCOES_INFO_ADICIONAIS where descricao like :palavra") +
             QLatin1String(pesquisa::Escape));
    q.setParam(QStringLiteral("palavra"), pesquisa::Contem(Palavra));
    q.open();
    return !q.isEmpty();
}

QString Arquivo_Por_Computador(const QString &Sufixo) { return session().Arquivo_Por_Computador(Sufixo); }

namespace {

// Restaura and Salva both use this, so they read and write the same file, section and keys.
void armazena(ui::FormStorage &s, const Marcas &m, QCheckBox *Clipboard, QCheckBox *Copiar_Aba)
{
    s.setIniFileName(m.Arquivo);
    s.setIniSection(m.Secao);
    s.addStoredProp(Clipboard, QStringLiteral("Checked"), false);
    s.addStoredProp(Copiar_Aba, QStringLiteral("Checked"), false);
}

} // namespace

void Marcas::Restaura(QCheckBox *Clipboard, QCheckBox *Copiar_Aba, bool Pode_Copiar) const
{
    // An empty file name means nothing is read.
    if (Arquivo.isEmpty())
        return;
    ui::FormStorage s;
    armazena(s, *this, Clipboard, Copiar_Aba);
    QList<const QObject *> intocados;
    // The tick is cleared before the restore and the box is left out of it, so a stored tick never
    // comes back for this user.
    if (!Pode_Copiar) {
        intocados << Copiar_Aba;
        Copiar_Aba->setChecked(false);
    }
    // With a window, its placement comes back along with the ticks.
    if (Janela)
        s.restore(Janela, intocados);
    else
        s.restoreProps(nullptr, intocados);
}

void Marcas::Salva(QCheckBox *Clipboard, QCheckBox *Copiar_Aba, bool Pode_Copiar) const
{
    if (Arquivo.isEmpty())
        return;
    ui::FormStorage s;
    armazena(s, *this, Clipboard, Copiar_Aba);
    QList<const QObject *> intocados;
    if (!Pode_Copiar)
        intocados << Copiar_Aba;
    if (Janela)
        s.save(Janela, intocados);
    else
        s.saveProps(nullptr, intocados);
}

void Mostra_Marcas(QWidget *Janela, const QString &Sufixo, const QString &Palavra, QCheckBox *Clipboard,
                   QCheckBox *Copiar_Aba)
{
    const bool pode = Pode_Copiar_Para_Aba(session().Usuario_Logado);
    // Visibility depends on the option existing and enabling on the user's right, so the box can
    // be shown but locked.
    Copiar_Aba->setVisible(Existe_Opcao_Info(Palavra));
    Copiar_Aba->setEnabled(pode);
    // The section is the window's object name, so each dialog keeps its own ticks.
    Marcas{Arquivo_Por_Computador(Sufixo), Janela->objectName(), Janela}.Restaura(Clipboard, Copiar_Aba, pode);
}

bool Devolve_Para_Aba(QTabWidget *Abas, const QString &Palavra, const QString &Texto, bool Marcado, const LoggedUser &U,
                      const std::function<void(QPlainTextEdit *)> &Carimbo)
{
    if (!Marcado || !Abas || !Pode_Escrever_Na_Aba(U))
        return false;
    int alvo = -1;
    // The last match wins. Example: Palavra "EXAMES SOLICITADOS" with tabs "Exames", "Exames
    // solicitados", "EXAMES SOLICITADOS 2" picks index 2.
    for (int i = 0; i < Abas->count(); ++i)
        if (Abas->tabText(i).toUpper().contains(Palavra.toUpper()))
            alvo = i;
    if (alvo < 0)
        return false;
    QWidget *pagina = Abas->widget(alvo);
    // The page's entry box, not its history.
    QPlainTextEdit *entrada = nullptr;
    if (pagina) {
        const QList<QPlainTextEdit *> caixas = pagina->findChildren<QPlainTextEdit *>();
        // A box named edmemo_novo… is preferred; otherwise the page's first QPlainTextEdit is
        // used.
        for (QPlainTextEdit *e : caixas)
            if (e->objectName().startsWith(QLatin1String("edmemo_novo"))) {
                entrada = e;
                break;
            }
        if (!entrada && !caixas.isEmpty())
            entrada = caixas.first();
    }
    if (!entrada || entrada->isReadOnly() || !entrada->isEnabled())
        return false;
    // The tab and focus change before the stamp, so the stamp and text land in the visible box.
    Abas->setCurrentIndex(alvo);
    entrada->setFocus();
    if (Carimbo)
        Carimbo(entrada);
    // The box keeps one line break per line: a CR LF pair is one, not two.
    QString texto = Texto;
    // Example: "a\r\nb" becomes "a\nb".
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    entrada->insertPlainText(texto);
    entrada->setFocus();
    return true;
}

bool Valida_Impressao(ui::LookupCombo *Modelo, ui::LookupCombo *Paciente)
{
    // The model is checked before the patient; a display text of spaces only counts as empty.
    if (FUtil->Alerta(Modelo->displayText().trimmed().isEmpty(), QStringLiteral("Você deve informar um modelo de impressão."),
                      ui::MsgType::Information, Modelo))
        return false;
    return !FUtil->Alerta(Paciente->displayText().trimmed().isEmpty(), QStringLiteral("Você deve informar o nome do paciente."),
                          ui::MsgType::Information, Paciente);
}

} // namespace documento
