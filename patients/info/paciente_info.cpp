// The patient form's clinical pages: the laboratory page, the group of
// physical values and the additional-information pages.
#include "patients/cad_pacientes.h"
#include "patients/info/paginas_info.h"
#include "patients/valores/grade_valores.h"
#include <QGroupBox>
#include <QTabWidget>
#include <QVBoxLayout>

void TFCad_Pacientes::Cria_Paginas_Clinicas()
{
    auto *lab = new QVBoxLayout(TbExames);
    Laboratoriais = new TGrade_Valores(TGrade_Valores::Laboratoriais, TbExames);
    lab->addWidget(Laboratoriais->Grupo);
    // The physical values wait on the hidden page until a page of physical
    // examinations takes them.
    auto *aux = new QVBoxLayout(TbExames_Fisicos_Aux);
    Fisicos = new TGrade_Valores(TGrade_Valores::Fisicos, TbExames_Fisicos_Aux);
    aux->addWidget(Fisicos->Grupo);
    Info = new TPaginas_Info(Pcontrol, TbExames_Fisicos_Aux, Fisicos->Grupo, BtNova_Evolucao, this);
}

void TFCad_Pacientes::Carrega_Paginas_Clinicas()
{
    Info->cria_tabs(Codigo_Registro);
    Laboratoriais->Carrega(Codigo_Registro);
    Fisicos->Carrega(Codigo_Registro);
}
