// Messages between users: the writer, the unread count of the status bar,
// the unread-messages window, the message dialog and the messages frame.
#include "recados_fixture.h"
#include "core/shell/application.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/fieldstate.h"
#include "platform/db/loadedrow.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/maskedit.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace {

using Lembretes = RecadosTest;

const QDateTime kQuando(QDate(2024, 3, 5), QTime(14, 30));

TEST_F(Lembretes, WriterInsertsUnreadWithItsOwnKeyAndStoresOldDatesAsNull)
{
    const int ana = usuario(QStringLiteral("ANA"));
    const int bia = usuario(QStringLiteral("BIA"));
    // Another workstation's message first, so the keys are not just 1, 2, 3.
    auto outra = testenv::secondConnection(path);
    outra->executeImmediate(QStringLiteral("insert into lembretes (data, descricao, cod_usuario, cod_usuario2) "
                                           "values (current_timestamp, 'de outro posto', %1, %2)").arg(ana).arg(bia));

    struct Case { const char *name; QDateTime data; bool nulo; };
    const QList<Case> cases{
        {"an ordinary date", kQuando, false},
        {"exactly 01/01/1900", QDateTime(QDate(1900, 1, 1), QTime(10, 0)), true},
        {"before 1900", QDateTime(QDate(1899, 12, 31), QTime(10, 0)), true},
        {"the day after", QDateTime(QDate(1900, 1, 2), QTime(0, 0)), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString texto = QStringLiteral("texto ") + QLatin1String(c.name);
        const int cod = DmLembretes->Insere_Altera(false, true, false, -1, bia, ana, c.data, texto);
        ASSERT_GT(cod, 0);
        const QString onde = QStringLiteral(" from lembretes where cod_lembrete = %1").arg(cod);
        EXPECT_EQ(scalar(QStringLiteral("select descricao") + onde).toString(), texto);
        EXPECT_EQ(scalar(QStringLiteral("select lido") + onde).toString(), QStringLiteral("N"));
        EXPECT_EQ(scalar(QStringLiteral("select cod_usuario") + onde).toInt(), bia);
        EXPECT_EQ(scalar(QStringLiteral("select cod_usuario2") + onde).toInt(), ana);
        const QVariant data = scalar(QStringLiteral("select data") + onde);
        EXPECT_EQ(data.isNull(), c.nulo);
        if (!c.nulo) {
            EXPECT_EQ(data.toDateTime(), c.data);
        }
    }
}

TEST_F(Lembretes, UpdateChangesDateTextAndRecipientOnly)
{
    const int ana = usuario(QStringLiteral("ANA"));
    const int bia = usuario(QStringLiteral("BIA"));
    const int caio = usuario(QStringLiteral("CAIO"));
    const int cod = recado(bia, ana, kQuando, QStringLiteral("antes"), QStringLiteral("S"));

    // Whoever edits it, the sender stays and the read flag is kept.
    const QDateTime nova(QDate(2024, 4, 1), QTime(9, 15));
    EXPECT_EQ(DmLembretes->Insere_Altera(false, true, true, cod, caio, bia, nova, QStringLiteral("depois")), cod);
    const QString onde = QStringLiteral(" from lembretes where cod_lembrete = %1").arg(cod);
    EXPECT_EQ(scalar(QStringLiteral("select descricao") + onde).toString(), QStringLiteral("depois"));
    EXPECT_EQ(scalar(QStringLiteral("select cod_usuario") + onde).toInt(), caio);
    EXPECT_EQ(scalar(QStringLiteral("select cod_usuario2") + onde).toInt(), ana);
    EXPECT_EQ(scalar(QStringLiteral("select lido") + onde).toString(), QStringLiteral("S"));
    EXPECT_EQ(scalar(QStringLiteral("select data") + onde).toDateTime(), nova);

    for (int semChave : {0, -1}) {
        SCOPED_TRACE(semChave);
        EXPECT_EQ(DmLembretes->Insere_Altera(false, true, true, semChave, ana, ana, kQuando, QStringLiteral("x")), -2);
    }
    EXPECT_EQ(count(QStringLiteral("lembretes")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select descricao") + onde).toString(), QStringLiteral("depois"));
}

TEST_F(Lembretes, UnreadCountFollowsTheLoggedUserAndReachesTheStatusBar)
{
    const int ana = usuario(QStringLiteral("ANA"));
    const int bia = usuario(QStringLiteral("BIA"));
    entra(ana, QStringLiteral("ANA"));

    principal->Timer_LembreteTimer();
    EXPECT_EQ(principal->Qtd_Recados, 0);
    EXPECT_EQ(principal->Texto_Aviso_Recados(), QString());

    recado(ana, bia, kQuando, QStringLiteral("lido"), QStringLiteral("S"));
    recado(bia, ana, kQuando, QStringLiteral("para outra"));
    principal->Timer_LembreteTimer();
    EXPECT_EQ(principal->Qtd_Recados, 0);

    // A message to oneself, through the writer: it counts at once.
    DmLembretes->Insere_Altera(false, true, false, -1, ana, ana, kQuando, QStringLiteral("para mim"));
    EXPECT_EQ(principal->Qtd_Recados, 1);
    EXPECT_EQ(principal->Texto_Aviso_Recados(), QStringLiteral("Você tem 1 recado"));

    // Written at another workstation: seen at the next tick.
    auto outra = testenv::secondConnection(path);
    for (int i = 0; i < 2; ++i)
        outra->executeImmediate(QStringLiteral("insert into lembretes (data, descricao, cod_usuario, cod_usuario2) "
                                               "values (current_timestamp, 'oi', %1, %2)").arg(ana).arg(bia));
    EXPECT_EQ(principal->Qtd_Recados, 1);
    principal->Timer_LembreteTimer();
    EXPECT_EQ(principal->Qtd_Recados, 3);
    EXPECT_EQ(principal->Texto_Aviso_Recados(), QStringLiteral("Você tem 3 recados"));

    // The same count for another user is his own.
    entra(bia, QStringLiteral("BIA"));
    principal->Timer_LembreteTimer();
    EXPECT_EQ(principal->Qtd_Recados, 1);
}

// Three users of the practice, for the window and the frame.
class TresUsuarios : public RecadosTest
{
protected:
    void SetUp() override
    {
        RecadosTest::SetUp();
        ana = usuario(QStringLiteral("ANA"));
        bia = usuario(QStringLiteral("BIA"));
        caio = usuario(QStringLiteral("CAIO"));
    }
    int ana = 0, bia = 0, caio = 0;
};

class JanelaRecados : public TresUsuarios
{
protected:
    void SetUp() override
    {
        TresUsuarios::SetUp();
        entra(ana, QStringLiteral("ANA"));
        // Written out of order: the window shows them oldest first.
        r2 = recado(ana, caio, kQuando.addDays(1), QStringLiteral("segundo"));
        r1 = recado(ana, bia, kQuando, QStringLiteral("primeiro"));
        r3 = recado(ana, bia, kQuando.addDays(2), QStringLiteral("terceiro"));
        principal->Timer_LembreteTimer();
        principal->Timer_Lembrete->setEnabled(true);
        ASSERT_EQ(principal->Qtd_Recados, 3);
    }
    QString lido(int cod) { return scalar(QStringLiteral("select lido from lembretes where cod_lembrete = %1").arg(cod)).toString(); }

    int r1 = 0, r2 = 0, r3 = 0;
};

TEST_F(JanelaRecados, ShowsOneByOneOldestFirstAndMarksEachRead)
{
    principal->StatusClick(2);
    ASSERT_NE(FLembretes, nullptr);
    ASSERT_TRUE(FLembretes->isVisible());
    EXPECT_EQ(FLembretes->windowTitle(), QStringLiteral("Recados"));
    EXPECT_FALSE(principal->Timer_Lembrete->enabled());

    struct Passo { QString posicao; QString data; QString de; QString texto; int cod; };
    const QList<Passo> passos{
        {QStringLiteral("1/3"), QStringLiteral("05/03/2024 14:30"), QStringLiteral("BIA"), QStringLiteral("primeiro"), r1},
        {QStringLiteral("2/3"), QStringLiteral("06/03/2024 14:30"), QStringLiteral("CAIO"), QStringLiteral("segundo"), r2},
        {QStringLiteral("3/3"), QStringLiteral("07/03/2024 14:30"), QStringLiteral("BIA"), QStringLiteral("terceiro"), r3},
    };
    for (const Passo &p : passos) {
        SCOPED_TRACE(p.posicao.toStdString());
        ASSERT_TRUE(FLembretes->isVisible());
        EXPECT_EQ(FLembretes->lbposicao->text(), p.posicao);
        EXPECT_EQ(FLembretes->EdData->text(), p.data);
        EXPECT_EQ(FLembretes->Edde->text(), p.de);
        EXPECT_EQ(FLembretes->EdDescricao->toPlainText(), p.texto);
        FLembretes->BtLido->click();
        EXPECT_EQ(lido(p.cod), QStringLiteral("S"));
    }
    EXPECT_FALSE(FLembretes->isVisible());
    EXPECT_EQ(principal->Qtd_Recados, 0);
    EXPECT_EQ(principal->Texto_Aviso_Recados(), QString());
    // The count keeps following new messages after the window closed.
    EXPECT_TRUE(principal->Timer_Lembrete->enabled());
    // With nothing unread a click opens nothing.
    principal->StatusClick(2);
    EXPECT_FALSE(FLembretes->isVisible());
}

TEST_F(JanelaRecados, NotReadLeavesTheCountAsItWas)
{
    principal->StatusClick(2);
    ASSERT_TRUE(FLembretes && FLembretes->isVisible());
    FLembretes->BtNao_Lido->click();
    EXPECT_EQ(FLembretes->lbposicao->text(), QStringLiteral("2/3"));
    FLembretes->BtLido->click();
    FLembretes->BtNao_Lido->click();
    EXPECT_FALSE(FLembretes->isVisible());
    EXPECT_EQ(lido(r1), QStringLiteral("N"));
    EXPECT_EQ(lido(r2), QStringLiteral("S"));
    EXPECT_EQ(lido(r3), QStringLiteral("N"));
    EXPECT_EQ(principal->Qtd_Recados, 2);

    // Shown again, it starts over with what is still unread.
    principal->StatusClick(2);
    ASSERT_TRUE(FLembretes->isVisible());
    EXPECT_EQ(FLembretes->lbposicao->text(), QStringLiteral("1/2"));
    EXPECT_EQ(FLembretes->EdDescricao->toPlainText(), QStringLiteral("primeiro"));
    // Closed early: nothing more is marked, the count is taken again.
    FLembretes->close();
    EXPECT_EQ(principal->Qtd_Recados, 2);
}

TEST_F(JanelaRecados, OnTheReadOnlyCopyLidoAndNaoLidoWalkOnWithoutWriting)
{
    somenteLeitura();
    principal->StatusClick(2);
    ASSERT_TRUE(FLembretes && FLembretes->isVisible());
    EXPECT_TRUE(FLembretes->BtLido->isEnabled());
    FLembretes->BtLido->click();
    EXPECT_EQ(FLembretes->lbposicao->text(), QStringLiteral("2/3"));
    FLembretes->BtNao_Lido->click();
    EXPECT_EQ(FLembretes->lbposicao->text(), QStringLiteral("3/3"));
    FLembretes->BtLido->click();
    EXPECT_FALSE(FLembretes->isVisible());
    EXPECT_TRUE(responder.texts().isEmpty()) << responder.last().toStdString();
    for (int cod : {r1, r2, r3})
        EXPECT_EQ(lido(cod), QStringLiteral("N"));
    EXPECT_EQ(principal->Qtd_Recados, 3);
}

TEST_F(JanelaRecados, OnlyTheNoticePanelOpensTheWindow)
{
    for (int painel : {0, 1, 3}) {
        SCOPED_TRACE(painel);
        principal->StatusClick(painel);
        EXPECT_TRUE(FLembretes == nullptr || !FLembretes->isVisible());
    }
    // A recount while the window walks its list does not move it.
    principal->StatusClick(2);
    ASSERT_TRUE(FLembretes && FLembretes->isVisible());
    FLembretes->BtLido->click();
    recado(ana, bia, kQuando.addDays(-5), QStringLiteral("novo e mais antigo"));
    principal->Timer_LembreteTimer();
    EXPECT_EQ(FLembretes->lbposicao->text(), QStringLiteral("2/3"));
    EXPECT_EQ(FLembretes->EdDescricao->toPlainText(), QStringLiteral("segundo"));
}

// ---------------------------------------------------------------- dialog

void preenche(TFCad_Lembretes *d, const QString &data, const QString &hora, int para, const QString &texto)
{
    d->EdData->setText(data);
    d->EdHora->setText(hora);
    d->EdUsuario->setKeyValue(para);
    d->EdDescricao->setPlainText(texto);
}

TEST_F(Lembretes, DialogChecksStopAtTheFirstFailure)
{
    const int ana = usuario(QStringLiteral("ANA"));
    const int bia = usuario(QStringLiteral("BIA"));
    entra(ana, QStringLiteral("ANA"));
    struct Case { const char *name; QString data; QString hora; int para; QString texto; QString mensagem; };
    const QList<Case> cases{
        {"no date", QString(), QStringLiteral("10:00"), -1, QString(), QStringLiteral("Data inválida.")},
        {"impossible date", QStringLiteral("31/02/2024"), QStringLiteral("10:00"), bia, QStringLiteral("a"),
         QStringLiteral("Data inválida.")},
        {"no time", QStringLiteral("05/03/2024"), QString(), -1, QString(), QStringLiteral("Hora inválida.")},
        {"impossible time", QStringLiteral("05/03/2024"), QStringLiteral("25:10"), bia, QStringLiteral("a"),
         QStringLiteral("Hora inválida.")},
        {"no recipient", QStringLiteral("05/03/2024"), QStringLiteral("10:00"), -1, QStringLiteral("a"),
         QStringLiteral("Você deve informar para qual usuário é o recado.")},
        {"blank text", QStringLiteral("05/03/2024"), QStringLiteral("10:00"), bia, QStringLiteral("  \n "),
         QStringLiteral("Você deve informar o recado.")},
    };
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Lembretes *>(dlg);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            responder.clear();
            preenche(d, c.data, c.hora, c.para, c.texto);
            d->btconfirmar->click();
            EXPECT_EQ(responder.texts(), QStringList{c.mensagem});
            EXPECT_FALSE(d->Salvou);
            EXPECT_TRUE(d->isVisible());
        }
        return int(QDialog::Rejected);
    };
    aciona(QStringLiteral("EscreverRecado1"));
    EXPECT_EQ(modais, 1);
    EXPECT_EQ(count(QStringLiteral("lembretes")), 0);
}

TEST_F(Lembretes, WritingFromTheMenuClosesAfterTheSuccessMessage)
{
    const int ana = usuario(QStringLiteral("ANA"));
    const int bia = usuario(QStringLiteral("BIA"));
    entra(ana, QStringLiteral("ANA"));
    int chave = -1;
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Lembretes *>(dlg);
        // Cleared when shown: today and the time now.
        EXPECT_EQ(d->EdData->date(), QDate::currentDate());
        EXPECT_FALSE(d->EdHora->isEmptyMasked());
        EXPECT_TRUE(d->EdDescricao->toPlainText().isEmpty());
        EXPECT_EQ(d->btconfirmar->text(), QStringLiteral("Inserir"));
        preenche(d, QStringLiteral("05/03/2024"), QStringLiteral("14:30"), bia, QStringLiteral("Ligar para o laboratório"));
        d->btconfirmar->click();
        EXPECT_FALSE(d->isVisible());
        chave = d->Codigo_Registro;
        return d->result();
    };
    aciona(QStringLiteral("EscreverRecado1"));
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    ASSERT_GT(chave, 0);
    const QString onde = QStringLiteral(" from lembretes where cod_lembrete = %1").arg(chave);
    EXPECT_EQ(scalar(QStringLiteral("select cod_usuario") + onde).toInt(), bia);
    EXPECT_EQ(scalar(QStringLiteral("select cod_usuario2") + onde).toInt(), ana);
    EXPECT_EQ(scalar(QStringLiteral("select data") + onde).toDateTime(), kQuando);
    EXPECT_EQ(scalar(QStringLiteral("select descricao") + onde).toString(), QStringLiteral("Ligar para o laboratório"));
}

