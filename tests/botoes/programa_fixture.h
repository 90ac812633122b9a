#pragma once
// The whole program's screens as main() makes and wires them, over a fresh
// database with one doctor: every dialog a screen opens is recorded, checked
// for buttons that do nothing and closed at once.
#include "startup/inicio_fixture.h"
#include "platform/capture/fakesource.h"
#include "app/telas.h"
#include "agenda/booking/cad_consultas.h"
#include "agenda/dayview/fragenda.h"
#include "reports/receipts/frrecibos.h"
#include "patients/frpacientes.h"
#include "agenda/dmagenda.h"
#include "agenda/dmopcoes_agenda.h"
#include "core/family/editdialog.h"
#include "core/recados/dmlembretes.h"
#include "core/recados/dmrecados_usuarios.h"
#include "core/users/dmlogs.h"
#include "reports/receipts/dmrecibos.h"
#include "patients/dmvorn.h"
#include "core/shell/sobre.h"
#include "patients/frconvenios.h"
#include "agenda/semana/fragenda2.h"
#include "clinical/catalogues/tratamentos.h"
#include "clinical/catalogues/grupos.h"
#include "clinical/catalogues/textos.h"
#include "clinical/catalogues/modelos_evolucoes.h"
#include "clinical/catalogues/remedios.h"
#include "clinical/catalogues/selecao_exames.h"
#include "clinical/frexames.h"
#include "core/users/frusuarios.h"
#include "core/users/frlogs.h"
#include "core/recados/frlembretes.h"
#include "platform/db/query.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/switches.h"
#include <algorithm>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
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
        // The capture screens on a fake source: pressing buttons must not
        // reach this machine's cameras (the camera module has tests of its own).
        capture::setFactory([](QObject *parent) { return new capture::FakeSource(parent); });
        insereUsuario();
        configura();
        // The singletons and the screens as the program makes and wires them.
        Cria_Modulos(criados);
        FUtil = new TFUtil;
        new TFPrincipal;
        Liga_Telas(FPrincipal);
        // The Vorn link configured, so the screens show what serves it (its
        // database is not needed for pressing buttons).
        escreve(arquivo(QStringLiteral("config_vorn.ini")), {QStringLiteral("vorn.fdb")});
        FPrincipal->hooks.connectVorn = [] { return true; };
        ASSERT_TRUE(FPrincipal->FormCreate());
        session().Usuario_Logado.Cod = 1;
        session().Usuario_Logado.Administrador = true;
        session().Usuario_Logado.Acesso_Agendar = true;
        session().Usuario_Logado.Acesso_Info_Adicional = true;
        FPrincipal->Timer->setEnabled(false);
        Define_Executor_Modal([this](QDialog *d) {
            janelas.insert(d);
            verifica(d);
            if (pressionar || medir)
                pressiona(d);
            return int(QDialog::Rejected);
        });
        // Dialogs run with their own exec() are checked and closed too.
        fechaModais.setInterval(20);
        QObject::connect(&fechaModais, &QTimer::timeout, [this] {
            // A menu a button pops up runs its own loop too.
            if (QWidget *p = QApplication::activePopupWidget()) {
                p->close();
                return;
            }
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
        // Whatever they ask is declined (or, walking the read-only copy,
        // accepted, so each write is tried): only what is shown matters here.
        ui::Messages::setResponder([this](const ui::ShownMessage &m) {
            textos << m.text;
            if (pressionar && (m.buttons & ui::BtnYes))
                return ui::ModalResult::Yes;
            return (m.buttons & ui::BtnNo) ? ui::ModalResult::No
                   : (m.buttons & ui::BtnCancel) ? ui::ModalResult::Cancel : ui::ModalResult::Ok;
        });
    }

    void TearDown() override
    {
        capture::setFactory({});
        fechaModais.stop();
        Define_Executor_Modal({});
        // The forms made on first use and the frames die with this test's
        // data modules, so a next test in this program makes its own.
        QList<QPointer<QWidget>> janelasAbertas;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w) && !w->parentWidget())
                janelasAbertas << w;
        for (const QPointer<QWidget> &w : janelasAbertas)
            delete w.data();
        delete FPrincipal;
        FrPacientes = nullptr;
        FrConvenios = nullptr;
        FrAgenda = nullptr;
        FrAgenda2 = nullptr;
        FrTratamentos = nullptr;
        FrGrupos = nullptr;
        FrTextos = nullptr;
        FrModelos_Evolucoes = nullptr;
        FrRemedios = nullptr;
        FrSelecaoExames = nullptr;
        FrExames = nullptr;
        FrUsuarios = nullptr;
        FrLogs = nullptr;
        FrLembretes = nullptr;
        FrRecibos = nullptr;
        FSobre = nullptr;  // made by the menu without a destructor that forgets it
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

    virtual void configura() { configNormal(); }

    // Presses every enabled button of a window once (the windows they open
    // are pressed in turn, a few levels deep); what a press throws is what
    // the program's error handler would show.
    void pressiona(QWidget *w)
    {
        if (nivel >= 3 || pressionadas.contains(w->objectName() + QLatin1Char('/') + QString::fromLatin1(w->metaObject()->className())))
            return;
        pressionadas.insert(w->objectName() + QLatin1Char('/') + QString::fromLatin1(w->metaObject()->className()));
        ++nivel;
        for (const QPointer<QAbstractButton> b : w->findChildren<QAbstractButton *>()) {
            if (!b || !b->isEnabled() || !b->isVisibleTo(w) || b->isCheckable() || fora.contains(b->objectName()))
                continue;
            if (!qobject_cast<QPushButton *>(b.data()) && !qobject_cast<QToolButton *>(b.data()))
                continue;
            // A button's menu only offers other buttons' commands.
            if (auto *t = qobject_cast<QToolButton *>(b.data()); t && t->menu())
                continue;
            if (auto *p = qobject_cast<QPushButton *>(b.data()); p && p->menu())
                continue;
            try {
                b->click();
            } catch (const std::exception &e) {
                textos << QString::fromUtf8(e.what());
            }
        }
        --nivel;
    }

    // Texts that only the database engine words (in English).
    static QStringList doMotor(const QStringList &textos)
    {
        static const char *const marcas[] = {"read-only", "attempted", "transaction", "violation", "conflict",
                                             "Dynamic SQL", "unsuccessful", "SQLSTATE", "deadlock", "Table unknown",
                                             "Column unknown", "lock time-out", "Engine Code"};
        QStringList out;
        for (const QString &t : textos)
            for (const char *m : marcas)
                if (t.contains(QString::fromLatin1(m), Qt::CaseInsensitive)) {
                    out << t;
                    break;
                }
        return out;
    }

    void verifica(const QWidget *w)
    {
        if (medir && w->isWindow() && w != FPrincipal)
            mede(const_cast<QWidget *>(w));
        for (const QString &m : mudos(w))
            if (!achados.contains(m))
                achados << m;
        // A connected button must also come to be enabled somewhere in the
        // walk: one that never is can do nothing either. Buttons that follow
        // a list's row get each row of the window's lists.
        registraHabilitados(w);
        for (ui::DataGrid *g : w->findChildren<ui::DataGrid *>()) {
            db::Query *q = g->query();
            if (!q || !q->active() || !g->isVisibleTo(w))
                continue;
            const int atual = q->recNo();
            for (q->first(); !q->eof(); q->next()) {
                q->notifyScrolled();
                registraHabilitados(w);
            }
            if (atual > 0)
                q->setRecNo(atual);
            q->notifyScrolled();
        }
    }

    void registraHabilitados(const QWidget *w)
    {
        for (const QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
            if ((!qobject_cast<const QPushButton *>(b) && !qobject_cast<const QToolButton *>(b)) || !b->isVisibleTo(w) ||
                !age(b))
                continue;
            vistos.insert(caminho(b));
            // A button that acts on the current row is off only while its
            // list has none: it comes on with the first row.
            if (b->isEnabled() || ui::offReasons(b) == QStringList{QString::fromLatin1(ui::kOffNoRow)})
                habilitados.insert(caminho(b));
        }
    }

    // A window on the screen it is shown on: the window no bigger than the
    // screen's room and inside it, and every button of it, on each page of
    // its tabs, wholly on the screen and not cut by the window (a button in
    // a scrolling panel is reached by scrolling: the panel must be in sight).
    void mede(QWidget *w)
    {
        const QString nome = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        medidas.insert(nome);
        QApplication::processEvents();
        const QRect tela = w->screen()->availableGeometry();
        const QRect janela = w->frameGeometry();
        if (janela.width() > tela.width() || janela.height() > tela.height() || !tela.contains(janela))
            grandes << QStringLiteral("%1 %2x%3 at %4,%5").arg(nome).arg(janela.width()).arg(janela.height()).arg(janela.x()).arg(janela.y());
        auto botoesNaTela = [&] {
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
                if ((!qobject_cast<QPushButton *>(b) && !qobject_cast<QToolButton *>(b)) || !b->isVisible() ||
                    b->window() != w)
                    continue;
                // Buttons of the toolkit's own parts (a combo's arrow, a
                // tab bar's scroll arrows) come and go with their owner.
                if (qobject_cast<QTabBar *>(b->parentWidget()))
                    continue;
                QWidget *rolagem = nullptr;
                for (QWidget *p = b->parentWidget(); p && p != w; p = p->parentWidget())
                    if (auto *s = qobject_cast<QScrollArea *>(p)) {
                        rolagem = s;
                        break;
                    }
                QWidget *alvo = rolagem ? rolagem : b;
                const QRect naTela(alvo->mapToGlobal(QPoint(0, 0)), alvo->size());
                const bool inteiro = rolagem || b->visibleRegion() == QRegion(b->rect());
                if (!tela.contains(naTela) || !inteiro) {
                    const QString m = QStringLiteral("%1: %2").arg(nome, descreve(b));
                    if (!fora_da_tela.contains(m))
                        fora_da_tela << m;
                }
            }
        };
        botoesNaTela();
        for (QTabWidget *t : w->findChildren<QTabWidget *>()) {
            if (!t->isVisible())
                continue;
            const int atual = t->currentIndex();
            for (int i = 0; i < t->count(); ++i) {
                if (!t->isTabVisible(i) || !t->isTabEnabled(i) || i == atual)
                    continue;
                t->setCurrentIndex(i);
                QApplication::processEvents();
                botoesNaTela();
            }
            t->setCurrentIndex(atual);
        }
    }

    static QString caminho(const QObject *o)
    {
        QStringList partes;
        for (const QObject *p = o; p; p = p->parent())
            partes.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
        return partes.join(QLatin1Char('/'));
    }

    // Records each button that becomes enabled while the walk runs.
    struct Habilitacoes : QObject
    {
        QSet<QString> *destino = nullptr;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::EnabledChange)
                if (auto *b = qobject_cast<QAbstractButton *>(o); b && b->isEnabled())
                    destino->insert(caminho(b));
            return false;
        }
    };

    QList<QObject *> criados;
    QTimer fechaModais;
    QSet<QDialog *> janelas;
    QStringList achados;
    QSet<QString> vistos, habilitados;
    bool pressionar = false;
    // Measure each window against its screen (and press its buttons, to
    // reach the windows they open, answering no to every question).
    bool medir = false;
    QSet<QString> medidas;
    QStringList grandes, fora_da_tela;
    int nivel = 0;
    QSet<QString> pressionadas;
    QStringList textos;
    // Buttons that leave the program or run outside work.
    QSet<QString> fora{QStringLiteral("BtSair")};
};

