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

QString senha(int tamanho) { return base + QString(tamanho - base.size(), QLatin1Char('x')); }

// `n` characters outside the Basic Multilingual Plane: each one character
// typed, two UTF-16 units, four UTF-8 bytes.
QString emojis(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QString::fromUcs4(U"\U0001F600");
    return s;
}

// 31 and 1,000 characters are refused, 30 taken, whatever the characters;
// the refusals come first.
const struct Senha { const char *nome; QString texto; bool aceita; } senhas[] = {
    {"31 characters", senha(31), false},
    {"1,000 characters", senha(1000), false},
    {"31 emoji", emojis(31), false},
    {"30 emoji", emojis(30), true},
    {"30 characters", senha(30), true},
};

TEST_F(PasswordBoxes, LogInRefusesALongerPasswordInWords)
{
    const int ana = writeUser(QStringLiteral("ANA"), QStringLiteral("M"), true, base);
    TFLogin *d = Cria_FLogin();
    for (const Senha &t : senhas) {
        SCOPED_TRACE(t.nome);
        if (t.aceita)
            DmUsuarios->Altera_Senha(ana, t.texto);
        responder.clear();
        d->show();
        d->EdNome->setKeyValue(ana);
        cola(d->EdSenha, t.texto);
        EXPECT_EQ(d->EdSenha->text(), t.texto) << "cut by the box";
        d->btok->click();
        if (t.aceita) {
            EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(QLatin1Char('|')).toStdString();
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
    QString atual = QStringLiteral("velha");
    for (const Senha &t : senhas) {
        SCOPED_TRACE(t.nome);
        responder.clear();
        d->show();
        d->EdAtual->setText(atual);
        cola(d->EdNova, t.texto);
        cola(d->EdConfirma, t.texto);
        EXPECT_EQ(d->EdNova->text(), t.texto) << "cut by the box";
        d->btconfirmar->click();
        if (t.aceita) {
            EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Senha alterada com sucesso.")});
            EXPECT_TRUE(DmUsuarios->Confere_Senha(a, t.texto));
            atual = t.texto;
        } else {
            EXPECT_EQ(responder.texts(), QStringList{TFUtil::Mensagem_Senha_Longa()});
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(DmUsuarios->Confere_Senha(a, atual));
            d->hide();
        }
    }
}

TEST_F(PasswordBoxes, UsersFormRefusesALongerPasswordInWordsAndKeepsTheOld)
{
    const int adm = writeUser(QStringLiteral("ADM"), QStringLiteral("S"), true, QStringLiteral("velha"));
    QString atual = QStringLiteral("velha");
    for (const Senha &t : senhas) {
        SCOPED_TRACE(t.nome);
        responder.clear();
        TFCad_usuarios *f = Cria_FCad_usuarios();
        f->Carrega_Campos(false, true, false, adm, QStringLiteral("Alterar"));
        f->show();
        cola(f->EdSenha, t.texto);
        cola(f->EdConfirma, t.texto);
        EXPECT_EQ(f->EdSenha->text(), t.texto) << "cut by the box";
        f->btconfirmar->click();
        if (t.aceita) {
            EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(DmUsuarios->Confere_Senha(adm, t.texto));
            atual = t.texto;
        } else {
            EXPECT_EQ(responder.texts(), QStringList{TFUtil::Mensagem_Senha_Longa()});
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(DmUsuarios->Confere_Senha(adm, atual));
            f->hide();
        }
    }
}

} // namespace
