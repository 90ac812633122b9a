#include "reports/receipts/cad_recibos.h"
#include "core/session/sessao.h"
#include "core/controls/checkdocedit.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "core/users/dmusuarios.h"
#include "reports/receipts/dmrecibos.h"
#include "reports/receipts/impressao_recibos.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/calcedit.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

TFCad_Recibos *FCad_Recibos = nullptr;

TFCad_Recibos *Cria_FCad_Recibos() { return Cria_Forma_Unica(FCad_Recibos); }

bool Recibo_Da_Consulta(int Cod_Agenda, double Valor_Consulta, int Cod_Paciente)
{
    TFCad_Recibos *d = Cria_FCad_Recibos();
    d->Carrega_Campos(true, false, true, -1, Cod_Agenda, QStringLiteral("Imprimir"), Valor_Consulta, Cod_Paciente);
    Mostra_Modal(d);
    return d->Salvou;
}

namespace {

const char *const kImprimir = "Imprimir";

// The CPF as the receipt keeps it: the edit's text with its mask, or nothing
// when no digit was typed.
QString textoCPF(const TCheckDocEdit *Edit) { return Edit->isEmptyMasked() ? QString() : Edit->text(); }

} // namespace

TFCad_Recibos::TFCad_Recibos(QWidget *parent) : TFCad_Base(parent)
{
    setObjectName(QStringLiteral("FCad_Recibos"));
    setWindowTitle(QStringLiteral("Cadastro de Recibos"));

    auto *layout = new QVBoxLayout(Area_Campos);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grupo = new QGroupBox(QStringLiteral(" Dados do Recibo "), Area_Campos);
    grupo->setObjectName(QStringLiteral("GbDados"));
    layout->addWidget(grupo);
    auto *campos = new QGridLayout(grupo);
    int linha = 0;
    auto adiciona = [&](const QString &rotulo, QWidget *campo, const char *nome, int tag) {
        campo->setObjectName(QLatin1String(nome));
        ui::setTag(campo, tag);
        auto *lb = new QLabel(rotulo, grupo);
        lb->setBuddy(campo);
        campos->addWidget(lb, linha, 0);
        campos->addWidget(campo, linha, 1);
        ++linha;
        return lb;
    };

    EdMedico = new ui::LookupCombo(grupo);
    if (DmUsuarios)
        EdMedico->setLookupSource(&DmUsuarios->Qy_Medicos, QStringLiteral("COD_USUARIO"), QStringLiteral("NOME"));
    LbMedico = adiciona(QStringLiteral("Médico (*):"), EdMedico, "EdMedico", 1);
    LbMedico->setObjectName(QStringLiteral("LbMedico"));
    EdData = new ui::DateEdit(grupo);
    adiciona(QStringLiteral("Data (*):"), EdData, "EdData", 0);
    EdValor = new ui::CalcEdit(grupo);
    EdValor->setDisplayFormat(QStringLiteral(",0.00"));
    adiciona(QStringLiteral("Valor (*):"), EdValor, "EdValor", -2);
    EdPara = new QLineEdit(grupo);
    EdPara->setMaxLength(69);
    Maiusculas(EdPara);
    adiciona(QStringLiteral("Para (*):"), EdPara, "EdPara", -2);
    EdCPF = new TCheckDocEdit(grupo);
    EdCPF->setMode(moCPF);
    EdCPF->setOptions(opAllowBlankValue | opAllowInvalidExit | opMaskSave | opUseMask);
    adiciona(QStringLiteral("Cpf:"), EdCPF, "EdCPF", 0);
    EdReferencia = new QLineEdit(grupo);
    EdReferencia->setMaxLength(199);
    Maiusculas(EdReferencia);
    adiciona(QStringLiteral("Referente à (*):"), EdReferencia, "EdReferencia", 0);
    EdCidade = new QLineEdit(grupo);
    EdCidade->setMaxLength(50);
    adiciona(QStringLiteral("Cidade (*):"), EdCidade, "EdCidade", -2);
    EdAssinatura = new QLineEdit(grupo);
    EdAssinatura->setMaxLength(69);
    Maiusculas(EdAssinatura);
    adiciona(QStringLiteral("Nome para Asssinatura (*):"), EdAssinatura, "EdAssinatura", -2);
    campos->setColumnStretch(1, 1);
    // Room for a payer's and a signature's full names.
    setMinimumWidth(560);

    // Sits where btconfirmar sits; print mode shows this one instead.
    BtImprimir = new ui::BitBtn(QString::fromLatin1(kImprimir), this);
    BtImprimir->setObjectName(QStringLiteral("BtImprimir"));
    BtImprimir->setAutoDefault(false);
    ui::setTag(BtImprimir, 2);
    BtImprimir->hide();
    Barra_Botoes->insertWidget(Barra_Botoes->indexOf(btconfirmar), BtImprimir);
    connect(BtImprimir, &QPushButton::clicked, this, ui::guarded([this] { Confirma(); }));
    connect(EdMedico, &ui::LookupCombo::changed, this, [this] {
        if (!m_carregando)
            EdMedicoChange();
    });

    setTabOrder(EdMedico, EdData);
    setTabOrder(EdData, EdValor);
    setTabOrder(EdValor, EdPara);
    setTabOrder(EdPara, EdCPF);
    setTabOrder(EdCPF, EdReferencia);
    setTabOrder(EdReferencia, EdCidade);
    setTabOrder(EdCidade, EdAssinatura);
    setTabOrder(EdAssinatura, BtImprimir);
    setTabOrder(BtImprimir, btconfirmar);
    setTabOrder(btconfirmar, btvoltar);
}

