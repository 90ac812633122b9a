/*
 * Builds the merge dialog: a help page, then a page with two health-plan lookups over
 * DmConvenios->Qy_Convenios, a delete tick and the buttons. Confirming checks that both plans are
 * chosen and differ, asks once more, and then hands the two codes to DmConvenios->Corrige, which
 * moves the appointments and patients in one committed unit of work. After a merge that succeeds,
 * the choices are reset for the next pair. One instance is kept in FCorrigir_Convenios, created
 * through Cria_Forma_Unica and forgotten by the destructor.
 */
#include "patients/corrigir_convenios.h"
#include "core/futil/futil.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/props.h"
#include "core/family/forma_unica.h"
#include "patients/dmconvenios.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/messages.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

TFCorrigir_Convenios *FCorrigir_Convenios = nullptr;

TFCorrigir_Convenios *Cria_FCorrigir_Convenios() { return Cria_Forma_Unica(FCorrigir_Convenios); }

TFCorrigir_Convenios::TFCorrigir_Convenios(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCorrigir_Convenios"));
    setWindowTitle(QStringLiteral("Corrigir Cadastros Duplicados"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);

    auto *ajuda = new QLabel(QString::fromUtf8(
        "Esta ferramenta corrige convênios cadastrados em duplicidade.\n\n"
        "Exemplo: 100 pacientes estão no convênio \"PARTICULAR\" e 20 pacientes no convênio \"PART\", "
        "que é o mesmo convênio digitado de outra forma.\n\n"
        "Na aba \"Corrigir Convênio\", escolha \"PART\" em \"Incorreto\" e \"PARTICULAR\" em \"Correto\" e "
        "confirme: as consultas e os pacientes de \"PART\" passam para \"PARTICULAR\" e, com a opção marcada, "
        "\"PART\" é excluído."));
    ajuda->setObjectName(QStringLiteral("LbAjuda"));
    ajuda->setWordWrap(true);
    ajuda->setMargin(10);
    PageControl->addTab(ajuda, QString::fromUtf8("O que é? / Como usar?"));

    auto *pagina = new QWidget;
    auto *g = new QGridLayout(pagina);
    // Both lookups read the same query, so each lists the plans with a code of at least 0, ordered
    // by name. The key is COD_CONVENIO and the text shown is CONVENIO.
    auto lookup = [pagina](const char *nome) {
        auto *c = new ui::LookupCombo(pagina);
        c->setObjectName(QString::fromLatin1(nome));
        c->setLookupSource(&DmConvenios->Qy_Convenios, QStringLiteral("COD_CONVENIO"), QStringLiteral("CONVENIO"));
        c->setDropDownCount(8);
        c->setMinimumWidth(280);
        return c;
    };
    EdConvenio1 = lookup("EdConvenio1");
    EdConvenio2 = lookup("EdConvenio2");
    CkExcluir = new QCheckBox(QString::fromUtf8("Excluir convênio após a correção"), pagina);
    CkExcluir->setObjectName(QStringLiteral("CkExcluir"));
    // Ticked by default and ticked again after each merge that succeeds, so the wrong plan is
    // deleted unless the user clears the tick.
    CkExcluir->setChecked(true);
    g->addWidget(new QLabel(QStringLiteral("Incorreto:"), pagina), 0, 0);
    g->addWidget(EdConvenio1, 0, 1);
    g->addWidget(CkExcluir, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Correto:"), pagina), 2, 0);
    g->addWidget(EdConvenio2, 2, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    BtConfirmar = new ui::BitBtn(QStringLiteral("&Confirmar"), pagina);
    BtConfirmar->setObjectName(QStringLiteral("BtConfirmar"));
    ui::setTag(BtConfirmar, 2);  // rewrites appointments and patients
    BtCancelar = new ui::BitBtn(QStringLiteral("&Cancelar"), pagina);
    BtCancelar->setObjectName(QStringLiteral("BtCancelar"));
    botoes->addWidget(BtConfirmar);
    botoes->addWidget(BtCancelar);
    g->addLayout(botoes, 3, 0, 1, 2);
    g->setRowStretch(4, 1);
    PageControl->addTab(pagina, QString::fromUtf8("Corrigir Convênio"));
    connect(BtConfirmar, &QPushButton::clicked, this, ui::guarded(this, &TFCorrigir_Convenios::BtConfirmarClick));
    connect(BtCancelar, &QPushButton::clicked, this, ui::guarded(this, &QDialog::reject));
    resize(520, 300);
}

TFCorrigir_Convenios::~TFCorrigir_Convenios()
{
    // The global is cleared only when it points at this instance, so another instance registered
    // there is not forgotten.
    if (FCorrigir_Convenios == this)
        FCorrigir_Convenios = nullptr;
}

void TFCorrigir_Convenios::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        // Only the program's own showing resets the page to the help tab and reloads the local
        // configuration; a show event sent by the window system keeps the user's place.
        if (event->spontaneous())
            return;
        PageControl->setCurrentIndex(0);
        FUtil->Carrega_Local_Config(this);
    });
}

void TFCorrigir_Convenios::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFCorrigir_Convenios::BtConfirmarClick()
{
    // The checks run in order and stop at the first failure with its message; nothing is written
    // until all of them pass.
    if (!EdConvenio1->hasValue()) {
        ui::Messages::show(QStringLiteral("Você deve preencher o campo INCORRETO."), ui::MsgType::Error, ui::BtnOk, this);
        return;
    }
    if (!EdConvenio2->hasValue()) {
        ui::Messages::show(QStringLiteral("Você deve preencher o campo CORRETO."), ui::MsgType::Error, ui::BtnOk, this);
        return;
    }
    const int errado = EdConvenio1->keyValue().toInt();
    const int certo = EdConvenio2->keyValue().toInt();
    // The plans are compared by code, not by the name shown: choosing code 7 in both lookups stops
    // here.
    if (errado == certo) {
        ui::Messages::show(QStringLiteral("O campo INCORRETO deve ser diferente do campo CORRETO."), ui::MsgType::Error,
                           ui::BtnOk, this);
        return;
    }
    // Any answer other than Yes leaves the database and the choices as they are.
    if (ui::Messages::show(QString::fromUtf8("Após realizar esta operação não terá como revertê-la. Você realmente deseja continuar?"),
                           ui::MsgType::Warning, ui::BtnYes | ui::BtnNo, this) != ui::ModalResult::Yes)
        return;
    // All or nothing; an error reaches the application's handler and the
    // choices stay for another try.
    DmConvenios->Corrige(errado, certo, CkExcluir->isChecked());
    ui::Messages::show(QString::fromUtf8("Correção efetuada com sucesso."), ui::MsgType::Confirmation, ui::BtnOk, this);
    // Reached only when Corrige returned without throwing; the lookups are emptied and the tick
    // goes back to its default.
    EdConvenio1->clear();
    EdConvenio2->clear();
    CkExcluir->setChecked(true);
}
