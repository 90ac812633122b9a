/*
 * Builds the receipts list frame on TFrLista. The constructor adds date-range and doctor search
 * fields and two print buttons to the family layout. Inicializa hides the doctor filter from a
 * logged doctor before the family setup runs. Monta_Filtro turns the fields into a SQL fragment
 * and its parameters for the list query's filter slot. Recusa_Alteracao and Recusa_Exclusao hinge
 * on whether the selected row's doctor is the logged user. Printing one receipt reads its row
 * again from RECIBOS, while the listing prints the frame's loaded query as it stands.
 */
#include "reports/receipts/frrecibos.h"
#include "core/session/sessao.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "core/users/dmusuarios.h"
#include "reports/receipts/cad_recibos.h"
#include "reports/receipts/dmrecibos.h"
#include "reports/receipts/impressao_recibos.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/props.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>

TFrRecibos *FrRecibos = nullptr;

TFrRecibos::TFrRecibos(QWidget *parent) : TFrLista(parent)
{
    setObjectName(QStringLiteral("FrRecibos"));
    ui::setHint(this, QStringLiteral("Recibos"));

    // The search fields go where the family puts its own: the row before
    // "Pesquisar" and "Limpar Pesquisa".
    QHBoxLayout *campos = nullptr;
    // The first item of the search group's layout is taken as the field row; with no layout, no
    // items, or a first item that is not a horizontal layout, the new widgets are created but
    // never placed.
    if (QLayout *grupo = GbPesquisa->layout(); grupo && grupo->count() > 0)
        campos = qobject_cast<QHBoxLayout *>(grupo->itemAt(0)->layout());
    auto *data = new QLabel(QStringLiteral("Data:"), GbPesquisa);
    auto *de = new QLabel(QStringLiteral("De:"), GbPesquisa);
    EdData1 = new ui::DateEdit(GbPesquisa);
    EdData1->setObjectName(QStringLiteral("EdData1"));
    de->setBuddy(EdData1);
    auto *a = new QLabel(QStringLiteral("A:"), GbPesquisa);
    EdData2 = new ui::DateEdit(GbPesquisa);
    EdData2->setObjectName(QStringLiteral("EdData2"));
    a->setBuddy(EdData2);
    auto *medico = new QLabel(QStringLiteral("Médico:"), GbPesquisa);
    medico->setObjectName(QStringLiteral("LbMedico"));
    LbMedico = medico;
    EdMedico = new ui::LookupCombo(GbPesquisa);
    EdMedico->setObjectName(QStringLiteral("EdMedico"));
    EdMedico->setMinimumWidth(180);
    if (DmUsuarios)
        EdMedico->setLookupSource(&DmUsuarios->Qy_Medicos, QStringLiteral("COD_USUARIO"), QStringLiteral("NOME"));
    medico->setBuddy(EdMedico);
    if (campos) {
        for (QWidget *w : std::initializer_list<QWidget *>{data, de, EdData1, a, EdData2, medico})
            campos->addWidget(w);
        // Stretch factor 1 lets the doctor lookup take the row's spare width.
        campos->addWidget(EdMedico, 1);
    }
    Registra_Campo_Pesquisa(EdData1);
    Registra_Campo_Pesquisa(EdData2);
    Registra_Campo_Pesquisa(EdMedico);
    // Choosing a doctor reruns the search at once, except while Inicializa sets the logged doctor,
    // when m_iniciando blocks it.
    connect(EdMedico, &ui::LookupCombo::changed, this, [this] {
        if (!m_iniciando)
            BtPesquisarClick();
    });

    BtImprimir = Adiciona_Botao(QStringLiteral("Imprimir"), QStringLiteral("BtImprimir"), false);
    BtListagem = Adiciona_Botao(QStringLiteral("Imprimir Listagem"), QStringLiteral("BtListagem"), false);
    grid->addRowButton(BtImprimir);
    connect(BtImprimir, &QPushButton::clicked, this, ui::guarded(this, &TFrRecibos::BtImprimirClick));
    connect(BtListagem, &QPushButton::clicked, this, ui::guarded(this, &TFrRecibos::BtListagemClick));
}

db::Query *TFrRecibos::Query_Lista() const { return &DmRecibos->Qy_Lista; }

void TFrRecibos::Inicializa()
{
    // A doctor sees his own receipts only: no doctor column, no doctor filter.
    const bool medico = session().Usuario_Logado.medico();
    // Set on the query's metadata before the family Inicializa runs, so a doctor's list has no
    // MEDICO column.
    DmRecibos->Qy_Lista.fieldMeta(QStringLiteral("MEDICO")).visible = !medico;
    // Keeps the changed signal from starting a search before the family initialization has run.
    m_iniciando = true;
    if (medico)
        EdMedico->setKeyValue(session().Usuario_Logado.Cod);
    m_iniciando = false;
    EdMedico->setVisible(!medico);
    EdMedico->setEnabled(!medico);
    LbMedico->setVisible(!medico);
    TFrLista::Inicializa();
}

void TFrRecibos::Atualiza_Lista()
{
    TFrLista::Atualiza_Lista();
    // Runs after every reload so the order and widths are applied again.
    ordenaColunas();
}