// A message (F3) to a user, or from a user, deleted at another workstation
// before "Inserir": the dialog says who is gone and that nothing was sent,
// never the engine's words, and stays open with what was typed.
TEST_F(Lembretes, AMessageToOrFromAUserDeletedElsewhereSaysNothingWasSent)
{
    ui::setErrorHandler(&TApplication::Trata_Erro);
    struct Caso
    {
        const char *nome;
        bool apagaDestinatario;
        QString mensagem;
    };
    const Caso casos[] = {
        {"the recipient", true, TDmLembretes::Texto_Destinatario_Excluido()},
        {"the sender", false, TDmLembretes::Texto_Remetente_Excluido()},
    };
    int vez = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ++vez;
        const int de = usuario(QStringLiteral("DE %1").arg(vez));
        const int para = usuario(QStringLiteral("PARA %1").arg(vez));
        entra(de, QStringLiteral("DE %1").arg(vez));
        responder.clear();
        bool aberto = false;
        roteiro = [&](QDialog *dlg) {
            auto *d = static_cast<TFCad_Lembretes *>(dlg);
            preenche(d, QStringLiteral("05/03/2024"), QStringLiteral("14:30"), para, QStringLiteral("Ligar para Ana"));
            auto outra = testenv::secondConnection(path);
            outra->executeImmediate(
                QStringLiteral("delete from usuarios where cod_usuario = %1").arg(c.apagaDestinatario ? para : de));
            d->btconfirmar->click();
            aberto = d->isVisible();
            EXPECT_EQ(d->EdDescricao->toPlainText(), QStringLiteral("Ligar para Ana"));
            return int(QDialog::Rejected);
        };
        aciona(QStringLiteral("EscreverRecado1"));
        EXPECT_EQ(responder.texts(), QStringList{c.mensagem});
        EXPECT_TRUE(aberto);
        EXPECT_EQ(count(QStringLiteral("lembretes")), 0);
    }
    ui::setErrorHandler({});
}

