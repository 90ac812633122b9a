/*
 * Turns the day view's state into printouts and files. Le_Dados copies the doctor, date, rows, the
 * day's observation, the logo, the visible columns and the sheet mode into a Dados_Agenda
 * snapshot. Each report command hands that snapshot to a document builder and then to
 * relatorios::Visualiza, and does nothing unless DmAgenda's list query is open and the frame has
 * rows. The consent term is filled from the current row, written to a temporary folder, read back
 * and previewed, and the folder goes when the preview's close callback runs. "Salvar XLS" gets a
 * file name, through Escolhe_Arquivo_XLS when it is set, and leaves the writing to Exporta_XLS.
 */
#include "reports/agenda/comandos_impressao.h"
#include "agenda/dayview/fragenda.h"
#include "agenda/dmagenda.h"
#include "agenda/dmopcoes_agenda.h"
#include "reports/agenda/config_colunas.h"
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "core/session/sessao.h"
#include "reports/relatorios/destino_relatorios.h"
#include "platform/db/query.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/messages.h"
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <memory>

namespace agenda_impressao {

namespace {

QString U(const char *t) { return QString::fromUtf8(t); }

// Uses the shared Qy_get_obs2 query and closes it before and after, so an earlier caller's open
// cursor does not matter and the query is left closed. The result is empty when the options module
// is absent or no row matches.
QString observacao(int Cod_Medico, const QDate &Data)
{
    if (!DmOpcoes_Agenda)
        return QString();
    db::Query &o = DmOpcoes_Agenda->Qy_get_obs2;
    o.close();
    o.setParam(QStringLiteral("cod_medico"), Cod_Medico);
    o.setParam(QStringLiteral("data"), Data);
    TFUtil::Abre(&o);
    const QString t = o.isEmpty() ? QString() : o.field(QStringLiteral("OBS")).asString();
    o.close();
    return t;
}

// Checked in this order so the frame is only asked about rows once the list query exists and is
// open.
bool temLinhas(TFrAgenda *Frame) { return DmAgenda && DmAgenda->Qy_Lista.active() && Frame->Tem_Registros(); }

} // namespace

Dados_Agenda Le_Dados(TFrAgenda *Frame)
{
    Dados_Agenda d;
    d.Medico = Frame->EdMedico->displayText();
    d.Data = Frame->Data();
    d.Calendario = Frame->Modo_Calendario();
    // The logo is optional: a missing file leaves d.Logo null, and cabecalho then uses the shorter
    // header with no picture.
    const QString logo = session().Arquivo_Dados(QStringLiteral("logo.bmp"));
    if (!logo.isEmpty() && QFile::exists(logo))
        d.Logo.load(logo);
    // rodape prints the observation only in calendar mode, so it is only fetched then.
    if (d.Calendario)
        d.Obs = observacao(Frame->Cod_Medico(), d.Data);
    db::Query &q = DmAgenda->Qy_Lista;
    d.Linhas = relatorios::Le_Linhas(q);
    // The grid's columns in the order the screen shows them.
    const QHeaderView *h = Frame->grid->horizontalHeader();
    // v walks the header's visual positions and logicalIndex maps each one to its model column, so
    // a column the user dragged to the front comes first here. Field names are upper-cased to
    // match Campo, and a field with no entry in Colunas_Lista adds nothing, so d.Colunas can be
    // shorter than the visible grid.
    for (int v = 0; v < h->count(); ++v) {
        const int logica = h->logicalIndex(v);
        if (h->isSectionHidden(logica))
            continue;
        const QString campo = Frame->grid->fieldNameOfColumn(logica).toUpper();
        for (const TDmAgenda::Coluna &c : TDmAgenda::Colunas_Lista())
            if (c.Campo == campo)
                d.Colunas.append({campo, q.field(campo).displayLabel(), c.Largura_Impressao, c.Formato_Impressao});
    }
    // The second entry of lsimpressao holds the sheet mode. Anything other than "retrato" (in any
    // case), a missing entry included, gives landscape.
    d.Retrato = Frame->lsimpressao.value(1).toLower() == QLatin1String("retrato");
    return d;
}

void BtImp_AgendaClick(TFrAgenda *Frame)
{
    if (temLinhas(Frame))
        relatorios::Visualiza(Documento_Campos_Tela(Le_Dados(Frame)));
}

void BtImp_Agenda2Click(TFrAgenda *Frame)
{
    if (temLinhas(Frame))
        relatorios::Visualiza(Documento_Campos_Fixos(Le_Dados(Frame)));
}

void BtImp_Agenda_ConveniosClick(TFrAgenda *Frame)
{
    if (!temLinhas(Frame))
        return;
    Dados_Agenda d = Le_Dados(Frame);
    // Only this printout needs the per-insurer and per-payment summaries, so they are read here,
    // from the same list query, after the snapshot.
    Le_Resumos(DmAgenda->Qy_Lista, d);
    relatorios::Visualiza(Documento_Resumo(d));
}

void BtConfiguracao_ColunaClick(TFrAgenda *Frame)
{
    TFConfig_Colunas *f = Cria_FConfig_Colunas();
    // Frame is set before FormShow because carrega_colunas reads this frame's files.
    f->Frame = Frame;
    f->FormShow();
    Mostra_Modal(f);
}

void BtImprimir_ConsentimentoClick(TFrAgenda *Frame)
{
    // A patient code is required; the name, birth date and CPF below come from the list query's
    // current record.
    if (!temLinhas(Frame) || Frame->Cod_Paciente_Atual() <= 0)
        return;
    const db::Query &q = DmAgenda->Qy_Lista;
    Termo dados;
    dados.Paciente = q.field(QStringLiteral("NOME")).asString();
    dados.Data_Nasc = q.field(QStringLiteral("DATA_NASC")).value();
    dados.Cpf = q.field(QStringLiteral("CPF")).asString();
    const QString modelo = Session::Arquivo_Programa(QStringLiteral("termo.rtf"));
    QFile f(modelo);
    if (!f.open(QIODevice::ReadOnly)) {
        ui::Messages::error(U("Não foi possível abrir o arquivo ") + modelo + QStringLiteral(": ") + f.errorString());
        return;
    }
    rtf::Document termo;
    QString erro;
    // The template must still parse as RTF; a tag that is not found is no error but shows up in
    // placeholders() below, which only warns and still prints.
    if (!Preenche_Termo(f.readAll(), dados, QDate::currentDate(), &termo, &erro)) {
        ui::Messages::error(QStringLiteral("O arquivo ") + modelo + U(" não pôde ser lido: ") + erro + QLatin1Char('.'));
        return;
    }
    const QStringList sobra = termo.placeholders();
    if (!sobra.isEmpty())
        ui::Messages::warning(U("O termo de consentimento tem campos que não foram preenchidos: ") +
                              sobra.join(QStringLiteral(", ")) + QLatin1Char('.'));
    // The filled term holds the patient's data: a folder of this user's own,
    // removed with the file when the preview closes.
    auto pasta = std::make_shared<QTemporaryDir>();
    // An invalid temporary folder leaves temp empty, and the next check turns that into the write
    // error.
    const QString temp = pasta->isValid() ? pasta->filePath(QStringLiteral("termo_temp.rtf")) : QString();
    QFile saida(temp);
    // open, write (negative on failure) and flush short-circuit into one message; the folder is
    // removed with its QTemporaryDir when the last shared pointer to it goes.
    if (temp.isEmpty() || !saida.open(QIODevice::WriteOnly) || saida.write(termo.toRtf()) < 0 || !saida.flush()) {
        ui::Messages::error(U("Não foi possível gravar o termo de consentimento preenchido."));
        return;
    }
    saida.close();
    if (Termo_Gravado)
        Termo_Gravado(temp);
    // What prints is what was written.
    rtf::Document gravado;
    QFile lido(temp);
    // The term is parsed again from the file, so the preview shows exactly the bytes written.
    if (!lido.open(QIODevice::ReadOnly) || !gravado.parse(lido.readAll(), &erro)) {
        ui::Messages::error(U("Não foi possível ler o termo de consentimento preenchido."));
        return;
    }
    lido.close();
    // The lambda keeps a copy of the shared pointer, so the folder outlives this function until
    // the preview's callback removes it.
    relatorios::Visualiza(Documento_Termo(gravado), [pasta] { pasta->remove(); });
}

void BtSalvar_XLSClick(TFrAgenda *Frame)
{
    if (!temLinhas(Frame))
        return;
    QString arquivo = Escolhe_Arquivo_XLS ? Escolhe_Arquivo_XLS(Frame->window())
                                          : ui::saveFileName(Frame->window(), QString(), QString(),
                                                              QStringLiteral("Arquivo Excel (*.xls)"));
    if (arquivo.isEmpty())
        return;
    // The comparison ignores case, so "Agenda.XLS" is kept as it is and "Agenda" becomes
    // "Agenda.xls".
    if (!arquivo.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        arquivo += QStringLiteral(".xls");
    QString erro;
    // Exporta_XLS fills erro with the reason, for example too many rows or a closed agenda.
    if (!Exporta_XLS(Frame, arquivo, &erro)) {
        ui::Messages::error(U("Não foi possível gravar o arquivo ") + arquivo + QStringLiteral(": ") + erro);
        return;
    }
    ui::Messages::information(QStringLiteral("Arquivo salvo com sucesso."), Frame->window());
}

} // namespace agenda_impressao
