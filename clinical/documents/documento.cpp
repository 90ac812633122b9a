/*
 * Helpers shared by the document dialogs. Entrega receives each finished document, and
 * Usuario_Logado takes a snapshot of the logged user from the main window, which the permission
 * rules and the per-user default model read. The checkbox marks persist in a per-computer file of
 * "[Section]" and "Key=value" lines, which is read and rewritten line by line so that other
 * sections survive. Devolve_Para_Aba writes a text into the entry box of a matching tab, and
 * Valida_Impressao checks a dialog's model and patient before printing.
 */
#include "clinical/documents/documento.h"
#include "clinical/pesquisa_texto.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "core/shell/principal.h"
#include "platform/db/query.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/messages.h"
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTabWidget>

namespace documento {

// Empty by default, and callers test it before calling.
std::function<void(const Laudo &)> Entrega;

// Without a main window the result is a default-constructed Usuario.
std::function<Usuario()> Usuario_Logado = [] {
    Usuario u;
    if (!FPrincipal)
        return u;
    u.Codigo = FPrincipal->Usuario_Cod;
    u.Administrador = FPrincipal->Usuario_Administrador;
    u.Descricao = FPrincipal->Usuario_Descricao;
    u.Acesso_Info_Adicional = FPrincipal->Usuario_Acesso_Info_Adicional;
    u.Somente_Leitura = FPrincipal->Somente_Leitura;
    return u;
};

// Copying to the tab needs an administrator on a workstation that is not read-only.
bool Pode_Copiar_Para_Aba(const Usuario &U) { return U.Administrador && !U.Somente_Leitura; }

bool Pode_Escrever_Na_Aba(const Usuario &U)
{
    if (U.Somente_Leitura)
        return false;
    // For example, a non-administrator whose Descricao is "M" and who has additional-info access
    // may write, while the same user without that access may not, and read-only mode refuses
    // everyone.
    return U.Administrador || (U.Descricao == QLatin1String("M") && U.Acesso_Info_Adicional);
}

int Modelo_Padrao(const QString &Coluna)
{
    const Usuario u = Usuario_Logado();
    // A code of 0 or below, including when there is no main window, yields 0 without a query, and
    // a missing user row also yields 0.
    if (u.Codigo <= 0)
        return 0;
    db::Query *r = FUtil->SQL_Open_Registro(QStringLiteral("usuarios"), u.Codigo, &DmDB->Trans);
    return r->isEmpty() ? 0 : r->field(Coluna).asInteger();
}

void Define_Modelo_Padrao(ui::LookupCombo *Modelo, const QString &Coluna, const QString &Pergunta)
{
    if (FUtil->Alerta(!Modelo->hasValue(), QStringLiteral("Você deve informar o modelo."), ui::MsgType::Information, Modelo))
        return;
    if (!FUtil->Confirmar(Pergunta))
        return;
    // The write runs only after a model is chosen and the user confirms. The key is stored as text
    // in the given column of the logged user's row, through Trans_Up.
    FUtil->SQL_Up_Campo_Especifico(true, QStringLiteral("usuarios"), Coluna, Modelo->keyValue().toString(),
                                   Usuario_Logado().Codigo, &DmDB->Trans_Up);
}

bool Existe_Opcao_Info(const QString &Palavra)
{
    db::Query q(&DmDB->Trans);
    // "first 1" stops at one row, since only existence matters. Contem escapes the search, so
    // "50%" looks for the literal characters "50%" anywhere in the description.
    q.setSql(QStringLiteral("select first 1 cod from OPCOES_INFO_ADICIONAIS where descricao like :palavra") +
             QLatin1String(pesquisa::Escape));
    q.setParam(QStringLiteral("palavra"), pesquisa::Contem(Palavra));
    q.open();
    return !q.isEmpty();
}

QString Arquivo_Por_Computador(const QString &Sufixo)
{
    // Without a main window the name is empty, and Marcas then neither reads nor writes.
    return FPrincipal ? FPrincipal->Arquivo_Por_Computador(Sufixo) : QString();
}

namespace {

// The "Chave=valor" lines of one section, and the file's other lines.
QStringList leLinhas(const QString &arquivo)
{
    // Unreadable files give an empty list. Bytes are read as Latin-1, a trailing CR is cut from
    // each line, and trailing empty lines are dropped.
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList linhas = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    for (QString &l : linhas)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    while (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

// Any line whose trimmed text starts with "[" counts as a section header.
bool eSecao(const QString &linha) { return linha.trimmed().startsWith(QLatin1Char('[')); }

QString leValor(const QString &arquivo, const QString &secao, const QString &chave)
{
    bool dentro = false;
    for (const QString &l : leLinhas(arquivo)) {
        if (eSecao(l)) {
            // Section and key names match regardless of case. If the section appears more than
            // once, every copy is searched.
            dentro = l.trimmed().compare(QLatin1Char('[') + secao + QLatin1Char(']'), Qt::CaseInsensitive) == 0;
            continue;
        }
        // The first matching key wins, and its value is everything after the first "=", untrimmed.
        // A missing key gives an empty string.
        if (dentro && l.section(QLatin1Char('='), 0, 0).trimmed().compare(chave, Qt::CaseInsensitive) == 0)
            return l.section(QLatin1Char('='), 1);
    }
    return QString();
}

// Writes the keys into the section, keeping every other line of the file
// (the window placement lives in the same file).
void gravaValores(const QString &arquivo, const QString &secao, const QList<QPair<QString, QString>> &valores)
{
    QStringList saida;
    bool dentro = false, escrito = false;
    auto escreve = [&] {
        saida << QLatin1Char('[') + secao + QLatin1Char(']');
        for (const auto &v : valores)
            saida << v.first + QLatin1Char('=') + v.second;
        escrito = true;
    };
    QStringList mantidas;  // our section's keys that we do not write
    for (const QString &l : leLinhas(arquivo)) {
        if (eSecao(l)) {
            dentro = l.trimmed().compare(QLatin1Char('[') + secao + QLatin1Char(']'), Qt::CaseInsensitive) == 0;
            if (dentro) {
                // The header is written again together with all new values at the place of the old
                // header.
                escreve();
                continue;
            }
        }
        if (!dentro) {
            saida << l;
            continue;
        }
        const QString chave = l.section(QLatin1Char('='), 0, 0).trimmed();
        bool nossa = false;
        for (const auto &v : valores)
            nossa = nossa || v.first.compare(chave, Qt::CaseInsensitive) == 0;
        if (!nossa)
            saida << l;
    }
    if (!escrito)
        escreve();
    // QSaveFile replaces the file only on commit, so a failed write leaves the old file intact. A
    // failed open writes nothing and reports nothing.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(saida.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    f.commit();
}

} // namespace

void Marcas::Restaura(QCheckBox *Clipboard, QCheckBox *Copiar_Aba, bool Pode_Copiar) const
{
    if (Arquivo.isEmpty())
        return;
    // The key is "<objectName>.Checked", and only the exact, case-sensitive value "True" checks
    // the box.
    Clipboard->setChecked(leValor(Arquivo, Secao, Clipboard->objectName() + QStringLiteral(".Checked")) ==
                          QLatin1String("True"));
    // A user who may not copy always sees Copiar_Aba unchecked, whatever is stored.
    Copiar_Aba->setChecked(Pode_Copiar && leValor(Arquivo, Secao, Copiar_Aba->objectName() + QStringLiteral(".Checked")) ==
                                              QLatin1String("True"));
}

void Marcas::Salva(QCheckBox *Clipboard, QCheckBox *Copiar_Aba, bool Pode_Copiar) const
{
    if (Arquivo.isEmpty())
        return;
    auto valor = [](QCheckBox *c) { return c->isChecked() ? QStringLiteral("True") : QStringLiteral("False"); };
    QList<QPair<QString, QString>> valores{{Clipboard->objectName() + QStringLiteral(".Checked"), valor(Clipboard)}};
    // Without the right, the stored Copiar_Aba value is left as it was, so a later user who has
    // the right gets back the mark they saved.
    if (Pode_Copiar)
        valores.append({Copiar_Aba->objectName() + QStringLiteral(".Checked"), valor(Copiar_Aba)});
    gravaValores(Arquivo, Secao, valores);
}

bool Devolve_Para_Aba(QTabWidget *Abas, const QString &Palavra, const QString &Texto, bool Marcado, const Usuario &U,
                      const std::function<void(QPlainTextEdit *)> &Carimbo)
{
    if (!Marcado || !Abas || !Pode_Escrever_Na_Aba(U))
        return false;
    int alvo = -1;
    // The loop does not break, so when several titles contain Palavra, compared regardless of
    // case, the last of them is used.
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
        for (QPlainTextEdit *e : caixas)
            if (e->objectName().startsWith(QLatin1String("edmemo_novo"))) {
                entrada = e;
                break;
            }
        if (!entrada && !caixas.isEmpty())
            entrada = caixas.first();
    }
    // Nothing is written, and false is returned, when the box cannot take input.
    if (!entrada || entrada->isReadOnly() || !entrada->isEnabled())
        return false;
    Abas->setCurrentIndex(alvo);
    entrada->setFocus();
    // Carimbo runs before the insertion, so what it writes comes ahead of the text at the cursor.
    if (Carimbo)
        Carimbo(entrada);
    // The box keeps one line break per line: a CR LF pair is one, not two.
    QString texto = Texto;
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    entrada->insertPlainText(texto);
    entrada->setFocus();
    return true;
}

bool Valida_Impressao(ui::LookupCombo *Modelo, ui::LookupCombo *Paciente)
{
    // The model is checked first, so when both fields are blank only the model message appears.
    // Blank means empty after trimming the shown text.
    if (FUtil->Alerta(Modelo->displayText().trimmed().isEmpty(), QStringLiteral("Você deve informar um modelo de impressão."),
                      ui::MsgType::Information, Modelo))
        return false;
    return !FUtil->Alerta(Paciente->displayText().trimmed().isEmpty(), QStringLiteral("Você deve informar o nome do paciente."),
                          ui::MsgType::Information, Paciente);
}

} // namespace documento
