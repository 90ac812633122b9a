/*
 * Supplies the health-plan list frame by filling in what the TFrLista family asks of it: the list
 * query, a name filter, the edit dialog and a check run before a deletion. The family does the
 * listing, the buttons and the grid. The search field EdConvenio feeds Monta_Filtro, whose pattern
 * comes from Padrao_Pesquisa_Paciente, which the patients frame also uses.
 */
#include "patients/frconvenios.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "patients/cad_convenios.h"
#include "patients/dmconvenios.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/props.h"
#include <QHeaderView>
#include <QLineEdit>
#include "platform/ui/datagrid.h"

TFrConvenios *FrConvenios = nullptr;

// '!' is doubled first, so the escapes added next for '%' and '_' are not escaped again. For
// example, "50%_a" becomes "50!%!_a" and then "%50!%!_a%".
QString Padrao_Pesquisa_Paciente(const QString &Texto)
{
    QString t = Texto;
    t.replace(QLatin1Char('!'), QStringLiteral("!!"));
    t.replace(QLatin1Char('%'), QStringLiteral("!%"));
    t.replace(QLatin1Char('_'), QStringLiteral("!_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

TFrConvenios::TFrConvenios(QWidget *parent) : TFrLista(parent)
{
    setObjectName(QStringLiteral("FrConvenios"));
    ui::setHint(this, QStringLiteral("Convênios"));
    EdConvenio = Adiciona_Campo_Pesquisa(QStringLiteral("Convênio:"), QStringLiteral("EdConvenio"), true);
    ui::setHint(EdConvenio, QStringLiteral("Pesquisa por Nome do Convênio"));
    BtLimpar->setText(QStringLiteral("Limpar Pesquisar"));
    ui::setHint(btinserir, QStringLiteral("Inserir Novo Convênio"));
    ui::setHint(BtAlterar, QStringLiteral("Abrir Convênio Selecionado"));
    ui::setHint(BtExcluir, QStringLiteral("Excluir Convênio Selecionado"));
    grid->horizontalHeader()->setStretchLastSection(true);
}

db::Query *TFrConvenios::Query_Lista() const { return &DmConvenios->Qy_Lista; }

TFrLista::Filtro TFrConvenios::Monta_Filtro()
{
    // Always applied: an empty search matches every name.
    return {QStringLiteral(" and convenio like :BUSCA_CONVENIO escape '!'"),
            {{QStringLiteral("BUSCA_CONVENIO"), Padrao_Pesquisa_Paciente(EdConvenio->text())}}};
}

TFCad_Base *TFrConvenios::Dialogo() { return Cria_FCad_Convenios(); }

// The deletion's fate rests on the duplicate check of cod_convenio in agenda, passed to
// FUtil->Alerta together with the message telling why.
bool TFrConvenios::Recusa_Exclusao(int Codigo)
{
    return FUtil->Alerta(FUtil->SQL_Check_Campo_Duplicado(QStringLiteral("agenda"), {QStringLiteral("cod_convenio")},
                                                          {QString::number(Codigo)}, -1, &DmDB->Trans),
                         QStringLiteral("Você não pode excluir este convênio, pois ele está associado a uma consulta."),
                         ui::MsgType::Information, nullptr);
}
