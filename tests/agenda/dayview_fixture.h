#pragma once
// The day view on a database of the test's own: the data modules it reads,
// the frame in a stand-in window, a logged user of the test's choosing and
// modal dialogs answered by a script.
#include "agenda/dayview/fragenda.h"
#include "agenda_fixture.h"
#include "clinical/dmexames.h"
#include "core/family/editdialog.h"
#include "core/session/sessao.h"
#include "core/shell/agendastate.h"
#include "core/users/dmusuarios.h"
#include "patients/dmconvenios.h"
#include "platform/ui/datagrid.h"
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <functional>

class DayViewTest : public AgendaDbTest
{
protected:
    void SetUp() override
    {
        AgendaDbTest::SetUp();
        dmUsuarios = std::make_unique<TDmUsuarios>();
        DmUsuarios = dmUsuarios.get();
        dmExames = std::make_unique<TDmExames>();
        DmExames = dmExames.get();
        dmConvenios = std::make_unique<TDmConvenios>();
        DmConvenios = dmConvenios.get();
        Agenda_Estado()->Reinicia();
        // The read-only mode is the session's; each test starts writable.
        session() = Session();
        logado.Cod = medico;
        logado.Descricao = QStringLiteral("M");
        logado.Administrador = true;
        logado.Acesso_Agendar = true;
        janela = std::make_unique<QWidget>();
        frame = new TFrAgenda(janela.get());
        FrAgenda = frame;
        frame->perComputerFile = [this](const QString &sufixo) { return arquivoDaEstacao(sufixo); };
        frame->Abre_Usuarios = [this] { ++usuariosAbertos; };
        janela->resize(1100, 750);
        janela->show();
        Define_Executor_Modal([this](QDialog *d) {
            ++modais;
            return roteiro ? roteiro(d) : int(QDialog::Rejected);
        });
    }

    void TearDown() override
    {
        Define_Executor_Modal({});
        janela.reset();
        FrAgenda = nullptr;
        Agenda_Estado()->Reinicia();
        session() = Session();
        DmConvenios = nullptr;
        dmConvenios.reset();
        DmExames = nullptr;
        dmExames.reset();
        DmUsuarios = nullptr;
        dmUsuarios.reset();
        AgendaDbTest::TearDown();
    }

    // What a log-in leaves behind, then the main window's showing of the frame.
    void entra()
    {
        for (db::Query *q : {&DmUsuarios->Qy_Medicos, &DmConvenios->Qy_Convenios, &DmExames->Qy_Exames})
            FUtil->Reabre_Query(q);
        Agenda_Estado()->Marca_Login();
        frame->Inicializa();
    }

    // The list as the grid shows it: one value of each row.
    QStringList coluna(const QString &campo)
    {
        QStringList out;
        db::Query &q = DmAgenda->Qy_Lista;
        if (!q.active())
            return out;
        q.fetchAll();
        const int f = q.fieldIndex(campo);
        for (int r = 0; r < q.fetchedCount(); ++r) {
            const QVariant v = q.valueAt(r, f);
            out << (v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("HH:mm")) : v.toString());
        }
        return out;
    }

    void escreve(const QString &sufixo, const QByteArray &conteudo)
    {
        QFile f(arquivoDaEstacao(sufixo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    }

    std::unique_ptr<TDmUsuarios> dmUsuarios;
    std::unique_ptr<TDmExames> dmExames;
    std::unique_ptr<TDmConvenios> dmConvenios;
    std::unique_ptr<QWidget> janela;
    TFrAgenda *frame = nullptr;
    // The session's logged user, which the frames read.
    LoggedUser &logado = session().Usuario_Logado;
    // This workstation's file of a suffix in the test's data folder.
    QString arquivoDaEstacao(const QString &sufixo) const { return dir.path() + QStringLiteral("/estacao") + sufixo; }
    int usuariosAbertos = 0;
    int modais = 0;
    std::function<int(QDialog *)> roteiro;
};
