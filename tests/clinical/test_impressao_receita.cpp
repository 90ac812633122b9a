// From the catalogues to paper: a prescription composed in its dialog for a
// patient goes through the renderer on a print model with a body block, and
// the PDF read back carries the medicines with their own routes and the
// patient's name.
#include "documentos_fixture.h"
#include "core/session/sessao.h"
#include "printing/models/campos_impressao.h"
#include "printing/models/objeto_modelo.h"
#include "printing/models/qrimpressao.h"
#include "platform/report/output.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/lookupcombo.h"
#include "support/pdftext.h"
#include <QPlainTextEdit>

TEST_F(DocumentosTest, APrescriptionPrintsEachMedicineWithItsOwnRouteAndThePatientsName)
{
    const int a = grupo(QStringLiteral("ANALGESICOS"));
    const int b = grupo(QStringLiteral("PEDIATRIA"));
    remedio(QStringLiteral("PARACETAMOL"), a, QStringLiteral("ORAL"), QStringLiteral("1 comprimido de 6/6h"));
    remedio(QStringLiteral("PARACETAMOL"), b, QStringLiteral("GOTAS"), QStringLiteral("20 gotas"));
    const int maria = paciente(QStringLiteral("MARIA DA SILVA"));

    // A model with the patient's name on top and the body block below it.
    ObjetoModelo nome = ObjetoModelo::Novo(TipoObjeto::Banco, QStringLiteral("Banco0"));
    nome.left = 20;
    nome.top = 20;
    nome.caption = QStringLiteral("<Paciente>");
    ObjetoModelo corpo = ObjetoModelo::Novo(TipoObjeto::Espaco);
    corpo.left = 20;
    corpo.top = 80;
    corpo.width = 600;
    corpo.height = 500;
    corpo.caption = TQrImpressao::Frase_Exemplo();
    const int mod = dmImpressao->Salva_Modelo(0, 10, 10, 10, 10, 1, QStringLiteral("RECEITA"), QStringLiteral("I"),
                                              {{Palavra_Tipo(nome.tipo), Estado_Objeto(nome)},
                                               {Palavra_Tipo(corpo.tipo), Estado_Objeto(corpo)}});
    abreCombos();

    placeholderSource() = {[](std::optional<int> c) { return DmPacientes->patientPlaceholders(c); },
                           [](std::optional<int> c) { return DmPacientes->doctorPlaceholders(c); }};
    LoggedUser &logado = session().Usuario_Logado;
    logado.Cod = usuario.Cod;
    logado.Nome = QStringLiteral("DRA ANA");
    logado.Descricao = QStringLiteral("M");
    const QString pdf = dir.path() + QStringLiteral("/receita.pdf");
    // The hand-over as the program makes it, the preview's PDF export in
    // place of the preview.
    documento::Entrega = [&](const PrintRequest &l) {
        QString erro;
        EXPECT_TRUE(report::writePdf(TQrImpressao::Gera(l).Documento, pdf, &erro)) << erro.toStdString();
    };

    TFGerar_Receita_Remedio *d = Cria_FGerar_Receita_Remedio();
    d->CbPaciente->setKeyValue(maria);
    d->show();
    d->CbModelo->setKeyValue(mod);
    db::Query &q = DmRemedios->Qy_Lista_Pesquisa;
    for (int row = 1; row <= 2; ++row) {
        q.setRecNo(row);
        emit d->GridRemedios->doubleClicked(d->GridRemedios->currentIndex());
    }
    d->BtImprimir->click();
    EXPECT_TRUE(responder.shown().isEmpty()) << responder.last().toStdString();

    const QString texto = testenv::pdfText(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("MARIA DA SILVA"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Uso: ORAL")) || texto.contains(QStringLiteral("Uso:  ORAL"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("GOTAS"))) << texto.toStdString();
    // Each route is followed by its own instructions.
    const int oral = texto.indexOf(QStringLiteral("ORAL"));
    const int gotas = texto.indexOf(QStringLiteral("GOTAS"));
    ASSERT_GE(oral, 0);
    ASSERT_GE(gotas, 0);
    const int comprimido = texto.indexOf(QStringLiteral("1 comprimido de 6/6h"));
    const int vinte = texto.indexOf(QStringLiteral("20 gotas"));
    EXPECT_TRUE(oral < gotas ? (oral < comprimido && comprimido < gotas && gotas < vinte)
                             : (gotas < vinte && vinte < oral && oral < comprimido))
        << texto.toStdString();
    session() = Session();
}