TFCad_Recibos::~TFCad_Recibos()
{
    if (FCad_Recibos == this)
        FCad_Recibos = nullptr;
}

bool TFCad_Recibos::Modo_Impressao() const { return btconfirmar->text() == QLatin1String(kImprimir); }

int TFCad_Recibos::Medico() const
{
    // A doctor always issues receipts in his own name.
    if (session().Usuario_Logado.medico())
        return session().Usuario_Logado.Cod;
    return EdMedico->hasValue() ? EdMedico->keyValue().toInt() : -1;
}

void TFCad_Recibos::Define_Medico(int Codigo)
{
    m_carregando = true;
    EdMedico->setKeyValue(Codigo);
    m_carregando = false;
}

void TFCad_Recibos::Carrega_Campos(bool Externo_, bool Limpar_Ao_Mostrar_, bool Inserindo_, int Codigo_Registro_,
                                   int Cod_Agenda_, const QString &Caption, double Valor, int Cod_Paciente)
{
    Cod_Agenda = Cod_Agenda_;
    EdData->setDate(QDate::currentDate());
    // Codes 0 and below are the free, reserved and unregistered slots: none
    // of them is anybody who pays.
    QString para;
    QString cpf;
    if (Cod_Paciente > 0) {
        db::Query *paciente = FUtil->SQL_Open_Registro(QStringLiteral("pacientes"), Cod_Paciente, &DmDB->Trans);
        if (!paciente->isEmpty()) {
            para = paciente->field(QStringLiteral("NOME")).asString();
            cpf = paciente->field(QStringLiteral("CPF")).asString();
        }
        paciente->close();
    }
    EdPara->setText(para);
    EdCPF->setText(cpf);
    EdValor->setValue(Valor);
    if (Cod_Agenda > 0) {
        EdReferencia->setText(QStringLiteral("CONSULTA"));
        ui::setTag(EdReferencia, -2);
    } else {
        ui::setTag(EdReferencia, 0);
    }
    if (session().Usuario_Logado.medico())
        Define_Medico(session().Usuario_Logado.Cod);
    EdMedicoChange();
    // The family's part: flags, the caption and, for a key, the receipt itself.
    TFCad_Base::Carrega_Campos(Externo_, Limpar_Ao_Mostrar_, Inserindo_, Codigo_Registro_, Caption);
}

