// Every box a user's password is typed in has the one limit of the program,
// and a longer password, typed or pasted, is refused in words: never cut
// short, so no one is told a password was saved that is not the one he has.
#include "screensfixture.h"
#include "core/futil/futil.h"
#include "platform/crypto/password.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/lookupcombo.h"
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

namespace {

using PasswordBoxes = ScreensTest;

// The box gets `text` as a user pastes it.
void cola(QLineEdit *box, const QString &text)
{
    QApplication::clipboard()->setText(text);
    ASSERT_EQ(QApplication::clipboard()->text(), text);
    box->clear();
    box->paste();
}

const QString base = QString(crypto::MaxPasswordLength, QLatin1Char('s'));

// 31 and 1,000 characters are refused, 30 taken; the refusals come first.
const struct Tamanho { const char *nome; int tamanho; } tamanhos[] = {
    {"31 characters", 31}, {"1,000 characters", 1000}, {"30 characters", 30}};

QString senha(int tamanho) { return base + QString(tamanho - base.size(), QLatin1Char('x')); }

TEST_F(PasswordBoxes, LogInRefusesALongerPasswordInWords)
{
    const int ana = writeUser(QStringLiteral("ANA"), QStringLiteral("M"), true, base);
    TFLogin *d = Cria_FLogin();
    for (const Tamanho &t : tamanhos) {
        SCOPED_TRACE(t.nome);
        responder.clear();
        d->show();
        d->EdNome->setKeyValue(ana);
        cola(d->EdSenha, senha(t.tamanho));
        EXPECT_EQ(d->EdSenha->text().size(), t.tamanho) << "cut by the box";
        d->btok->click();
        if (t.tamanho <= crypto::MaxPasswordLength) {
            EXPECT_TRUE(responder.texts().isEmpty());
            EXPECT_EQ(session().Usuario_Logado.Cod, ana);
        } else {
            EXPECT_EQ(responder.texts(), QStringList{TFUtil::Mensagem_Senha_Longa()});
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(session().Usuario_Logado.Cod, -1);
        }
    }
}

TEST_F(PasswordBoxes, PasswordChangeRefusesALongerPasswordInWordsAndKeepsTheOld)
{
    const int a = writeUser(QStringLiteral("A"), QStringLiteral("M"), true, QStringLiteral("velha"));
    logIn(a, QStringLiteral("A"), QStringLiteral("velha"));
    TFTrocar_Senha *d = Cria_FTrocar_Senha();
    for (const Tamanho &t : tamanhos) {
        SCOPED_TRACE(t.nome);
        responder.clear();
        d->show();
        d->EdAtual->setText(QStringLiteral("velha"));
        cola(d->EdNova, senha(t.tamanho));
        cola(d->EdConfirma, senha(t.tamanho));
        EXPECT_EQ(d->EdNova->text().size(), t.tamanho) << "cut by the box";
        d->btconfirmar->click();
        if (t.tamanho <= crypto::MaxPasswordLength) {
            EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Senha alterada com sucesso.")});
            EXPECT_TRUE(DmUsuarios->Confere_Senha(a, senha(t.tamanho)));
        } else {
            EXPECT_EQ(responder.texts(), QStringList{TFUtil::Mensagem_Senha_Longa()});
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(DmUsuarios->Confere_Senha(a, QStringLiteral("velha")));
            d->hide();
        }
    }
}

TEST_F(PasswordBoxes, UsersFormRefusesALongerPasswordInWordsAndKeepsTheOld)
{
    const int adm = writeUser(QStringLiteral("ADM"), QStringLiteral("S"), true, QStringLiteral("velha"));
    for (const Tamanho &t : tamanhos) {
        SCOPED_TRACE(t.nome);
        responder.clear();
        TFCad_usuarios *f = Cria_FCad_usuarios();
        f->Carrega_Campos(false, true, false, adm, QStringLiteral("Alterar"));
        f->show();
        cola(f->EdSenha, senha(t.tamanho));
        cola(f->EdConfirma, senha(t.tamanho));
        EXPECT_EQ(f->EdSenha->text().size(), t.tamanho) << "cut by the box";
        f->btconfirmar->click();
        if (t.tamanho <= crypto::MaxPasswordLength) {
            EXPECT_TRUE(responder.texts().isEmpty());
            EXPECT_TRUE(DmUsuarios->Confere_Senha(adm, senha(t.tamanho)));
        } else {
            EXPECT_EQ(responder.texts(), QStringList{TFUtil::Mensagem_Senha_Longa()});
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(DmUsuarios->Confere_Senha(adm, QStringLiteral("velha")));
            f->hide();
        }
    }
}

} // namespace