// The same program on its read-only local copy (the server unreachable).
class BotoesSomenteLeitura : public Botoes
{
protected:
    void configura() override
    {
        escreve(arquivo(QStringLiteral("config.ini")), {dados.path() + QStringLiteral("/servidor/nao_existe.fdb"), pastaFluxo,
                                                        dados.path() + QStringLiteral("/servidor/")});
        escreve(arquivo(QStringLiteral("local_config.ini")), {banco, pastaFluxo, pastaDados});
    }
};

// Menu commands that leave, log off or run outside work rather than open a
// dialog of the program.
const QSet<QString> kForaDoMenu{QStringLiteral("Sair3"), QStringLiteral("LogOff1"), QStringLiteral("FazerCpiadeSegurana1"),
                                QStringLiteral("RestaurarCpiadeSegurana1"),
                                QStringLiteral("AtualizarDadosLocaiscomoServidor1"),
                                QStringLiteral("BuscarPoratulizaesnaInternet1")};

// The fifteen frames the main window hosts.
const char *const kFrames[] = {"FrPacientes", "FrAgenda",   "FrAgenda2",   "FrConvenios",         "FrRemedios",
                               "FrGrupos",    "FrTratamentos", "FrTextos", "FrModelos_Evolucoes", "FrExames",
                               "FrSelecaoExames", "FrLembretes", "FrRecibos", "FrUsuarios",        "FrLogs"};


} // namespace