void TFCad_Recibos::Carrega_Campos(bool Externo_, bool Limpar_Ao_Mostrar_, bool Inserindo_, int Codigo_Registro_,
                                   const QString &Caption)
{
    Carrega_Campos(Externo_, Limpar_Ao_Mostrar_, Inserindo_, Codigo_Registro_, -1, Caption, 0, 0);
}

void TFCad_Recibos::Preenche_Campos(db::Query &Registro)
{
    Cod_Agenda = Registro.field(QStringLiteral("COD_AGENDA")).asInteger();
    // The doctor first: his change must not overwrite what the receipt says.
    Define_Medico(Registro.field(QStringLiteral("COD_MEDICO")).asInteger());
    EdValor->setValue(Registro.field(QStringLiteral("VALOR")).asFloat());
    EdData->setDate(Registro.field(QStringLiteral("DATA")).asDate());
    EdCidade->setText(Registro.field(QStringLiteral("CIDADE")).asString());
    EdPara->setText(Registro.field(QStringLiteral("PARA")).asString());
    EdCPF->setText(Registro.field(QStringLiteral("CPF")).asString());
    EdReferencia->setText(Registro.field(QStringLiteral("REFERENCIA")).asString());
    EdAssinatura->setText(Registro.field(QStringLiteral("ASSINATURA")).asString());
}

void TFCad_Recibos::EdMedicoChange()
{
    const int medico = Medico();
    if (medico > 0 && DmRecibos) {
        EdAssinatura->setText(DmRecibos->Get_Max_Info(medico, 1));
        EdCidade->setText(DmRecibos->Get_Max_Info(medico, 2));
    }
    if (EdAssinatura->text().trimmed().isEmpty() && session().Usuario_Logado.medico())
        EdAssinatura->setText(session().Usuario_Logado.Nome);
}

void TFCad_Recibos::Limpa_Campos()
{
    m_carregando = true;
    TFCad_Base::Limpa_Campos();
    m_carregando = false;
}

void TFCad_Recibos::Valores_Padrao()
{
    EdData->setDate(QDate::currentDate());
    if (session().Usuario_Logado.medico())
        Define_Medico(session().Usuario_Logado.Cod);
}

void TFCad_Recibos::Prepara_Exibicao()
{
    // A doctor always signs his own receipts: the lookup is for the others.
    const bool escolhe = !session().Usuario_Logado.medico();
    EdMedico->setVisible(escolhe);
    EdMedico->setEnabled(escolhe);
    LbMedico->setVisible(escolhe);
    LbMedico->setEnabled(escolhe);
}

QWidget *TFCad_Recibos::Primeiro_Campo() const { return EdData; }

void TFCad_Recibos::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        TFCad_Base::showEvent(event);
        if (event->spontaneous())
            return;
        // In print mode the print button takes the confirm's place, and stays
        // usable on the read-only copy: there the receipt prints without being
        // stored.
        const bool imprimir = Modo_Impressao();
        BtImprimir->setVisible(imprimir);
        btconfirmar->setVisible(!imprimir);
        if (imprimir) {
            BtImprimir->setEnabled(true);
            BtImprimir->raise();
        }
    });
}

