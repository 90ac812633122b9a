// The right to the clinical pages taken away at another workstation while the
// patient form is open: its save reads the right again from the user's row,
// writes the rest of the patient and nothing of the pages, and says so.
#include "clinicas_fixture.h"
#include "patients/info/acesso_info.h"
#include "platform/ui/bitbtn.h"
#include <QLabel>
#include <QLineEdit>

TEST_F(ClinicasTest, APagesRightTakenAwayElsewhereLeavesThePagesUnwrittenAtTheSave)
{
    const int dr = addUser(QStringLiteral("DR PAGINAS"), QStringLiteral("M"), QStringLiteral("N"));
    const int a = opcao(QStringLiteral("HISTORIA"));
    struct Caso
    {
        const char *nome;
        const char *direitoDepois;  // ACESSO_INFO_ADICIONAL after the other workstation
        bool automatico;            // the timed save instead of "Alterar"
        bool paginaGravada;
    };
    const Caso casos[] = {
        {"the right kept", "S", false, true},
        {"the right taken away, manual save", "N", false, false},
        {"the right taken away, timed save", "N", true, false},
    };
    testenv::OtherWorkstation outra(path);
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString bairro = QStringLiteral("BAIRRO %1").arg(++n);
        const int p = paciente(QStringLiteral("PACIENTE %1").arg(n));
        texto(a, p, -1, QStringLiteral("GERAL"));
        exec(QStringLiteral("update usuarios set acesso_info_adicional = 'S' where cod_usuario = %1").arg(dr));
        usuario(false, true, true, false, false, dr);
        TFCad_Pacientes *f = abre(p);
        const TPaginas_Info::Pagina *pg = pagina(f, a);
        ASSERT_NE(pg, nullptr);
        ASSERT_FALSE(pg->Entrada->isReadOnly());
        pg->Entrada->setPlainText(QStringLiteral("NOVA"));
        f->edbairro->setText(bairro);
        outra.execute(QStringLiteral("update usuarios set acesso_info_adicional = '%1' where cod_usuario = %2")
                          .arg(QString::fromLatin1(c.direitoDepois))
                          .arg(dr));
        outra.transaction.commit();
        responder.clear();
        if (c.automatico)
            f->Timer_SalvarTimer();
        else
            f->BtConfirmar->click();
        // The rest of the patient is saved either way.
        EXPECT_EQ(scalar(QStringLiteral("select bairro from pacientes where cod = %1").arg(p)).toString(), bairro);
        if (c.paginaGravada) {
            EXPECT_EQ(textoDe(a, p, -1), QStringLiteral("NOVA\r\nGERAL"));
            EXPECT_EQ(textoDe(a, p, -1, "texto_auto_salvar"), QString());
            EXPECT_FALSE(responder.texts().contains(info_access::Mensagem_Paginas_Retiradas()));
        } else {
            EXPECT_EQ(textoDe(a, p, -1), QStringLiteral("GERAL"));
            EXPECT_EQ(textoDe(a, p, -1, "texto_auto_salvar"), QString());
            EXPECT_EQ(count(QStringLiteral("info_adicionais where cod_paciente = %1").arg(p)), 1);
            EXPECT_FALSE(info_access::sees());
            if (c.automatico)
                EXPECT_TRUE(f->LbErro->text().contains(info_access::Mensagem_Paginas_Retiradas()))
                    << f->LbErro->text().toStdString();
            else
                EXPECT_EQ(responder.texts(), QStringList{info_access::Mensagem_Paginas_Retiradas()});
        }
        if (f->isVisible()) {
            responder.answerNo();
            f->reject();
        }
    }
}
