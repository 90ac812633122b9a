/*
 * Builds the health-plan dialog on the shared edit-dialog base: one uppercase name field, checked
 * for blank and duplicate names, then written through DmConvenios. A single instance is created
 * through Cria_Forma_Unica and tracked in FCad_Convenios. Nome_Antigo holds the name as read by
 * Preenche_Campos; Grava hands it over on an update, together with the loaded row, and then
 * replaces it with the name just written.
 */
#include "patients/cad_convenios.h"
#include "core/family/forma_unica.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "patients/dmconvenios.h"
#include "platform/db/query.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFCad_Convenios *FCad_Convenios = nullptr;

TFCad_Convenios *Cria_FCad_Convenios() { return Cria_Forma_Unica(FCad_Convenios); }

TFCad_Convenios::TFCad_Convenios(QWidget *parent) : TFCad_Base(parent)
{
    setObjectName(QStringLiteral("FCad_Convenios"));
    setWindowTitle(QStringLiteral("Cadastro de Convênios"));
    auto *layout = new QVBoxLayout(Area_Campos);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grupo = new QGroupBox(QStringLiteral(" Dados do Convênio "), Area_Campos);
    layout->addWidget(grupo);
    auto *campos = new QGridLayout(grupo);
    auto *lb = new QLabel(QStringLiteral("Nome (*):"), grupo);
    EdNome = new QLineEdit(grupo);
    EdNome->setObjectName(QStringLiteral("EdNome"));
    EdNome->setMaxLength(40);
    EdNome->setMinimumWidth(300);
    Maiusculas(EdNome);
    lb->setBuddy(EdNome);
    campos->addWidget(lb, 0, 0);
    campos->addWidget(EdNome, 0, 1);
    // Starts with no old name until Preenche_Campos reads one from a stored row.
    Nome_Antigo = TDmConvenios::Sem_Nome_Antigo;
}

TFCad_Convenios::~TFCad_Convenios()
{
    // Cleared only while the global still points at this instance, so a newer dialog registered
    // there is not lost.
    if (FCad_Convenios == this)
        FCad_Convenios = nullptr;
}

QWidget *TFCad_Convenios::Primeiro_Campo() const { return EdNome; }

void TFCad_Convenios::Valores_Padrao() { Nome_Antigo = TDmConvenios::Sem_Nome_Antigo; }

void TFCad_Convenios::Preenche_Campos(db::Query &Registro)
{
    EdNome->setText(Registro.field(QStringLiteral("CONVENIO")).asString());
    Nome_Antigo = EdNome->text();
}

bool TFCad_Convenios::Valida()
{
    if (FUtil->Alerta(EdNome->text().trimmed().isEmpty(), QStringLiteral("Você deve informar o nome do convênio."),
                      ui::MsgType::Information, EdNome))
        return false;
    // The check leaves out Codigo_Registro's own row, so keeping the same name on an edit passes;
    // it reads on DmDB->Trans.
    if (FUtil->Alerta(FUtil->SQL_Check_Campo_Duplicado(QStringLiteral("convenios"), {QStringLiteral("convenio")},
                                                       {EdNome->text()}, Codigo_Registro, &DmDB->Trans),
                      QStringLiteral("Nome já existente."), ui::MsgType::Information, EdNome))
        return false;
    return true;
}

int TFCad_Convenios::Grava()
{
    // The patients follow the name the plan's row held when the rename was
    // written (the loaded copy's), never only what this dialog read.
    const int k = DmConvenios->Insere_Altera(!Externo, true, !Inserindo, Codigo_Registro, EdNome->text(),
                                             Inserindo ? TDmConvenios::Sem_Nome_Antigo : Nome_Antigo, nullptr,
                                             &Registro_Carregado);
    // After an update the written name becomes the old one, so a second save from the same open
    // dialog renames from it; an insert leaves it alone.
    if (!Inserindo)
        Nome_Antigo = EdNome->text();
    return k;
}
