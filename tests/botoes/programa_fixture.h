#pragma once
// The whole program's screens as main() makes and wires them, over a fresh
// database with one doctor: every dialog a screen opens is recorded, checked
// for buttons that do nothing and closed at once.
#include "startup/inicio_fixture.h"
#include "app/telas.h"
#include "agenda/booking/cad_consultas.h"
#include "agenda/dayview/fragenda.h"
#include "documents/receipts/frrecibos.h"
#include "patients/frpacientes.h"
#include "agenda/dmagenda.h"
#include "agenda/dmopcoes_agenda.h"
#include "core/family/editdialog.h"
#include "core/recados/dmlembretes.h"
#include "core/recados/dmrecados_usuarios.h"
#include "core/users/dmlogs.h"
#include "documents/receipts/dmrecibos.h"
#include "patients/dmvorn.h"
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// QObject::isSignalConnected is protected: reached through a member pointer
// named from a class that makes it public.
struct Acesso : QObject
{
    using QObject::isSignalConnected;
};

template <typename Sinal>
bool ligado(const QObject *o, Sinal sinal)
{
    const auto conectado = &Acesso::isSignalConnected;
    return (o->*conectado)(QMetaMethod::fromSignal(sinal));
}

// Whether pressing the button can do anything.
bool age(const QAbstractButton *b)
{
    if (b->isCheckable())  // it holds a state others read
        return true;
    if (ligado(b, &QAbstractButton::clicked) || ligado(b, &QAbstractButton::pressed) ||
        ligado(b, &QAbstractButton::released) || ligado(b, &QAbstractButton::toggled))
        return true;
    if (auto *p = qobject_cast<const QPushButton *>(b))
        return p->menu();
    if (auto *t = qobject_cast<const QToolButton *>(b))
        return t->defaultAction() || t->menu() || ligado(t, &QToolButton::triggered);
    return false;
}

bool age(const QAction *a)
{
    if (a->isSeparator() || a->menu() || a->isCheckable() || qobject_cast<const QWidgetAction *>(a))
        return true;
    if (ligado(a, &QAction::triggered) || ligado(a, &QAction::toggled))
        return true;
    return a->actionGroup() && ligado(a->actionGroup(), &QActionGroup::triggered);
}

QString descreve(const QObject *o)
{
    QStringList caminho;
    for (const QObject *p = o; p; p = p->parent())
        caminho.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    QString texto;
    if (auto *b = qobject_cast<const QAbstractButton *>(o))
        texto = b->text();
    else if (auto *a = qobject_cast<const QAction *>(o))
        texto = a->text();
    return caminho.join(QLatin1Char('/')) + QStringLiteral(" \"") + texto + QLatin1Char('"');
}

// The buttons and actions under w that are not disabled by their own
// setting and do nothing.
QStringList mudos(const QWidget *w)
{
    QStringList out;
    for (const QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
        if (!qobject_cast<const QPushButton *>(b) && !qobject_cast<const QToolButton *>(b))
            continue;
        if (!b->testAttribute(Qt::WA_ForceDisabled) && !age(b))
            out << descreve(b);
    }
    for (const QAction *a : w->findChildren<QAction *>())
        if (a->isEnabled() && !age(a))
            out << descreve(a);
    return out;
}

class Botoes : public Inicio
{
protected:
    void SetUp() override
    {
        Inicio::SetUp();
        insereUsuario();
        configNormal();
        // The singletons and the screens as the program makes and wires them.
        Cria_Modulos(criados);
        FUtil = new TFUtil;
        new TFPrincipal;
        Liga_Telas(FPrincipal);
        ASSERT_TRUE(FPrincipal->FormCreate());
        FPrincipal->Usuario_Cod = 1;
        FPrincipal->Usuario_Administrador = true;
        FPrincipal->Usuario_Acesso_Agendar = true;
        FPrincipal->Usuario_Acesso_Info_Adicional = true;
        FPrincipal->Timer->setEnabled(false);
        Define_Executor_Modal([this](QDialog *d) {
            janelas.insert(d);
            verifica(d);
            return int(QDialog::Rejected);
        });
        // Dialogs run with their own exec() are checked and closed too.
        fechaModais.setInterval(20);
        QObject::connect(&fechaModais, &QTimer::timeout, [this] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                verifica(m);
                if (auto *d = qobject_cast<QDialog *>(m)) {
                    janelas.insert(d);
                    d->reject();
                } else {
                    m->close();
                }
            }
        });
        fechaModais.start();
        // Whatever they ask is declined: only the dialogs matter here.
        ui::Messages::setResponder([](const ui::ShownMessage &m) {
            return (m.buttons & ui::BtnNo) ? ui::ModalResult::No
                   : (m.buttons & ui::BtnCancel) ? ui::ModalResult::Cancel : ui::ModalResult::Ok;
        });
    }

    void TearDown() override
    {
        fechaModais.stop();
        Define_Executor_Modal({});
        delete FPrincipal;
        while (!criados.isEmpty())
            delete criados.takeLast();
        delete FUtil;
        FUtil = nullptr;
        DmDB = nullptr;
        DmVorn = nullptr;
        DmUsuarios = nullptr;
        DmPacientes = nullptr;
        Dm_Grupos = nullptr;
        DmRemedios = nullptr;
        DmExames = nullptr;
        DmLembretes = nullptr;
        DmAtestados = nullptr;
        DmAgenda = nullptr;
        DmSelecao_Exames = nullptr;
        dmImpressao = nullptr;
        DmRecibos = nullptr;
        DmOpcoes_Agenda = nullptr;
        DmOpcoes = nullptr;
        DmRecados_Usuarios = nullptr;
        DmConvenios = nullptr;
        DmTratamentos = nullptr;
        DmModelos_Evolucoes = nullptr;
        DmLogs = nullptr;
        Inicio::TearDown();
    }

    void verifica(const QWidget *w)
    {
        for (const QString &m : mudos(w))
            if (!achados.contains(m))
                achados << m;
    }

    QList<QObject *> criados;
    QTimer fechaModais;
    QSet<QDialog *> janelas;
    QStringList achados;
};

// The fifteen frames the main window hosts.
const char *const kFrames[] = {"FrPacientes", "FrAgenda",   "FrAgenda2",   "FrConvenios",         "FrRemedios",
                               "FrGrupos",    "FrTratamentos", "FrTextos", "FrModelos_Evolucoes", "FrExames",
                               "FrSelecaoExames", "FrLembretes", "FrRecibos", "FrUsuarios",        "FrLogs"};


} // namespace
