/*
 * Gives each test its own clinical catalogue setup on the test database. SetUp creates every data
 * module into its global pointer, registers each module's query as a lookup under a table name and
 * opens them all. It then builds a shown top-level widget whose client area parents the six list
 * frames, all hidden until carrega loads one. Every modal dialog goes through a hook that counts
 * it in modais and returns what roteiro yields, or Rejected when roteiro is unset. TearDown
 * releases the edit dialogs, then the window with its frames, then the modules. The helpers insert
 * rows and read one column of a list query.
 */
#pragma once
// The clinical catalogues on a database of the test's own: every data module
// of the subsystem with its lookups registered, the frames inside a stand-in
// main window (client area, refresh command that clicks the visible frame's
// "btpesquisar", the group frame's command), and modal dialogs run by a
// script instead of exec().
#include "clinical/catalogues/grupos.h"
#include "clinical/catalogues/modelos_evolucoes.h"
#include "clinical/catalogues/remedios.h"
#include "clinical/catalogues/selecao_exames.h"
#include "clinical/catalogues/textos.h"
#include "clinical/catalogues/tratamentos.h"
#include "clinical/cad_exames.h"
#include "clinical/dm_grupos.h"
#include "clinical/dmatestados.h"
#include "clinical/dmexames.h"
#include "clinical/dmexames_selecao.h"
#include "clinical/dmmodelos_evolucoes.h"
#include "clinical/dmremedios.h"
#include "clinical/dmselecao_exames.h"
#include "clinical/dmtratamentos.h"
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/ui/datagrid.h"
#include "tests/support/testenv.h"
#include <QAction>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <memory>