// ---------------------------------------------------------------- frame

class FrameRecados : public TresUsuarios
{
protected:
    void SetUp() override
    {
        TresUsuarios::SetUp();
        entra(caio, QStringLiteral("CAIO"));
        cafe = recado(bia, ana, kQuando, QStringLiteral("Comprar café"));
        agua = recado(ana, bia, kQuando.addDays(1), QStringLiteral("Copo d'água na sala 2"), QStringLiteral("S"));
        exame = recado(caio, ana, kQuando.addDays(2), QStringLiteral("Resultado do exame chegou"));
        principal->Timer_LembreteTimer();
        ASSERT_TRUE(principal->Mostra_Frame(QStringLiteral("FrLembretes")));
        frame = FrLembretes;
        ASSERT_NE(frame, nullptr);
    }

    QList<int> chaves()
    {
        QList<int> out;
        db::Query *q = frame->Qy_Lista_Frame;
        if (!q->active() || q->isEmpty())
            return out;
        q->fetchAll();
        for (int r = 0; r < q->fetchedCount(); ++r)
            out << q->valueAt(r, q->fieldIndex(QStringLiteral("COD_LEMBRETE"))).toInt();
        return out;
    }
    void seleciona(int cod) { ASSERT_TRUE(frame->Qy_Lista_Frame->locate(QStringLiteral("COD_LEMBRETE"), cod)); }