bool TFCad_Recibos::Valida()
{
    if (FUtil->Alerta(EdMedico->isEnabled() && !EdMedico->hasValue(),
                      QStringLiteral("Você deve informar o médico responsável pelo recibo."), ui::MsgType::Information,
                      EdMedico))
        return false;
    if (FUtil->Alerta(!EdData->date().isValid(), QStringLiteral("Data Inválida."), ui::MsgType::Information, EdData))
        return false;
    // What is stored is the amount in cents: one that rounds to nothing, or
    // below, is no receipt.
    if (FUtil->Alerta(TDmRecibos::Arredonda_Centavos(EdValor->value()) <= 0,
                      QStringLiteral("Você deve informar o valor do recibo."), ui::MsgType::Information, EdValor))
        return false;
    // The printed receipt writes the amount out in words, which stop there.
    if (FUtil->Alerta(TDmRecibos::Arredonda_Centavos(EdValor->value()) > TDmRecibos::Valor_Maximo,
                      TDmRecibos::Texto_Valor_Maximo(), ui::MsgType::Information, EdValor))
        return false;
    if (FUtil->Alerta(EdPara->text().trimmed().isEmpty(), QStringLiteral("Você deve informar para quem é o recibo."),
                      ui::MsgType::Information, EdPara))
        return false;
    if (FUtil->Alerta(EdReferencia->text().trimmed().isEmpty(),
                      QStringLiteral("Você deve informar à que é referente o recibo."), ui::MsgType::Information,
                      EdReferencia))
        return false;
    if (FUtil->Alerta(EdCidade->text().trimmed().isEmpty(), QStringLiteral("Você deve informar a cidade no recibo."),
                      ui::MsgType::Information, EdCidade))
        return false;
    if (FUtil->Alerta(EdAssinatura->text().trimmed().isEmpty(),
                      QStringLiteral("Você deve informar o nome para a asssinatura do recibo."),
                      ui::MsgType::Information, EdAssinatura))
        return false;
    return true;
}

int TFCad_Recibos::Grava()
{
    return DmRecibos->Insere_Altera(!Externo, true, !Inserindo, Codigo_Registro, Cod_Agenda, Medico(),
                                    EdValor->value(), QDateTime(EdData->date(), QTime(0, 0)), EdCidade->text(),
                                    EdPara->text(), EdReferencia->text(), EdAssinatura->text(), textoCPF(EdCPF),
                                    &Registro_Carregado);
}

bool TFCad_Recibos::Mostra_Gravado()
{
    db::Query *registro = FUtil->SQL_Open_Registro(Tabela(), Codigo_Registro, &DmDB->Trans);
    if (registro->isEmpty()) {
        // What the user typed stays on screen; there is no receipt to print.
        ui::Messages::warning(db::changedElsewhereText(db::RowWrite::Deleted, Assunto()), this);
        return false;
    }
    Preenche_Campos(*registro);
    // The dialog and its loaded copy stand for the same row: changes count
    // from here.
    Registro_Carregado = db::LoadedRow(Tabela(), {{QStringLiteral("COD_RECIBO"), Codigo_Registro}});
    Registro_Carregado.loadFrom(*registro);
    Campos.formShown();
    return true;
}

void TFCad_Recibos::Confirma()
{
    if (!Modo_Impressao()) {
        TFCad_Base::Confirma();
        return;
    }
    if (!BtImprimir->isEnabled() || !Valida())
        return;
    if (!session().Somente_Leitura) {
        int codigo = Gravacao_Falhou;
        try {
            codigo = Grava();
        } catch (const db::ChangedElsewhere &recusa) {
            // Nothing printed of a receipt that was not stored as shown.
            Mostra_Recusa(recusa);
            return;
        }
        if (codigo == Gravacao_Falhou)
            return;
        Codigo_Registro = codigo;
        Salvou = true;
        // From here on the dialog edits the stored receipt: should the print
        // fail, another "Imprimir" updates it instead of adding a second one,
        // with only what this user changed since.
        Inserindo = false;
        // What prints is the receipt as stored now: a correction another
        // desk made meanwhile to a field left alone here is on the paper too.
        if (!Mostra_Gravado())
            return;
    }
    recibos::Imprime_Recibo(EdPara->text(), EdReferencia->text(), EdAssinatura->text(),
                            TDmRecibos::Arredonda_Centavos(EdValor->value()), QDateTime(EdData->date(), QTime(0, 0)),
                            Medico(), EdCidade->text(), textoCPF(EdCPF));
    accept();
}