class ClinicaTest : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        // The base fixture runs first, so every module and lookup below is created after it and
        // destroyed before its TearDown.
        testenv::DbTest::SetUp();
        // The test bodies reach each module through these globals, for example Dm_Grupos inside
        // the lambdas of the two-workstation test.
        Dm_Grupos = new TDm_Grupos;
        DmRemedios = new TDmRemedios;
        DmExames = new TDmExames;
        DmAtestados = new TDmAtestados;
        DmSelecao_Exames = new TDmSelecao_Exames;
        DmExames_Selecao = new TDmExames_Selecao;
        DmTratamentos = new TDmTratamentos;
        DmModelos_Evolucoes = new TDmModelos_Evolucoes;
        // Each registration pairs a table name with a module query. abreCombos opens every
        // registered one, so tests that insert rows before a dialog needs them call abreCombos
        // again.
        FUtil->SQL_Add_Combo(QStringLiteral("grupo_remedios"), &Dm_Grupos->Qy_Grupos);
        FUtil->SQL_Add_Combo(QStringLiteral("remedios"), &DmRemedios->Qy_Remedios);
        FUtil->SQL_Add_Combo(QStringLiteral("tratamentos"), &DmTratamentos->Qy_Tratamentos);
        FUtil->SQL_Add_Combo(QStringLiteral("atestados"), &DmAtestados->Qy_Textos);
        FUtil->SQL_Add_Combo(QStringLiteral("modelos_evolucoes"), &DmModelos_Evolucoes->Qy_modelos);
        FUtil->SQL_Add_Combo(QStringLiteral("exames"), &DmExames->Qy_Exames);
        FUtil->SQL_Add_Combo(QStringLiteral("Selecao_exames"), &DmSelecao_Exames->Qy_Selecoes);
        abreCombos();

        // principal parents the area, the title label and the refresh action. principal.reset() in
        // TearDown therefore deletes them together with the frames under area.
        principal = std::make_unique<QWidget>();
        principal->setObjectName(QStringLiteral("FPrincipal"));
        area = new QWidget(principal.get());
        titulo = new QLabel(principal.get());
        auto *refresh = new QAction(principal.get());
        refresh->setObjectName(QStringLiteral("Atualizarautomaticamente1"));
        // Triggering this action asks FUtil to click the button named btpesquisar under principal.
        // The lambda captures this, so the action must not outlive the fixture; it doesn't,
        // because principal owns it.
        QObject::connect(refresh, &QAction::triggered,
                         [this] { FUtil->Clica_Botao_Frame(QStringLiteral("btpesquisar"), principal.get()); });
        // The frames are created as children of area and hidden at once. A frame is shown and
        // initialised only when carrega loads it.
        FrGrupos = new TFrGrupos(area);
        FrRemedios = new TFrRemedios(area);
        FrTextos = new TFrTextos(area);
        FrModelos_Evolucoes = new TFrModelos_Evolucoes(area);
        FrSelecaoExames = new TFrSelecaoExames(area);
        FrTratamentos = new TFrTratamentos(area);
        for (QWidget *f : std::initializer_list<QWidget *>{FrGrupos, FrRemedios, FrTextos, FrModelos_Evolucoes,
                                                           FrSelecaoExames, FrTratamentos})
            f->hide();
        // The window is sized and shown before any frame is loaded into it.
        principal->resize(900, 600);
        principal->show();
        // This replaces exec() for every modal dialog. If a test opens a dialog without setting
        // roteiro, modais still grows and the dialog counts as rejected.
        Define_Executor_Modal([this](QDialog *d) {
            ++modais;
            return roteiro ? roteiro(d) : int(QDialog::Rejected);
        });
    }

    void TearDown() override
    {
        // The modal hook is cleared first, so nothing opened while tearing down reaches a roteiro
        // that captured this fixture.
        Define_Executor_Modal({});
        // The edit dialogs are deleted before the window and the modules. Any of these globals may
        // still be null if the test never created that dialog, and delete accepts null.
        delete FCad_Grupos;
        delete FCad_Remedio;
        delete FCad_Textos;
        delete FCad_Modelos_Evolucoes;
        delete FCad_Selecao_Exames;
        delete FCad_Tratamentos;
        delete FCad_Exames;
        // The frame globals are only set to null, not deleted: area owns them, and
        // principal.reset() on the next line destroys them.
        FrGrupos = nullptr;
        FrRemedios = nullptr;
        FrTextos = nullptr;
        FrModelos_Evolucoes = nullptr;
        FrSelecaoExames = nullptr;
        FrTratamentos = nullptr;
        principal.reset();
        // The modules are deleted after the window and its frames are gone. Only DmExames is set
        // back to null here.
        delete DmModelos_Evolucoes;
        delete DmTratamentos;
        delete DmExames_Selecao;
        delete DmSelecao_Exames;
        delete DmAtestados;
        delete DmExames;
        DmExames = nullptr;
        delete DmRemedios;
        delete Dm_Grupos;
        testenv::DbTest::TearDown();
    }

    // Opens the query of every registered lookup by its table name, including lookups a derived
    // fixture registered in its own SetUp.
    void abreCombos()
    {
        for (const Lista_Combos &c : FUtil->Combos())
            FUtil->SQL_Open_Combos(c.Tabela);
    }

    // Inserts a group with the name bound as a parameter and returns the generated cod_grupo.
    int grupo(const QString &nome)
    {
        return insertReturningKey(QStringLiteral("insert into grupo_remedios (grupo) values (:g) returning cod_grupo"),
                                  {{QStringLiteral("g"), nome}});
    }
    // via, descricao and farmaco default to empty QStrings and are bound like the others, so a
    // test can pass only a name and a group key.
    int remedio(const QString &nome, int grupo, const QString &via = QString(), const QString &descricao = QString(),
                const QString &farmaco = QString())
    {
        return insertReturningKey(QStringLiteral("insert into remedios (nome, cod_grupo, via_uso, descricao, farmacologico)"
                                                 " values (:n, :g, :v, :d, :f) returning cod_remedio"),
                                  {{QStringLiteral("n"), nome},
                                   {QStringLiteral("g"), grupo},
                                   {QStringLiteral("v"), via},
                                   {QStringLiteral("d"), descricao},
                                   {QStringLiteral("f"), farmaco}});
    }
    // The name is spliced into the SQL with arg rather than bound, so it must not contain an
    // apostrophe. sms is fixed at 1 and both flags at N.
    int exame(const QString &nome)
    {
        return insertReturningKey(QStringLiteral("insert into exames (nome, sms, agendar_vorn, lembrete_email) values ('%1', 1, 'N', 'N')"
                                                 " returning cod_exame").arg(nome));
    }

    // Carrega_Frame puts frame into principal and sets titulo, which the exam-set test reads.
    // Inicializa then opens the frame's list.
    void carrega(TFrLista *frame)
    {
        FUtil->Carrega_Frame(principal.get(), QString(), frame, titulo, nullptr);
        frame->Inicializa();
    }

    // The values of one column of a frame's list, in its order.
    static QStringList coluna(TFrLista *frame, const QString &campo)
    {
        QStringList out;
        db::Query *q = frame->Qy_Lista_Frame;
        // A null, closed or empty list query gives an empty result instead of failing.
        if (!q || !q->active() || q->isEmpty())
            return out;
        // fetchAll runs first so that fetchedCount covers every row, not only the rows fetched so
        // far.
        q->fetchAll();
        for (int r = 0; r < q->fetchedCount(); ++r)
            out << q->valueAt(r, q->fieldIndex(campo)).toString();
        return out;
    }
    // Does the same read for a query held directly, such as a module's lookup query.
    static QStringList coluna(db::Query &q, const QString &campo)
    {
        QStringList out;
        if (!q.active() || q.isEmpty())
            return out;
        q.fetchAll();
        for (int r = 0; r < q.fetchedCount(); ++r)
            out << q.valueAt(r, q.fieldIndex(campo)).toString();
        return out;
    }

    std::unique_ptr<QWidget> principal;
    QWidget *area = nullptr;
    QLabel *titulo = nullptr;
    // The per-test script for modal dialogs. It receives each dialog as exec() would have run it
    // and returns that dialog's result.
    std::function<int(QDialog *)> roteiro;
    // Counts the modal dialogs run since SetUp.
    int modais = 0;
};