    int cafe = 0, agua = 0, exame = 0;
    TFrLembretes *frame = nullptr;
};

TEST_F(FrameRecados, FiltersOnTextAndReadStateOverEveryUser)
{
    // Unread messages of every user, not only the logged one's.
    EXPECT_EQ(chaves(), (QList<int>{cafe, exame}));
    EXPECT_EQ(frame->lbtotal->text().trimmed(), QStringLiteral("2"));

    struct Case { const char *name; QString texto; QRadioButton *lido; QList<int> esperado; };
    const QList<Case> cases{
        {"read only", QString(), frame->RbSim, {agua}},
        {"both", QString(), frame->RbAmbos, {cafe, agua, exame}},
        {"text, any letter case", QStringLiteral("CAFÉ"), frame->RbAmbos, {cafe}},
        {"a quote is a character", QStringLiteral("d'água"), frame->RbAmbos, {agua}},
        {"text and unread", QStringLiteral("d'água"), frame->RbNao, {}},
        {"text and read", QStringLiteral("sala"), frame->RbSim, {agua}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frame->ednome->setText(c.texto);
        c.lido->click();
        EXPECT_EQ(chaves(), c.esperado);
        EXPECT_EQ(frame->lbtotal->text().trimmed(), QString::number(c.esperado.size()));
        if (c.esperado.isEmpty()) {
            EXPECT_FALSE(frame->EdTexto->isHidden());
            EXPECT_EQ(frame->EdTexto->toPlainText(),
                      QStringLiteral(" A pesquisa foi concluída; não há resultados a serem exibidos."));
        } else {
            EXPECT_TRUE(frame->EdTexto->isHidden());
        }
    }

    frame->BtLimpar->click();
    EXPECT_TRUE(frame->RbNao->isChecked());
    EXPECT_TRUE(frame->ednome->text().isEmpty());
    EXPECT_EQ(chaves(), (QList<int>{cafe, exame}));
}

TEST_F(FrameRecados, ToggleReadAndDeleteRecountTheLoggedUser)
{
    EXPECT_EQ(principal->Qtd_Recados, 1);
    seleciona(exame);
    frame->BtLido->click();
    EXPECT_EQ(scalar(QStringLiteral("select lido from lembretes where cod_lembrete = %1").arg(exame)).toString(),
              QStringLiteral("S"));
    EXPECT_EQ(principal->Qtd_Recados, 0);
    EXPECT_EQ(chaves(), QList<int>{cafe});

    frame->RbAmbos->click();
    seleciona(exame);
    frame->BtLido->click();
    EXPECT_EQ(scalar(QStringLiteral("select lido from lembretes where cod_lembrete = %1").arg(exame)).toString(),
              QStringLiteral("N"));
    EXPECT_EQ(principal->Qtd_Recados, 1);

    // "Excluir" asks first; no keeps the message.
    seleciona(exame);
    responder.answerNo();
    frame->BtExcluir->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Você realmente deseja excluir este registro?")});
    EXPECT_EQ(count(QStringLiteral("lembretes")), 3);
    responder.clear();
    seleciona(exame);
    responder.answerYes();
    frame->BtExcluir->click();
    EXPECT_EQ(count(QStringLiteral("lembretes where cod_lembrete = ") + QString::number(exame)), 0);
    EXPECT_EQ(principal->Qtd_Recados, 0);
    EXPECT_EQ(chaves(), (QList<int>{cafe, agua}));
}

TEST_F(FrameRecados, EditingKeepsRecipientSenderAndReadFlag)
{
    frame->RbAmbos->click();
    seleciona(agua);
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Lembretes *>(dlg);
        EXPECT_EQ(d->btconfirmar->text(), QStringLiteral("Alterar"));
        // The recipient, not the sender, and the message's own date and time.
        EXPECT_EQ(d->EdUsuario->keyValue().toInt(), ana);
        EXPECT_EQ(d->EdData->text(), QStringLiteral("06/03/2024"));
        EXPECT_EQ(d->EdHora->text(), QStringLiteral("14:30"));
        EXPECT_EQ(d->EdDescricao->toPlainText(), QStringLiteral("Copo d'água na sala 2"));
        d->EdDescricao->setPlainText(QStringLiteral("Copo d'água na sala 3"));
        d->btconfirmar->click();
        EXPECT_FALSE(d->isVisible());
        return d->result();
    };
    frame->BtAlterar->click();
    EXPECT_EQ(modais, 1);
    EXPECT_TRUE(responder.texts().isEmpty());
    const QString onde = QStringLiteral(" from lembretes where cod_lembrete = %1").arg(agua);
    EXPECT_EQ(scalar(QStringLiteral("select descricao") + onde).toString(), QStringLiteral("Copo d'água na sala 3"));
    EXPECT_EQ(scalar(QStringLiteral("select cod_usuario") + onde).toInt(), ana);
    EXPECT_EQ(scalar(QStringLiteral("select cod_usuario2") + onde).toInt(), bia);
    EXPECT_EQ(scalar(QStringLiteral("select lido") + onde).toString(), QStringLiteral("S"));
    EXPECT_EQ(count(QStringLiteral("lembretes")), 3);
}

