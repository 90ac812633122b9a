/*
 * Gives each test one exam module and one exam frame on the test database. SetUp owns TDmExames in
 * a unique_ptr and publishes it through DmExames. It places TFrExames in the client area of
 * principal and sends modal dialogs to roteiro while counting them in modais. TearDown clears the
 * globals before their owners release the objects. The helpers insert exam rows with bound values
 * and read the NOME column of the frame's list.
 */
#pragma once
// The exam catalogue on a database of the test's own: DmExames, the exam
// frame inside a stand-in main window (client area, refresh command that
// clicks the visible frame's "btpesquisar"), and modal dialogs run by a
// script instead of exec().
#include "clinical/cad_exames.h"
#include "clinical/dmexames.h"
#include "clinical/frexames.h"
#include "core/session/sessao.h"
#include "core/shell/dmdb.h"
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/ui/datagrid.h"
#include "tests/support/testenv.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <memory>

class ExamesTest : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        testenv::DbTest::SetUp();
        // The fixture owns the module. DmExames only points at it, and TearDown nulls that global
        // before the unique_ptr deletes it.
        dmExames = std::make_unique<TDmExames>();
        DmExames = dmExames.get();
        principal = std::make_unique<QWidget>();
        principal->setObjectName(QStringLiteral("FPrincipal"));
        area = new QWidget(principal.get());
        titulo = new QLabel(principal.get());
        auto *refresh = new QAction(principal.get());
        refresh->setObjectName(QStringLiteral("Atualizarautomaticamente1"));
        QObject::connect(refresh, &QAction::triggered, [this] { FUtil->Clica_Botao_Frame(QStringLiteral("btpesquisar"), principal.get()); });
        // frame and FrExames name the same TFrExames. area owns it, so principal.reset() destroys
        // it.
        frame = new TFrExames(area);
        FrExames = frame;
        principal->resize(900, 600);
        principal->show();
        // With no roteiro set, every modal returns Rejected, while modais still counts it.
        Define_Executor_Modal([this](QDialog *d) {
            ++modais;
            return roteiro ? roteiro(d) : int(QDialog::Rejected);
        });
    }

    void TearDown() override
    {
        Define_Executor_Modal({});
        delete FCad_Exames;
        // The session's Vorn_Configurado is reset so that a test which configures it does not
        // carry it into the next test.
        session().Vorn_Configurado = {};
        FrExames = nullptr;
        principal.reset();
        DmExames = nullptr;
        dmExames.reset();
        testenv::DbTest::TearDown();
    }

    // An exam row written straight into the table, committed; returns its key.
    int exame(const QString &nome, const QString &vorn = QStringLiteral("N"), const QString &email = QStringLiteral("N"),
              int sms = 1)
    {
        // A null nome binds as a null QVariant, so a test can insert an exam with no name. sms and
        // both flags are bound exactly as given.
        return insertReturningKey(QStringLiteral("insert into exames (nome, sms, agendar_vorn, lembrete_email)"
                                                 " values (:n, :s, :v, :e) returning cod_exame"),
                                  {{QStringLiteral("n"), nome.isNull() ? QVariant() : QVariant(nome)},
                                   {QStringLiteral("s"), sms},
                                   {QStringLiteral("v"), vorn},
                                   {QStringLiteral("e"), email}});
    }

    void carregaFrame()
    {
        FUtil->Carrega_Frame(principal.get(), QString(), frame, titulo, nullptr);
        frame->Inicializa();
    }

    // This has no null check on the query, so Qy_Lista_Frame must exist, which carregaFrame
    // arranges.
    QStringList nomesDaLista()
    {
        QStringList out;
        db::Query *q = frame->Qy_Lista_Frame;
        if (!q->active() || q->isEmpty())
            return out;
        q->fetchAll();
        for (int r = 0; r < q->fetchedCount(); ++r)
            out << q->valueAt(r, q->fieldIndex(QStringLiteral("NOME"))).toString();
        return out;
    }

    std::unique_ptr<TDmExames> dmExames;
    std::unique_ptr<QWidget> principal;
    QWidget *area = nullptr;
    QLabel *titulo = nullptr;
    TFrExames *frame = nullptr;
    std::function<int(QDialog *)> roteiro;
    int modais = 0;
};
