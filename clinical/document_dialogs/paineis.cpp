/*
 * Helpers that build the shared parts of the document dialogs on a grid: a label and lookup pair
 * per row, the patient and model pickers, small buttons next to a picker, and a footer row holding
 * "Imprimir" and "Voltar". Patient pickers that receive a search are kept in a list of QPointers,
 * so Reabre_Pacientes can refresh them on each show without touching ones already destroyed. The
 * label, the lookup and the buttons are parented to the grid's widget.
 */
#include "clinical/document_dialogs/paineis.h"
#include "printing/dmimpressao.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/props.h"
#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>

namespace paineis {

namespace {

// The patient pickers made here, for Reabre_Pacientes.
QList<QPointer<ui::LookupCombo>> &pickers()
{
    // A function-local static, built on first use and shared by every dialog.
    static QList<QPointer<ui::LookupCombo>> lista;
    return lista;
}

} // namespace

void Reabre_Pacientes()
{
    // Pickers that were destroyed become null QPointers, and removing them first means the loop
    // below dereferences only live combos.
    pickers().removeAll(nullptr);
    for (const QPointer<ui::LookupCombo> &c : std::as_const(pickers()))
        if (c->searches())
            c->refresh();
}

ui::LookupCombo *Combo(QGridLayout *Grade, int Linha, const QString &Rotulo, const QString &Nome)
{
    QWidget *pai = Grade->parentWidget();
    auto *label = new QLabel(Rotulo, pai);
    auto *c = new ui::LookupCombo(pai);
    c->setObjectName(Nome);
    label->setBuddy(c);
    Grade->addWidget(label, Linha, 0);
    Grade->addWidget(c, Linha, 1);
    return c;
}

ui::LookupCombo *Paciente(QGridLayout *Grade, int Linha)
{
    ui::LookupCombo *c = Combo(Grade, Linha, QStringLiteral("Paciente:"), QStringLiteral("CbPaciente"));
    // Without a patientSearch hook the picker gets no search and is not registered, so
    // Reabre_Pacientes never refreshes it.
    if (patientSearch) {
        c->setLookupSearch(patientSearch());
        pickers().append(c);
    }
    return c;
}

ui::LookupCombo *Modelo(QGridLayout *Grade, int Linha, ui::BitBtn **Padrao, const QString &Dica)
{
    ui::LookupCombo *c = Combo(Grade, Linha, QStringLiteral("Modelo:"), QStringLiteral("CbModelo"));
    c->setLookupSource(&dmImpressao->qy_modelos, QStringLiteral("COD_MODELO"), QStringLiteral("NOME"));
    *Padrao = Botao(Grade, Linha, 2, QStringLiteral("Padrão"), QStringLiteral("BtPadrao"), Dica, true);
    return c;
}

ui::BitBtn *Botao(QGridLayout *Grade, int Linha, int Coluna, const QString &Texto, const QString &Nome,
                  const QString &Dica, bool Altera_Dados)
{
    auto *b = new ui::BitBtn(Texto, Grade->parentWidget());
    b->setObjectName(Nome);
    ui::setHint(b, Dica);
    b->setToolTip(Dica);
    // Qt turns a push button in a dialog into the default on focus unless autoDefault is off, so
    // Enter in a field never presses this button.
    b->setAutoDefault(false);
    if (Altera_Dados)
        ui::setTag(b, 2);
    Grade->addWidget(b, Linha, Coluna);
    return b;
}

void Rodape(QWidget *Dialogo, QBoxLayout *Layout, ui::BitBtn **Imprimir, const QString &Dica, ui::BitBtn **Voltar)
{
    auto *linha = new QHBoxLayout;
    // The stretch pushes both buttons to the right edge.
    linha->addStretch(1);
    *Imprimir = new ui::BitBtn(QStringLiteral("Imprimir"), Dialogo);
    (*Imprimir)->setObjectName(QStringLiteral("BtImprimir"));
    ui::setHint(*Imprimir, Dica);
    (*Imprimir)->setToolTip(Dica);
    *Voltar = new ui::BitBtn(QStringLiteral("Voltar"), Dialogo);
    (*Voltar)->setObjectName(QStringLiteral("BtVoltar"));
    for (ui::BitBtn *b : {*Imprimir, *Voltar}) {
        b->setAutoDefault(false);
        linha->addWidget(b);
    }
    Layout->addLayout(linha);
    // Only a QDialog gets Voltar wired to reject; for any other widget this function connects
    // nothing to Voltar.
    if (auto *d = qobject_cast<QDialog *>(Dialogo))
        QObject::connect(*Voltar, &QPushButton::clicked, d, ui::guarded(d, &QDialog::reject));
}

} // namespace paineis