TEST_F(FrameRecados, NewFromTheFrameStaysOpenClearedAndReloadsTheList)
{
    int inseridos = 0;
    roteiro = [&](QDialog *dlg) {
        auto *d = static_cast<TFCad_Lembretes *>(dlg);
        for (const QString &texto : {QStringLiteral("primeiro novo"), QStringLiteral("segundo novo")}) {
            preenche(d, QStringLiteral("10/03/2024"), QStringLiteral("08:00"), bia, texto);
            d->btconfirmar->click();
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(d->EdDescricao->toPlainText().isEmpty());
            EXPECT_FALSE(d->EdUsuario->hasValue());
            EXPECT_EQ(d->Codigo_Registro, -1);
            ++inseridos;
        }
        return int(QDialog::Rejected);
    };
    frame->btinserir->click();
    EXPECT_EQ(inseridos, 2);
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Cadastrado efetuado com sucesso."),
                                              QStringLiteral("Cadastrado efetuado com sucesso.")}));
    EXPECT_EQ(count(QStringLiteral("lembretes where cod_usuario2 = ") + QString::number(caio)), 2);
    // The writer's refresh reloaded the frame on screen.
    EXPECT_EQ(chaves().size(), 4);
    EXPECT_EQ(frame->lbtotal->text().trimmed(), QStringLiteral("4"));
}

} // namespace

