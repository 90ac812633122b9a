// A catalogue's name registered once: every catalogue dialog that refuses a
// repeated name holds it in the transaction that writes the record and
// checks it there. The other workstation is a second connection saving the
// same new name as the program does: it holds (table, name), has written
// its row and commits once this workstation's confirm is over, or while
// that confirm waits for it.
#include "clinica_fixture.h"
#include "platform/db/registeronce.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/lookupcombo.h"
#include <QApplication>
#include <QLineEdit>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

void durante(testenv::OtherWorkstation &outra, const std::function<void()> &confirma)
{
    std::atomic<bool> fim{false};
    std::thread commit([&] {
        for (int i = 0; i < 25 && !fim; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        outra.transaction.commit();
    });
    confirma();
    fim = true;
    commit.join();
}

} // namespace

TEST_F(ClinicaTest, TheSameNewNameAtTwoWorkstationsAtOnceIsSavedOnce)
{
    const int g = grupo(QStringLiteral("ANALGESICOS"));
    remedio(QStringLiteral("DIPIRONA"), g);
    abreCombos();
    struct Caso
    {
        const char *tabela, *coluna, *insercao;
        std::function<TFCad_Base *()> cria;
        std::function<QLineEdit *(TFCad_Base *)> campo;
    };
    auto nomeDe = [](auto *d) { return d->EdNome; };
    const Caso casos[] = {
        {"EXAMES", "nome", "insert into exames (nome, sms, agendar_vorn, lembrete_email) values (:n, 1, 'N', 'N')",
         [] { return Cria_FCad_Exames(); }, [&](TFCad_Base *d) { return nomeDe(static_cast<TFCad_Exames *>(d)); }},
        {"GRUPO_REMEDIOS", "grupo", "insert into grupo_remedios (grupo) values (:n)", [] { return Cria_FCad_Grupos(); },
         [&](TFCad_Base *d) { return nomeDe(static_cast<TFCad_Grupos *>(d)); }},
        {"ATESTADOS", "nome", "insert into atestados (nome) values (:n)", [] { return Cria_FCad_Textos(); },
         [&](TFCad_Base *d) { return nomeDe(static_cast<TFCad_Textos *>(d)); }},
        {"MODELOS_EVOLUCOES", "nome", "insert into modelos_evolucoes (nome) values (:n)",
         [] { return Cria_FCad_Modelos_Evolucoes(); },
         [&](TFCad_Base *d) { return nomeDe(static_cast<TFCad_Modelos_Evolucoes *>(d)); }},
        {"SELECAO_EXAMES", "exame", "insert into selecao_exames (exame) values (:n)",
         [] { return Cria_FCad_Selecao_Exames(); },
         [&](TFCad_Base *d) { return nomeDe(static_cast<TFCad_Selecao_Exames *>(d)); }},
        {"TRATAMENTOS", "nome", "insert into tratamentos (nome) values (:n)", [] { return Cria_FCad_Tratamentos(); },
         [&](TFCad_Base *d) { return nomeDe(static_cast<TFCad_Tratamentos *>(d)); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tabela);
        const QString tabela = QString::fromLatin1(c.tabela);
        const QString nome = QStringLiteral("NOVO NOME");
        TFCad_Base *d = c.cria();
        QLineEdit *campo = c.campo(d);
        responder.clear();
        d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
        d->show();
        QApplication::setActiveWindow(d);
        // The other workstation, saving the same name as the program does.
        testenv::OtherWorkstation outra(path);
        db::holdOnce(outra.transaction, tabela, nome);
        outra.execute(QString::fromLatin1(c.insercao), {{QStringLiteral("n"), nome}});
        campo->setText(nome);
        durante(outra, [&] { d->btconfirmar->click(); });
        EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Nome já existente.")});
        EXPECT_FALSE(d->Salvou);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->focusWidget(), campo);
        EXPECT_EQ(campo->text(), nome);
        EXPECT_EQ(count(QStringLiteral("%1 where %2 = '%3'").arg(tabela, QString::fromLatin1(c.coluna), nome)), 1);
        d->hide();
    }
}

// A dialog with child rows pending keeps them when its name is refused: the
// hold goes, the rows stay, and the next confirm with another name saves
// them with it.
TEST_F(ClinicaTest, ARefusedNameLeavesATreatmentsPendingMedicinesForTheNextConfirm)
{
    const int g = grupo(QStringLiteral("ANALGESICOS"));
    const int dipirona = remedio(QStringLiteral("DIPIRONA"), g);
    exec(QStringLiteral("insert into tratamentos (nome) values ('GRIPE')"));
    abreCombos();
    TFCad_Tratamentos *d = Cria_FCad_Tratamentos();
    d->Carrega_Campos(false, true, true, -1, QStringLiteral("Inserir"));
    d->show();
    d->CbFilho->setKeyValue(dipirona);
    d->BtAdicionarClick();
    d->EdNome->setText(QStringLiteral("GRIPE"));
    d->btconfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Nome já existente.")});
    // The refused name is no longer held here: another workstation has it at once.
    {
        testenv::OtherWorkstation outra(path);
        EXPECT_NO_THROW(db::holdOnce(outra.transaction, QStringLiteral("TRATAMENTOS"), QStringLiteral("GRIPE"),
                                     QStringLiteral("retida")));
        outra.transaction.rollback();
    }
    responder.clear();
    d->EdNome->setText(QStringLiteral("GRIPE FORTE"));
    d->btconfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    EXPECT_EQ(count(QStringLiteral("tratamentos_remedios tr join tratamentos t on t.cod_tratamento = tr.cod_tratamento"
                                   " where t.nome = 'GRIPE FORTE' and tr.cod_remedio = %1").arg(dipirona)),
              1);
}