void TFrRecibos::ordenaColunas()
{
    QHeaderView *h = grid->horizontalHeader();
    int destino = 0;
    // A field with no grid column (columnOfField below 0) is skipped without taking a place, so
    // the following columns close up behind Data.
    const struct { const char *campo; int largura; } colunas[] = {{"DATA", 90}, {"MEDICO", 220}, {"PARA", 380}, {"VALOR", 100}};
    for (const auto &c : colunas) {
        const int coluna = grid->columnOfField(QLatin1String(c.campo));
        if (coluna < 0)
            continue;
        // Moved by visual index, because each earlier move shifts the visual positions; the width
        // is set on the logical column.
        h->moveSection(h->visualIndex(coluna), destino++);
        grid->setColumnWidth(coluna, c.largura);
    }
}

TFrLista::Filtro TFrRecibos::Monta_Filtro()
{
    // Dates and doctor travel as parameters; a date not fully typed is no
    // limit. The end date takes in the whole of its day.
    Filtro f;
    const QDate de = EdData1->date();
    const QDate ate = EdData2->date();
    if (de.isValid()) {
        f.Texto += QStringLiteral(" and r.data >= :DATA_INICIO");
        f.Parametros.insert(QStringLiteral("DATA_INICIO"), QDateTime(de, QTime(0, 0)));
    }
    if (ate.isValid()) {
        f.Texto += QStringLiteral(" and r.data < :DATA_FIM");
        // With De and A both on 05/03, the query asks for data >= 05/03 00:00 and data < 06/03
        // 00:00, so times late on the 5th still match.
        f.Parametros.insert(QStringLiteral("DATA_FIM"), QDateTime(ate.addDays(1), QTime(0, 0)));
    }
    // -1 means no doctor chosen.
    int medico = -1;
    if (session().Usuario_Logado.medico())
        medico = session().Usuario_Logado.Cod;
    else if (EdMedico->hasValue())
        medico = EdMedico->keyValue().toInt();
    // A logged doctor is always limited to his own code; other users are limited only when the
    // lookup holds a value.
    if (session().Usuario_Logado.medico() || medico != -1) {
        f.Texto += QStringLiteral(" and r.cod_medico = :COD_MEDICO");
        f.Parametros.insert(QStringLiteral("COD_MEDICO"), medico);
    }
    return f;
}

TFCad_Base *TFrRecibos::Dialogo() { return Cria_FCad_Recibos(); }

bool TFrRecibos::doUsuario() const
{
    // False when the frame has no list query; otherwise compares the current row's COD_MEDICO with
    // the logged user's code.
    return Qy_Lista_Frame && Qy_Lista_Frame->field(QStringLiteral("COD_MEDICO")).asInteger() == session().Usuario_Logado.Cod;
}

bool TFrRecibos::Recusa_Alteracao(int)
{
    // The condition passed is !doUsuario(), so the message concerns every user who is not the
    // receipt's doctor, whatever his other rights.
    return FUtil->Alerta(!doUsuario(), QStringLiteral("Apenas o médico a quem pertence o recibo pode alterá-lo."),
                         ui::MsgType::Information, nullptr);
}

bool TFrRecibos::Recusa_Exclusao(int)
{
    return FUtil->Alerta(!doUsuario(), QStringLiteral("Apenas o médico a quem pertence o recibo pode excluí-lo."),
                         ui::MsgType::Information, nullptr);
}

void TFrRecibos::Imprime_Recibo(const QString &Para, const QString &Referencia, const QString &Assinatura,
                                double Valor, const QDateTime &Data, int Cod_Medico, const QString &Cidade,
                                const QString &CPF)
{
    recibos::Imprime_Recibo(Para, Referencia, Assinatura, Valor, Data, Cod_Medico, Cidade, CPF);
}

void TFrRecibos::BtImprimirClick()
{
    if (!Tem_Registros() || !BtImprimir->isEnabled())
        return;
    // The row is read again by key because the list query lacks REFERENCIA, ASSINATURA and CIDADE;
    // a row deleted since the list was loaded prints nothing and shows no message.
    db::Query *r = FUtil->SQL_Open_Registro(QStringLiteral("recibos"), Codigo_Atual(), &DmDB->Trans);
    if (r->isEmpty()) {
        r->close();
        return;
    }
    const QString para = r->field(QStringLiteral("PARA")).asString();
    const QString referencia = r->field(QStringLiteral("REFERENCIA")).asString();
    const QString assinatura = r->field(QStringLiteral("ASSINATURA")).asString();
    const double valor = r->field(QStringLiteral("VALOR")).asFloat();
    const QDateTime data = r->field(QStringLiteral("DATA")).asDateTime();
    const int medico = r->field(QStringLiteral("COD_MEDICO")).asInteger();
    const QString cidade = r->field(QStringLiteral("CIDADE")).asString();
    const QString cpf = r->field(QStringLiteral("CPF")).asString();
    // Closed before the preview opens, with every value already copied out.
    r->close();
    Imprime_Recibo(para, referencia, assinatura, valor, data, medico, cidade, cpf);
}

void TFrRecibos::BtListagemClick()
{
    if (!BtListagem->isEnabled() || !Qy_Lista_Frame)
        return;
    // Uses the frame's loaded query, so the listing shows exactly the rows of the current filter.
    recibos::Imprime_Listagem(*Qy_Lista_Frame);
}