// A message opened from the list is altered through what the dialog loaded:
// what another workstation changed meanwhile (its text, its read flag) stays
// unless this user changed the same field, which refuses the save in words
// until he confirms again.
TEST_F(FrameRecados, AnAlteredMessageKeepsWhatAnotherWorkstationChanged)
{
    const QString chave = QStringLiteral(" where cod_lembrete = %1").arg(agua);
    const QString onde = QStringLiteral(" from lembretes") + chave;
    auto outra = [this](const QString &sql) {
        testenv::OtherWorkstation b(path);
        b.execute(sql);
        b.transaction.commit();
    };
    {
        SCOPED_TRACE("the text changed elsewhere, the time here: both kept");
        frame->RbAmbos->click();
        seleciona(agua);
        roteiro = [&](QDialog *dlg) {
            auto *d = static_cast<TFCad_Lembretes *>(dlg);
            outra(QStringLiteral("update lembretes set descricao = 'Copo na sala 9', lido = 'N'") + chave);
            d->EdHora->setText(QStringLiteral("15:45"));
            d->btconfirmar->click();
            EXPECT_TRUE(d->Salvou);
            return d->result();
        };
        frame->BtAlterar->click();
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_EQ(scalar(QStringLiteral("select descricao") + onde).toString(), QStringLiteral("Copo na sala 9"));
        EXPECT_EQ(scalar(QStringLiteral("select data") + onde).toDateTime(), QDateTime(QDate(2024, 3, 6), QTime(15, 45)));
        EXPECT_EQ(scalar(QStringLiteral("select lido") + onde).toString(), QStringLiteral("N"));
    }
    {
        SCOPED_TRACE("the text changed at both: refused in words, then written on purpose");
        frame->RbAmbos->click();
        seleciona(agua);
        roteiro = [&](QDialog *dlg) {
            auto *d = static_cast<TFCad_Lembretes *>(dlg);
            outra(QStringLiteral("update lembretes set descricao = 'Copo na sala 7'") + chave);
            d->EdDescricao->setPlainText(QStringLiteral("Copo na sala 5"));
            d->btconfirmar->click();
            EXPECT_EQ(responder.texts(),
                      QStringList{QString::fromUtf8("Este recado foi alterado em outro computador; nada foi gravado. "
                                                    "Alterado nos dois computadores: Recado (gravado lá: Copo na "
                                                    "sala 7). O que você digitou continua marcado na tela, ao lado "
                                                    "do que foi gravado lá; confirme de novo para gravar o seu, ou "
                                                    "fique com o que foi gravado lá.")});
            EXPECT_FALSE(d->Salvou);
            EXPECT_EQ(scalar(QStringLiteral("select descricao") + onde).toString(), QStringLiteral("Copo na sala 7"));
            EXPECT_EQ(d->EdDescricao->toPlainText(), QStringLiteral("Copo na sala 5"));
            EXPECT_TRUE(ui::isConflictMarked(d->EdDescricao));
            responder.clear();
            d->btconfirmar->click();
            EXPECT_TRUE(d->Salvou);
            return d->result();
        };
        frame->BtAlterar->click();
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_EQ(scalar(QStringLiteral("select descricao") + onde).toString(), QStringLiteral("Copo na sala 5"));
        EXPECT_EQ(scalar(QStringLiteral("select data") + onde).toDateTime(), QDateTime(QDate(2024, 3, 6), QTime(15, 45)));
    }
}
