// The patient form's photographs and attachments, and the capture screens on
// a fake video source: files follow their rows through save and discard,
// stored extensions are checked before any path is built, only documents and
// pictures open without a question.
#include "forma_fixture.h"
#include "patients/fotos/captura.h"
#include "patients/fotos/configuracao_placa.h"
#include "patients/fotos/dmfotos.h"
#include "patients/fotos/fotos_arquivos.h"
#include "patients/fotos/pendentes.h"
#include "patients/dmpacientes.h"
#include "platform/capture/fakesource.h"
#include "platform/os/folders.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/speedbutton.h"
#include "platform/ui/switches.h"
#include "platform/ui/datagrid.h"
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextStream>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "platform/db/transaction.h"
#include "platform/db/query.h"
#include "platform/db/loadedrow.h"
#include "platform/ui/fieldstate.h"
#include "core/shell/dmdb.h"

class FotosTest : public FormaPacienteTest
{
protected:
    void SetUp() override
    {
        FormaPacienteTest::SetUp();
        os::setConfigFolder(dir.path() + QStringLiteral("/config"));
        os::setTempFolder(dir.path() + QStringLiteral("/tmp"));
        capture::setFactory([this](QObject *parent) {
            auto *s = new capture::FakeSource(parent);
            if (preparaFonte)
                preparaFonte(s);
            fonte = s;
            return s;
        });
        TFotos_Arquivos::Abre_No_Visualizador = [this](const QString &f) {
            abertos << f;
            return true;
        };
    }
    void TearDown() override
    {
        delete FConfiguracao_Placa;
        TFotos_Arquivos::Abre_No_Visualizador = {};
        TFotos_Arquivos::Escolhe_Arquivo = {};
        TFotos_Arquivos::Escolhe_Foto = {};
        capture::setFactory({});
        os::setConfigFolder(QString());
        os::setTempFolder(QString());
        FormaPacienteTest::TearDown();
    }
    // A JPEG picture of the given size; returns its path.
    QString jpeg(const QString &nome, int w = 64, int h = 48)
    {
        const QString p = dir.path() + QLatin1Char('/') + nome;
        QImage i(w, h, QImage::Format_RGB32);
        i.fill(Qt::red);
        i.save(p, "JPG");
        return p;
    }
    QString arquivo(const QString &nome, const QByteArray &conteudo)
    {
        const QString p = dir.path() + QLatin1Char('/') + nome;
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(conteudo);
        return p;
    }
    static QByteArray bytes(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Adds an attachment through "Incluir" with the chosen file.
    void anexa(TFotos_Arquivos *p, const QString &escolhido, const QString &descricao = QStringLiteral("EXAME"))
    {
        TFotos_Arquivos::Escolhe_Arquivo = [escolhido](QWidget *) { return escolhido; };
        p->EdArquivo_Data->setDate(QDate(2024, 5, 6));
        p->EdArquivo_Descricao->setText(descricao);
        p->BtIncluir->click();
    }
    // Saves the open patient (the form closes) or closes it without saving;
    // the close asks only when something waits to be saved.
    void encerra(TFCad_Pacientes *f, bool salvar, bool pergunta = true)
    {
        if (salvar) {
            f->BtConfirmar->click();
        } else {
            responder.clear();
            if (pergunta)
                responder.answerNo();
            f->reject();
            EXPECT_EQ(responder.texts(), pergunta ? QStringList{QStringLiteral("Salvar paciente aberto?")} : QStringList());
        }
        ASSERT_FALSE(f->isVisible());
    }
    void configPlaca(const QStringList &linhas)
    {
        QFile f(capture::settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&f);
        for (const QString &l : linhas)
            out << l << '\n';
    }

    QStringList abertos;
    QPointer<capture::FakeSource> fonte;
    std::function<void(capture::FakeSource *)> preparaFonte;
};

TEST_F(FotosTest, PhotoAndAttachmentFilesFollowTheirRowsThroughSaveAndDiscard)
{
    struct Caso {
        const char *nome;
        bool existente;  // the row and file are there before the form opens
        bool salvar;
        bool ficam;      // row and file there afterwards
    };
    // What is added to a saved patient is kept at once, whatever the answer
    // at the close; what is deleted waits for the save.
    const Caso casos[] = {
        {"added then saved", false, true, true},
        {"added then discarded", false, false, true},
        {"deleted then saved", true, true, false},
        {"deleted then discarded", true, false, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const int p = paciente(QStringLiteral("PACIENTE %1").arg(QString::fromLatin1(c.nome).toUpper()));
        int foto = -1, anexo = -1;
        if (c.existente) {
            foto = insertReturningKey(QStringLiteral("insert into fotos (cod_paciente) values (%1) returning cod").arg(p));
            QFile::copy(jpeg(QStringLiteral("x.jpg")), TDmFotos::Arquivo_Foto(foto));
            anexo = insertReturningKey(QStringLiteral("insert into arquivos (cod_paciente, descricao, extensao, data) "
                                                      "values (%1, 'LAUDO', '.pdf', '2024-01-01') returning cod_arquivo").arg(p));
            arquivo(QStringLiteral("y.pdf"), "%PDF-1.4 laudo");
            QFile::copy(dir.path() + QStringLiteral("/y.pdf"), TDmPacientes::Arquivo_Anexo(anexo, QStringLiteral(".pdf")));
        }
        TFCad_Pacientes *f = abre(p);
        TFotos_Arquivos *pg = f->Fotos_Arquivos;
        if (c.existente) {
            ASSERT_EQ(pg->Lista_Fotos, QList<int>{foto});
            responder.answerYes();
            pg->BtExcluir_FotoClick();
            responder.answerYes();
            pg->BtExcluirClick();
            // Nothing is gone from the disk before the deletes commit.
            EXPECT_TRUE(QFile::exists(TDmFotos::Arquivo_Foto(foto)));
            EXPECT_TRUE(QFile::exists(TDmPacientes::Arquivo_Anexo(anexo, QStringLiteral(".pdf"))));
        } else {
            ASSERT_TRUE(f->adicionar_foto(jpeg(QStringLiteral("nova.jpg"))));
            foto = pg->Lista_Fotos.value(0);
            anexa(pg, arquivo(QStringLiteral("laudo.pdf"), "%PDF-1.4"));
            anexo = scalar(QStringLiteral("select max(cod_arquivo) from arquivos")).toInt();
            ASSERT_TRUE(QFile::exists(TDmFotos::Arquivo_Foto(foto)));
            // Other workstations see it at once.
            EXPECT_EQ(count(QStringLiteral("fotos where cod = %1 and cod_paciente = %2").arg(foto).arg(p)), 1);
            EXPECT_EQ(count(QStringLiteral("arquivos where cod_paciente = %1").arg(p)), 1);
        }
        anexo = c.existente ? anexo : DmPacientes->Qy_arquivos.field(QStringLiteral("COD_ARQUIVO")).asInteger();
        // Additions are kept at once; only the deletions wait to be saved.
        encerra(f, c.salvar, c.existente);
        EXPECT_EQ(count(QStringLiteral("fotos where cod = %1 and cod_paciente = %2").arg(foto).arg(p)), c.ficam ? 1 : 0);
        EXPECT_EQ(QFile::exists(TDmFotos::Arquivo_Foto(foto)), c.ficam);
        EXPECT_EQ(count(QStringLiteral("arquivos where cod_arquivo = %1").arg(anexo)), c.ficam ? 1 : 0);
        EXPECT_EQ(QFile::exists(TDmPacientes::Arquivo_Anexo(anexo, QStringLiteral(".pdf"))), c.ficam);
    }
}

TEST_F(FotosTest, AnUnsavedPatientsPhotosArePrivateAndMoveWithTheFirstSave)
{
    // A code-0 row some other form left behind is not this patient's.
    const int alheia = insertReturningKey(QStringLiteral("insert into fotos (cod_paciente) values (0) returning cod"));
    exec(QStringLiteral("insert into arquivos (cod_paciente, descricao, extensao) values (0, 'ALHEIO', '.pdf')"));
    TFCad_Pacientes *f = novo();
    EXPECT_TRUE(f->Fotos_Arquivos->Lista_Fotos.isEmpty());
    EXPECT_TRUE(DmPacientes->Qy_arquivos.isEmpty());
    anexa(f->Fotos_Arquivos, arquivo(QStringLiteral("meu.pdf"), "%PDF"), QStringLiteral("MEU"));
    EXPECT_EQ(valores(DmPacientes->Qy_arquivos, QStringLiteral("DESCRICAO")), QStringList{QStringLiteral("MEU")});
    ASSERT_TRUE(f->adicionar_foto(jpeg(QStringLiteral("a.jpg"))));
    const int foto = f->Fotos_Arquivos->Lista_Fotos.value(0);
    EXPECT_EQ(f->Fotos_Arquivos->lb->text(), QStringLiteral("1 / 1"));
    f->ednome->setText(QStringLiteral("NOVO"));
    responder.answerNo();  // nothing else: the cleared form is not closed
    f->BtConfirmar->click();
    EXPECT_EQ(responder.texts().value(0), QStringLiteral("Cadastrado efetuado com sucesso."));
    const int cod = scalar(QStringLiteral("select cod from pacientes where nome = 'NOVO'")).toInt();
    EXPECT_EQ(scalar(QStringLiteral("select cod_paciente from fotos where cod = %1").arg(foto)).toInt(), cod);
    EXPECT_EQ(scalar(QStringLiteral("select cod_paciente from fotos where cod = %1").arg(alheia)).toInt(), 0);
    EXPECT_TRUE(QFile::exists(TDmFotos::Arquivo_Foto(foto)));
    EXPECT_EQ(count(QStringLiteral("arquivos where descricao = 'MEU' and cod_paciente = %1").arg(cod)), 1);
    EXPECT_EQ(count(QStringLiteral("arquivos where descricao = 'ALHEIO' and cod_paciente = 0")), 1);
    // The cleared form is the next new patient: it shows none of them.
    EXPECT_TRUE(f->Fotos_Arquivos->Lista_Fotos.isEmpty());
    EXPECT_EQ(f->Fotos_Arquivos->lb->text(), QStringLiteral("0 / 0"));
}

TEST_F(FotosTest, AStaleFileIsReplacedAndAFailedCopyLeavesNoRow)
{
    const int p = paciente(QStringLiteral("ANA"));
    // Leftovers named like the next photographs.
    const int proximo = scalar(QStringLiteral("select coalesce(max(cod), 0) from fotos")).toInt();
    for (int i = proximo; i < proximo + 5; ++i)
        arquivo(QStringLiteral("dados/f%1.jpg").arg(i), "velho");
    TFCad_Pacientes *f = abre(p);
    const QString origem = jpeg(QStringLiteral("b.jpg"));
    ASSERT_TRUE(f->adicionar_foto(origem));
    const int foto = f->Fotos_Arquivos->Lista_Fotos.value(0);
    EXPECT_EQ(bytes(TDmFotos::Arquivo_Foto(foto)), bytes(origem));

    EXPECT_FALSE(f->adicionar_foto(dir.path() + QStringLiteral("/nao_existe.jpg")));
    EXPECT_EQ(responder.last(), QStringLiteral("Erro ao copiar o arquivo para o sistema."));
    EXPECT_EQ(f->Fotos_Arquivos->Lista_Fotos, QList<int>{foto});
    encerra(f, true);
    EXPECT_EQ(count(QStringLiteral("fotos where cod_paciente = %1").arg(p)), 1);
}

// A photograph is kept only when it decodes within the budget of pixels: a
// text file named ".jpg" and a 50-megapixel JPEG (its header is enough) are
// refused with a message, leaving no row and no file.
TEST_F(FotosTest, APhotographMustDecodeWithinItsBudgetBeforeItIsKept)
{
    const int p = paciente(QStringLiteral("ANA"));
    // A small JPEG whose frame header claims 8000 x 6250 pixels.
    QByteArray enorme = bytes(jpeg(QStringLiteral("base.jpg")));
    const qsizetype sof = enorme.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    const unsigned char dimensoes[] = {0x18, 0x6A, 0x1F, 0x40};  // height 6250, width 8000
    enorme.replace(sof + 5, 4, reinterpret_cast<const char *>(dimensoes), 4);
    {
        QImageReader cabecalho(arquivo(QStringLiteral("conferencia.jpg"), enorme));
        ASSERT_EQ(cabecalho.size(), QSize(8000, 6250));
    }
    // A photograph cut a little into its picture data (a copy broken off):
    // Qt decodes it, greying what is missing, and says it succeeded.
    QImage ruido(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < ruido.height(); ++y)
        for (int x = 0; x < ruido.width(); ++x)
            ruido.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
    ASSERT_TRUE(ruido.save(dir.path() + QStringLiteral("/inteira.jpg"), "JPG"));
    const QByteArray inteira = bytes(dir.path() + QStringLiteral("/inteira.jpg"));
    const qsizetype sos = inteira.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(sos, 0);
    const QByteArray cortada = inteira.left(std::max<qsizetype>(400, sos + 400));
    ASSERT_LT(cortada.size(), inteira.size());
    ASSERT_FALSE(QImage::fromData(cortada, "JPG").isNull());

    const QString naoFoto = QStringLiteral("O arquivo escolhido não é uma foto que o sistema consiga abrir.");
    struct Caso
    {
        const char *nome;
        QString arquivo;
        QString mensagem;  // empty: kept
    };
    const Caso casos[] = {
        {"a text file named .jpg", arquivo(QStringLiteral("nota.jpg"), "isto é um texto\n"), naoFoto},
        {"a JPEG cut short", arquivo(QStringLiteral("cortada.jpg"), cortada), naoFoto},
        {"an empty .jpg", arquivo(QStringLiteral("vazio.jpg"), QByteArray()), naoFoto},
        {"a 50-megapixel JPEG", arquivo(QStringLiteral("enorme.jpg"), enorme),
         QStringLiteral("A foto escolhida é grande demais (8000 x 6250 pixels); o limite é de 24 megapixels.")},
        {"a photograph", jpeg(QStringLiteral("boa.jpg"), 640, 480), QString()},
    };
    TFCad_Pacientes *f = abre(p);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList antes = QDir(pasta).entryList({QStringLiteral("f*.jpg")}, QDir::Files);
        responder.clear();
        EXPECT_EQ(f->adicionar_foto(c.arquivo), c.mensagem.isEmpty());
        EXPECT_EQ(responder.texts(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
        const QStringList depois = QDir(pasta).entryList({QStringLiteral("f*.jpg")}, QDir::Files);
        EXPECT_EQ(depois.size(), antes.size() + (c.mensagem.isEmpty() ? 1 : 0));
        EXPECT_EQ(f->Fotos_Arquivos->Lista_Fotos.size(), depois.size());
    }
    encerra(f, true);
    EXPECT_EQ(count(QStringLiteral("fotos where cod_paciente = %1").arg(p)), 1);
}

// A photograph or attachment of a new patient waits for the patient's first
// save; when its file vanished from the share meanwhile, that save does not
// commit a row pointing at nothing: it says which file, keeps the form, and
// succeeds once that row is gone. (A saved patient's are committed at once,
// with their file already copied.)
TEST_F(FotosTest, ARowWhoseFileVanishedBeforeTheSaveIsNotKept)
{
    struct Caso
    {
        const char *nome;
        bool foto;
    };
    for (const Caso &c : {Caso{"a photograph", true}, Caso{"an attachment", false}}) {
        SCOPED_TRACE(c.nome);
        const QString nome = QString::fromLatin1(c.nome).toUpper();
        TFCad_Pacientes *f = novo();
        f->ednome->setText(nome);
        TFotos_Arquivos *pg = f->Fotos_Arquivos;
        QString guardado;
        if (c.foto) {
            ASSERT_TRUE(f->adicionar_foto(jpeg(QStringLiteral("v.jpg"))));
            guardado = TDmFotos::Arquivo_Foto(pg->Lista_Fotos.value(0));
        } else {
            anexa(pg, arquivo(QStringLiteral("v.pdf"), "%PDF"));
            guardado = TDmPacientes::Arquivo_Anexo(DmPacientes->Qy_arquivos.field(QStringLiteral("COD_ARQUIVO")).asInteger(),
                                                   QStringLiteral(".pdf"));
        }
        ASSERT_TRUE(QFile::remove(guardado));
        responder.clear();
        f->BtConfirmar->click();
        ASSERT_EQ(responder.texts().size(), 1);
        EXPECT_TRUE(responder.texts().first().contains(QDir::toNativeSeparators(guardado))) << responder.texts().first().toStdString();
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->Salvou);

        // Its row removed, the save goes through without it.
        responder.clear();
        responder.answerYes();
        if (c.foto) {
            pg->BtExcluir_FotoClick();
        } else {
            DmPacientes->Qy_arquivos.first();
            pg->BtExcluir->click();
        }
        responder.clear();
        f->BtConfirmar->click();
        EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
        const QString dele = QStringLiteral("(select cod from pacientes where nome = '%1')").arg(nome);
        EXPECT_EQ(count(QStringLiteral("pacientes where nome = '%1'").arg(nome)), 1);
        EXPECT_EQ(count(QStringLiteral("fotos where cod_paciente = %1").arg(dele)), 0);
        EXPECT_EQ(count(QStringLiteral("arquivos where cod_paciente = %1").arg(dele)), 0);
    }
}

TEST_F(FotosTest, ThePhotoStripStepsDeletesAndFitsPicturesInItsBox)
{
    const int p = paciente(QStringLiteral("BIA"));
    TFCad_Pacientes *f = abre(p);
    TFotos_Arquivos *pg = f->Fotos_Arquivos;
    EXPECT_FALSE(pg->im->isVisible());
    EXPECT_EQ(pg->lb->text(), QStringLiteral("0 / 0"));
    struct Caso { int w, h, W, H; };
    const Caso casos[] = {{640, 480, 360, 270}, {480, 640, 203, 270}, {100, 80, 100, 80}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.w).arg(c.h).toStdString());
        ASSERT_TRUE(f->adicionar_foto(jpeg(QStringLiteral("p%1.jpeg").arg(c.w), c.w, c.h)));
        EXPECT_EQ(pg->im->size(), QSize(c.W, c.H));
        EXPECT_TRUE(TDmFotos::Arquivo_Foto(pg->Lista_Fotos.last()).endsWith(QStringLiteral(".jpg")));
    }
    EXPECT_EQ(pg->lb->text(), QStringLiteral("3 / 3"));
    pg->BtAnteriorClick();
    EXPECT_EQ(pg->lb->text(), QStringLiteral("2 / 3"));
    pg->BtProximoClick();
    pg->BtProximoClick();
    EXPECT_EQ(pg->lb->text(), QStringLiteral("3 / 3"));
    responder.answerYes();
    pg->BtExcluir_FotoClick();
    EXPECT_EQ(responder.last(), QStringLiteral("Você realmente deseja excluir esta foto?"));
    EXPECT_EQ(pg->lb->text(), QStringLiteral("2 / 2"));
    EXPECT_EQ(pg->im->size(), QSize(203, 270));
    responder.answerYes();
    pg->BtExcluir_FotoClick();
    responder.answerYes();
    pg->BtExcluir_FotoClick();
    EXPECT_EQ(pg->lb->text(), QStringLiteral("0 / 0"));
    EXPECT_FALSE(pg->im->isVisible());
}

TEST_F(FotosTest, StoredExtensionsAreCheckedBeforeAnyPathIsBuilt)
{
    struct Caso { const char *extensao; bool valida; };
    const Caso casos[] = {
        {".pdf", true},         {"", true},          {".tar.gz", true},    {".abcdefghi", true},
        {".abcdefghij", false}, {"pdf", false},      {"./x", false},       {"/../../e", false},
        {"..", false},          {".a\\b", false},    {".a/b", false},      {"...", false},
        {".c:x", false},        {".a\nb", false},
    };
    for (const Caso &c : casos) {
        const QString e = QString::fromUtf8(c.extensao);
        SCOPED_TRACE(e.toStdString());
        EXPECT_EQ(TDmPacientes::Extensao_Valida(e), c.valida);
        const QString caminho = TDmPacientes::Arquivo_Anexo(7, e);
        EXPECT_EQ(caminho.isEmpty(), !c.valida);
        if (c.valida) {
            EXPECT_EQ(caminho, pasta + QStringLiteral("arquivos/7") + e);
        }
    }

    // A row written elsewhere with a hostile extension: opening refuses it
    // and deleting the patient touches nothing outside the folder.
    const int p = paciente(QStringLiteral("CAIO"));
    const int cod = insertReturningKey(QStringLiteral("insert into arquivos (cod_paciente, descricao, extensao, data) "
                                                      "values (%1, 'X', '/../../a', '2024-01-01') returning cod_arquivo").arg(p));
    // The folder the hostile name climbs out of exists, so the path would resolve.
    QDir().mkpath(pasta + QStringLiteral("arquivos/%1").arg(cod));
    const QString alvo = arquivo(QStringLiteral("dados/a"), "nao apagar");
    TFCad_Pacientes *f = abre(p);
    f->Fotos_Arquivos->BtAbrirClick();
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_EQ(responder.last(), QStringLiteral("O arquivo anexado tem uma extensão inválida e não será aberto."));
    encerra(f, true);
    // The list frame is made the first time it is asked for.
    ASSERT_TRUE(principal->Frame(QStringLiteral("FrPacientes")));
    ASSERT_TRUE(FrPacientes->Exclui_Paciente(p));
    EXPECT_TRUE(QFile::exists(alvo));
}

TEST_F(FotosTest, OnlyDocumentsAndPicturesOpenWithoutAQuestion)
{
    const int p = paciente(QStringLiteral("DUDA"));
    TFCad_Pacientes *f = abre(p);
    TFotos_Arquivos *pg = f->Fotos_Arquivos;
    struct Caso {
        const char *nome;
        QByteArray conteudo;
        bool pergunta;
        bool resposta;  // to the question
    };
    const Caso casos[] = {
        {"laudo.pdf", "%PDF-1.4\n", false, false},
        {"raio.png", QByteArray("\x89PNG\r\n\x1a\n", 8), false, false},
        {"roda.sh", "#!/bin/sh\nrm -rf ~\n", true, false},
        {"atalho.desktop", "[Desktop Entry]\nExec=x\n", true, true},
        {"programa", QByteArray("\x7f" "ELF\x02\x01\x01", 7), true, false},
        {"disfarce.pdf", QByteArray("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00", 18), true, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        abertos.clear();
        responder.clear();
        anexa(pg, arquivo(QString::fromLatin1(c.nome), c.conteudo), QString::fromLatin1(c.nome).toUpper());
        ASSERT_TRUE(DmPacientes->Qy_arquivos.locate(QStringLiteral("DESCRICAO"), QString::fromLatin1(c.nome).toUpper()));
        if (c.pergunta)
            responder.answer(c.resposta ? ui::ModalResult::Yes : ui::ModalResult::No);
        pg->BtAbrirClick();
        EXPECT_EQ(responder.shown().size(), c.pergunta ? 1 : 0);
        EXPECT_EQ(abertos.size(), !c.pergunta || c.resposta ? 1 : 0);
        if (!abertos.isEmpty()) {
            EXPECT_EQ(QFileInfo(abertos.first()).suffix(), QFileInfo(QString::fromLatin1(c.nome)).suffix());
        }
    }
}

TEST_F(FotosTest, AttachmentChecksAndAlterationKeepTheFile)
{
    const int p = paciente(QStringLiteral("EVA"));
    TFCad_Pacientes *f = abre(p);
    TFotos_Arquivos *pg = f->Fotos_Arquivos;
    pg->EdArquivo_Data->clear();
    pg->EdArquivo_Descricao->setText(QStringLiteral("X"));
    pg->BtIncluir->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Data inválida."));
    pg->EdArquivo_Data->setDate(QDate(2024, 1, 2));
    pg->EdArquivo_Descricao->setText(QStringLiteral("   "));
    pg->BtIncluir->click();
    EXPECT_EQ(responder.last(), QStringLiteral("Você deve informar o exame."));
    anexa(pg, dir.path() + QStringLiteral("/sumiu.pdf"));
    EXPECT_EQ(responder.last(), QStringLiteral("Não foi encontrado o arquivo informado."));
    EXPECT_EQ(count(QStringLiteral("arquivos")), 0);

    anexa(pg, arquivo(QStringLiteral("r.pdf"), "%PDF"), QStringLiteral("RAIO X"));
    const int cod = DmPacientes->Qy_arquivos.field(QStringLiteral("COD_ARQUIVO")).asInteger();
    pg->EdArquivo_Descricao->setText(QStringLiteral("RAIO X TORAX"));
    pg->BtAlterar->click();
    encerra(f, true);
    EXPECT_EQ(scalar(QStringLiteral("select descricao || extensao from arquivos where cod_arquivo = %1").arg(cod)).toString(),
              QStringLiteral("RAIO X TORAX.pdf"));
    EXPECT_EQ(bytes(TDmPacientes::Arquivo_Anexo(cod, QStringLiteral(".pdf"))), QByteArray("%PDF"));
}

// An attachment's date and description are altered through the row as the
// list showed it: what another workstation changed meanwhile stays unless
// this user changed the same field, which is refused in words, kept as typed
// and marked, until he confirms again.
TEST_F(FotosTest, AnAttachmentsAlterationKeepsWhatAnotherWorkstationChanged)
{
    const int p = paciente(QStringLiteral("ANEXOS"));
    TFCad_Pacientes *f = abre(p);
    TFotos_Arquivos *pg = f->Fotos_Arquivos;
    anexa(pg, arquivo(QStringLiteral("r.pdf"), "%PDF"), QStringLiteral("RAIO X"));
    anexa(pg, arquivo(QStringLiteral("e.pdf"), "%PDF"), QStringLiteral("ECG"));
    auto codigo = [this](const char *descricao) {
        return scalar(QStringLiteral("select cod_arquivo from arquivos where descricao = '%1'").arg(QLatin1String(descricao))).toInt();
    };
    const int raio = codigo("RAIO X"), ecg = codigo("ECG");
    auto outra = [this](const QString &sql) {
        testenv::OtherWorkstation b(path);
        b.execute(sql);
        b.transaction.commit();
    };
    auto escolhe = [&](int cod) {
        ASSERT_TRUE(DmPacientes->Qy_arquivos.locate(QStringLiteral("COD_ARQUIVO"), cod));
        pg->grid_arquivosClick();
    };
    {
        SCOPED_TRACE("the date changed elsewhere, the description here: both kept");
        escolhe(raio);
        outra(QStringLiteral("update arquivos set data = '2024-06-01' where cod_arquivo = %1").arg(raio));
        responder.clear();
        pg->EdArquivo_Descricao->setText(QStringLiteral("RAIO X TORAX"));
        pg->BtAlterar->click();
        EXPECT_EQ(responder.texts(), QStringList());
    }
    {
        SCOPED_TRACE("the description changed at both: refused in words, then written on purpose");
        escolhe(ecg);
        outra(QStringLiteral("update arquivos set descricao = 'ECG DE B' where cod_arquivo = %1").arg(ecg));
        responder.clear();
        pg->EdArquivo_Descricao->setText(QStringLiteral("ECG DE A"));
        pg->BtAlterar->click();
        EXPECT_EQ(responder.texts(),
                  QStringList{QString::fromUtf8("Este anexo foi alterado em outro computador; nada foi gravado. "
                                                "Alterado nos dois computadores: Descrição (gravado lá: ECG DE B). O "
                                                "que você digitou continua marcado na tela, ao lado do que foi "
                                                "gravado lá; confirme de novo para gravar o seu, ou fique com o que "
                                                "foi gravado lá.")});
        EXPECT_EQ(pg->EdArquivo_Descricao->text(), QStringLiteral("ECG DE A"));
        EXPECT_TRUE(ui::isConflictMarked(pg->EdArquivo_Descricao));
        EXPECT_FALSE(ui::isConflictMarked(pg->EdArquivo_Data));
        responder.clear();
        pg->BtAlterar->click();
        EXPECT_EQ(responder.texts(), QStringList());
        EXPECT_FALSE(ui::isConflictMarked(pg->EdArquivo_Descricao));
    }
    encerra(f, true);
    auto linha = [this](int cod) {
        return scalar(QStringLiteral("select descricao || '|' || data from arquivos where cod_arquivo = %1").arg(cod)).toString();
    };
    EXPECT_EQ(linha(raio), QStringLiteral("RAIO X TORAX|2024-06-01"));
    EXPECT_EQ(linha(ecg), QStringLiteral("ECG DE A|2024-05-06"));
}

// ---- the capture window

TEST_F(FotosTest, CaptureStoresOneStillThroughTheFakeSourceAndIgnoresASecondClick)
{
    preparaFonte = [](capture::FakeSource *s) { s->deferCapture = true; };
    const int p = paciente(QStringLiteral("FABIO"));
    TFCad_Pacientes *f = abre(p);
    int resultado = -1;
    roteiro = [&](QDialog *d) {
        auto *c = qobject_cast<TFCaptura *>(d);
        EXPECT_NE(c, nullptr);
        if (!c)
            return int(QDialog::Rejected);
        c->TimerTimer();
        EXPECT_TRUE(fonte->running);
        c->VideoMouseDown();
        EXPECT_TRUE(c->LbSalvando->isVisible());
        c->VideoMouseDown();  // still saving: ignored
        EXPECT_EQ(fonte->captureRequests, 1);
        fonte->deliver();
        EXPECT_FALSE(c->isVisible());
        resultado = c->result();
        return c->result();
    };
    f->Fotos_Arquivos->BtCapturar->click();
    EXPECT_EQ(resultado, int(QDialog::Accepted));
    ASSERT_EQ(f->Fotos_Arquivos->Lista_Fotos.size(), 1);
    const QImage guardada(TDmFotos::Arquivo_Foto(f->Fotos_Arquivos->Lista_Fotos.first()));
    EXPECT_EQ(guardada.size(), QSize(320, 240));
    // The still went through this user's temporary folder and is gone from it.
    EXPECT_TRUE(capture::stillFile().startsWith(dir.path() + QStringLiteral("/tmp/")));
    EXPECT_FALSE(QFile::exists(capture::stillFile()));
    encerra(f, true);
    EXPECT_EQ(count(QStringLiteral("fotos where cod_paciente = %1").arg(p)), 1);
}

TEST_F(FotosTest, TheCaptureWindowAppliesTheRememberedSettingsOrKeepsTheDevicesOwn)
{
    struct Caso {
        const char *nome;
        QStringList linhas;  // empty: no file
        QStringList chamadas;
    };
    const Caso casos[] = {
        {"by name and position", {QStringLiteral("Camera Falsa 2"), QString(), QString(), QStringLiteral("MJPG"), QStringLiteral("2")},
         {QStringLiteral("device 1"), QStringLiteral("format 1"), QStringLiteral("size 2"), QStringLiteral("start"), QStringLiteral("start")}},
        {"no file", {}, {QStringLiteral("device 0"), QStringLiteral("start"), QStringLiteral("start")}},
        {"short file", {QStringLiteral("Camera Falsa 2"), QString(), QString()},
         {QStringLiteral("device 0"), QStringLiteral("start"), QStringLiteral("start")}},
        {"unknown names", {QStringLiteral("Outra"), QString(), QString(), QStringLiteral("RGB"), QStringLiteral("99")},
         {QStringLiteral("device 0"), QStringLiteral("start"), QStringLiteral("start")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(capture::settingsFile());
        if (!c.linhas.isEmpty())
            configPlaca(c.linhas);
        TFCaptura janela([](const QString &) { return true; });
        janela.show();
        janela.TimerTimer();
        EXPECT_EQ(fonte->calls, c.chamadas);
        janela.reject();
        EXPECT_FALSE(fonte->running);
    }
}

TEST_F(FotosTest, WithoutADeviceTheCaptureScreensSayAndClose)
{
    preparaFonte = [](capture::FakeSource *s) { s->deviceNames.clear(); };
    TFCaptura janela([](const QString &) { return true; });
    janela.show();
    janela.TimerTimer();
    EXPECT_EQ(responder.last(), QStringLiteral("Não foi encontrada nenhuma placa de captura instalada no computador."));
    EXPECT_FALSE(janela.isVisible());

    TFConfiguracao_Placa *cfg = Cria_FConfiguracao_Placa();
    cfg->show();
    cfg->TimerTimer();
    EXPECT_EQ(responder.last(), QStringLiteral("Não foi encontrada nenhuma webcam / placa de captura instalada no computador."));
    EXPECT_FALSE(cfg->isVisible());
}

TEST_F(FotosTest, TheSettingsDialogWritesFiveLinesThatTheCaptureWindowReadsBack)
{
    TFConfiguracao_Placa *cfg = Cria_FConfiguracao_Placa();
    cfg->show();
    cfg->TimerTimer();
    // Lists without entries are disabled with their labels.
    EXPECT_FALSE(cfg->Listas.Entrada->isEnabled());
    EXPECT_FALSE(cfg->LbEntrada->isEnabled());
    EXPECT_FALSE(cfg->LbPadrao_Video->isEnabled());
    EXPECT_TRUE(cfg->Listas.Resolucao->isEnabled());
    cfg->Listas.Dispositivo->setCurrentIndex(1);
    cfg->Listas.Cor->setCurrentIndex(1);
    cfg->Listas.Resolucao->setCurrentIndex(1);
    EXPECT_TRUE(fonte->calls.contains(QStringLiteral("format 1")));
    cfg->BtConfirmar->click();
    EXPECT_FALSE(cfg->isVisible());
    QFile f(capture::settingsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("Camera Falsa 2\n\n\nMJPG\n640x480\n"));
    EXPECT_TRUE(capture::settingsFile().startsWith(dir.path() + QStringLiteral("/config/")));

    TFCaptura janela([](const QString &) { return true; });
    janela.show();
    janela.TimerTimer();
    EXPECT_EQ(fonte->calls, (QStringList{QStringLiteral("device 1"), QStringLiteral("format 1"), QStringLiteral("size 1"),
                                         QStringLiteral("start"), QStringLiteral("start")}));
    // Cancel writes nothing.
    QFile::remove(capture::settingsFile());
    cfg->show();
    cfg->TimerTimer();
    cfg->BtCancelar->click();
    EXPECT_FALSE(QFile::exists(capture::settingsFile()));
}

TEST_F(FotosTest, TheStripsStepAndTrashButtonsAreOffWhileThereIsNoPhotograph)
{
    const int p = paciente(QStringLiteral("CAIO"));
    TFCad_Pacientes *f = abre(p);
    TFotos_Arquivos *pg = f->Fotos_Arquivos;
    auto botoes = [pg] { return QList<QPushButton *>{pg->BtAnterior, pg->BtProximo, pg->BtExcluir_Foto}; };
    for (QPushButton *b : botoes())
        EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());
    ASSERT_TRUE(f->adicionar_foto(jpeg(QStringLiteral("c.jpg"))));
    for (QPushButton *b : botoes())
        EXPECT_TRUE(b->isEnabled()) << qPrintable(b->objectName());
    responder.answerYes();
    pg->BtExcluir_FotoClick();
    for (QPushButton *b : botoes())
        EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());
}

TEST_F(FotosTest, TheAutomaticSaveKeepsThePhotoShownAndTheAttachmentBeingTyped)
{
    tempo(60);
    const struct { const char *nome; bool novo; } casos[] = {{"paciente existente", false}, {"paciente novo", true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TFCad_Pacientes *f = c.novo ? novo() : abre(paciente(QStringLiteral("GUARDADO")));
        if (c.novo)
            f->ednome->setText(QStringLiteral("NOVO GUARDADO"));
        TFotos_Arquivos *pg = f->Fotos_Arquivos;
        ASSERT_TRUE(f->adicionar_foto(jpeg(QStringLiteral("um.jpg"))));
        ASSERT_TRUE(f->adicionar_foto(jpeg(QStringLiteral("dois.jpg"))));
        pg->BtAnteriorClick();
        const int mostrada = pg->Lista_Fotos.value(0);
        pg->EdArquivo_Data->setDate(QDate(2024, 8, 7));
        pg->EdArquivo_Descricao->setText(QStringLiteral("LAUDO PARCIAL"));

        f->Timer_SalvarTimer();
        // The photographs were kept at once: only the new patient had
        // anything left to write.
        EXPECT_EQ(f->LbErro->text(), c.novo ? QStringLiteral("Dados salvos automaticamente com sucesso.") : QString());
        EXPECT_EQ(pg->Foto_Atual, 0);
        EXPECT_EQ(pg->Lista_Fotos.value(pg->Foto_Atual), mostrada);
        EXPECT_EQ(pg->lb->text(), QStringLiteral("1 / 2"));
        EXPECT_EQ(pg->EdArquivo_Data->date(), QDate(2024, 8, 7));
        EXPECT_EQ(pg->EdArquivo_Descricao->text(), QStringLiteral("LAUDO PARCIAL"));
        encerra(f, true);
    }
}

TEST_F(FotosTest, DeviceOptionsAreOfferedOnlyForADeviceWithItsOwnSettingsDialog)
{
    for (const bool temDialogo : {false, true}) {
        SCOPED_TRACE(temDialogo ? "com diálogo" : "sem diálogo");
        preparaFonte = [temDialogo](capture::FakeSource *s) { s->settingsDialog = temDialogo; };
        delete FConfiguracao_Placa;
        TFConfiguracao_Placa *cfg = Cria_FConfiguracao_Placa();
        cfg->show();
        cfg->TimerTimer();
        EXPECT_EQ(cfg->BtOpcoes->isEnabled(), temDialogo);
        if (temDialogo) {
            cfg->BtOpcoes->click();
            EXPECT_EQ(fonte->settingsShown, 1);
        }
        cfg->BtCancelar->click();
    }
}

// ---- files that are not photographs, and a program killed while adding

namespace {

// Opens the FIFO's other end whenever a reader waits on it, so code that
// does wait on it still ends (reading nothing) instead of hanging the test.
class VigiaCanal
{
public:
    explicit VigiaCanal(const QString &canal)
        : m_canal(QFile::encodeName(canal)), m_vigia([this] {
              while (!m_fim) {
                  const int fd = ::open(m_canal.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0)
                      ::close(fd);
                  QThread::msleep(20);
              }
          })
    {
    }
    ~VigiaCanal()
    {
        m_fim = true;
        m_vigia.join();
    }

private:
    QByteArray m_canal;
    std::atomic<bool> m_fim{false};
    std::thread m_vigia;
};

mode_t mascara()
{
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

} // namespace

// A FIFO named ".jpg" (the copy would wait for a writer for ever) and a link
// named ".jpg" to /dev/zero are refused at once with no row and no file; a
// photograph whose file anyone may write is stored with the folder's normal
// permissions.
TEST_F(FotosTest, OnlyARegularFileIsTakenAsAPhotographAndStoredWithTheFoldersMode)
{
    const int p = paciente(QStringLiteral("ANA"));
    const QString canal = dir.path() + QStringLiteral("/canal.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(canal).constData(), 0666), 0);
    const QString zero = dir.path() + QStringLiteral("/zero.jpg");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString aberta = jpeg(QStringLiteral("aberta.jpg"));
    ASSERT_EQ(::chmod(QFile::encodeName(aberta).constData(), 0666), 0);
    const QString naoFoto = QStringLiteral("O arquivo escolhido não é uma foto que o sistema consiga abrir.");
    struct Caso
    {
        const char *nome;
        QString arquivo;
        QString mensagem;  // empty: kept
    };
    const Caso casos[] = {
        {"a FIFO named .jpg", canal, naoFoto},
        {"a link named .jpg to /dev/zero", zero, naoFoto},
        {"a photograph anyone may write", aberta, QString()},
    };
    TFCad_Pacientes *f = abre(p);
    VigiaCanal vigia(canal);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList antes = QDir(pasta).entryList({QStringLiteral("f*.jpg")}, QDir::Files);
        responder.clear();
        EXPECT_EQ(f->adicionar_foto(c.arquivo), c.mensagem.isEmpty());
        EXPECT_EQ(responder.texts(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
        const QStringList depois = QDir(pasta).entryList({QStringLiteral("f*.jpg")}, QDir::Files);
        EXPECT_EQ(depois.size(), antes.size() + (c.mensagem.isEmpty() ? 1 : 0));
        EXPECT_EQ(count(QStringLiteral("fotos where cod_paciente = %1").arg(p)), depois.size());
    }
    ASSERT_EQ(f->Fotos_Arquivos->Lista_Fotos.size(), 1);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(TDmFotos::Arquivo_Foto(f->Fotos_Arquivos->Lista_Fotos[0])).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mascara());
    encerra(f, true);
}

// Run alone, in a process of its own, by the tests below: works on their
// database and data folder and is killed (SIGKILL) at the point they chose,
// so nothing of it runs afterwards.
TEST_F(FotosTest, KilledWhileAddingChild)
{
    const QString modo = qEnvironmentVariable("SALVORA_FOTOS_FILHO");
    if (modo.isEmpty())
        GTEST_SKIP() << "started only by the tests of a program killed while adding photographs";
    // The parent's practice instead of this fixture's own.
    const QString base = qEnvironmentVariable("SALVORA_FOTOS_BASE");
    const QString dados = qEnvironmentVariable("SALVORA_FOTOS_PASTA");
    DmDB->Db.close();
    dm->Caminho_Base = base;
    session().Configuracao = QStringList{base, QString(), dados};
    os::setConfigFolder(qEnvironmentVariable("SALVORA_FOTOS_CONFIG"));
    DmDB->Db.open();
    const int p = qEnvironmentVariableIntValue("SALVORA_FOTOS_PACIENTE");
    const QString origem = qEnvironmentVariable("SALVORA_FOTOS_ORIGEM");
    std::printf("ADICIONANDO\n");
    std::fflush(stdout);
    if (modo == QLatin1String("salvo")) {
        TFCad_Pacientes *f = abre(p);
        f->adicionar_foto(origem);
    } else {
        TFCad_Pacientes *f = novo();
        f->adicionar_foto(origem);
        f->adicionar_foto(origem);
    }
    std::printf("FIM\n");
    std::fflush(stdout);
    dir.remove();  // this fixture's own practice, unused
    std::raise(SIGKILL);
}

class FotosMorteTest : public FotosTest
{
protected:
    // Runs KilledWhileAddingChild on this test's practice and kills it once
    // it has added (or after a long while, when it waits on something).
    QString mata(const QString &modo, int paciente, const QString &origem)
    {
        DmDB->Db.close();
        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SALVORA_FOTOS_FILHO"), modo);
        env.insert(QStringLiteral("SALVORA_FOTOS_BASE"), path);
        env.insert(QStringLiteral("SALVORA_FOTOS_PASTA"), pasta);
        env.insert(QStringLiteral("SALVORA_FOTOS_CONFIG"), os::configFolder());
        env.insert(QStringLiteral("SALVORA_FOTOS_PACIENTE"), QString::number(paciente));
        env.insert(QStringLiteral("SALVORA_FOTOS_ORIGEM"), origem);
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::MergedChannels);
        filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FotosTest.KilledWhileAddingChild")});
        EXPECT_TRUE(filho.waitForStarted(30000));
        QByteArray saida;
        for (int i = 0; i < 600 && !saida.contains("FIM") && filho.state() != QProcess::NotRunning; ++i) {
            filho.waitForReadyRead(100);
            saida += filho.readAll();
        }
        if (filho.state() != QProcess::NotRunning)
            filho.kill();
        filho.waitForFinished(30000);
        saida += filho.readAll();
        EXPECT_TRUE(saida.contains("ADICIONANDO")) << saida.toStdString();
        DmDB->Db.open();
        return QString::fromLocal8Bit(saida);
    }
};

// A photograph added to a saved patient from a FIFO, the program killed
// while it adds: no row is ever left without its file.
TEST_F(FotosMorteTest, AProgramKilledWhileAddingAPhotographLeavesNoRowWithoutItsFile)
{
    const int p = paciente(QStringLiteral("ANA"));
    const QString canal = dir.path() + QStringLiteral("/canal.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(canal).constData(), 0666), 0);
    mata(QStringLiteral("salvo"), p, canal);
    db::Transaction tr(&DmDB->Db);
    db::Query q(&tr);
    q.setSql(QStringLiteral("select cod from fotos where cod_paciente = %1").arg(p));
    for (q.open(); !q.eof(); q.next()) {
        SCOPED_TRACE(q.field(0).asInteger());
        EXPECT_TRUE(QFileInfo(TDmFotos::Arquivo_Foto(q.field(0).asInteger())).isFile());
    }
}

// Photographs taken for a new patient who is never saved (the program
// killed): the next start removes them, and nothing else: not a saved
// patient's photograph, not a file named like one that the program did not
// place.
TEST_F(FotosMorteTest, PhotographsOfANewPatientNeverSavedAreRemovedAtTheNextStart)
{
    const int p = paciente(QStringLiteral("ANA"));
    TFCad_Pacientes *f = abre(p);
    ASSERT_TRUE(f->adicionar_foto(jpeg(QStringLiteral("guardada.jpg"))));
    const QString guardada = TDmFotos::Arquivo_Foto(f->Fotos_Arquivos->Lista_Fotos.value(0));
    encerra(f, true);
    const QString alheio = arquivo(QStringLiteral("dados/f987654.jpg"), "de outra pessoa");
    const QStringList antes = QDir(pasta).entryList({QStringLiteral("f*.jpg")}, QDir::Files);

    const QString saida = mata(QStringLiteral("novo"), 0, jpeg(QStringLiteral("nova.jpg")));
    ASSERT_TRUE(saida.contains(QStringLiteral("FIM"))) << saida.toStdString();
    const QStringList deixadas = QDir(pasta).entryList({QStringLiteral("f*.jpg")}, QDir::Files);
    ASSERT_EQ(deixadas.size(), antes.size() + 2);  // what the killed program left

    principal->hooks.removeOrphanFiles();
    EXPECT_EQ(QDir(pasta).entryList({QStringLiteral("f*.jpg")}, QDir::Files), antes);
    EXPECT_TRUE(QFile::exists(guardada));
    EXPECT_TRUE(QFile::exists(alheio));
    EXPECT_EQ(count(QStringLiteral("fotos")), 1);
    // Put right once: a second start has nothing to do.
    principal->hooks.removeOrphanFiles();
    EXPECT_EQ(QDir(pasta).entryList({QStringLiteral("f*.jpg")}, QDir::Files), antes);
}

// The records of files left by a program that ended meanwhile, as a program
// gone (its process no longer runs) leaves them.
class PendentesTest : public FotosTest
{
protected:
    // A process id that no process has any more.
    static qint64 pidMorto()
    {
        const pid_t filho = ::fork();
        if (filho == 0)
            ::_exit(0);
        int estado = 0;
        ::waitpid(filho, &estado, 0);
        return filho;
    }
    // Records `caminho` for row `codigo` of the practice whose data folder is
    // `pastaDados`, as a program killed while placing it leaves it.
    void deixa(const QString &pastaDados, pendentes::Tipo tipo, int codigo, const QString &caminho)
    {
        const QString antes = session().Configuracao.value(2);
        session().Configuracao[2] = pastaDados;
        ASSERT_TRUE(pendentes::Registra(tipo, codigo, caminho));
        const QDir registros(pendentes::Pasta_Registros());
        const QString sufixo = QStringLiteral("-%1.txt").arg(::getpid());
        const QStringList meus = registros.entryList({QLatin1Char('*') + sufixo}, QDir::Files);
        ASSERT_EQ(meus.size(), 1);
        const QString morto = meus[0].chopped(sufixo.size()) + QStringLiteral("-%1.txt").arg(pidMorto());
        ASSERT_TRUE(QFile::copy(registros.filePath(meus[0]), registros.filePath(morto)));
        pendentes::Esquece(caminho);
        session().Configuracao[2] = antes;
    }
    // The records of programs gone (this test program keeps its own).
    QStringList registros() const
    {
        QStringList out = QDir(pendentes::Pasta_Registros()).entryList({QStringLiteral("*.txt")}, QDir::Files);
        out.removeIf([](const QString &n) { return n.endsWith(QStringLiteral("-%1.txt").arg(::getpid())); });
        return out;
    }
};

// An "arquivos" folder that is a link to a folder outside the practice: a
// record naming <dados>/arquivos/9.pdf removes nothing there, not the file,
// not a half-written copy beside it. Once "arquivos" is a folder again, the
// leftover in it is removed.
TEST_F(PendentesTest, TheCleanUpNeverDeletesThroughALinkedFolder)
{
    const QString fora = dir.path() + QStringLiteral("/fora/docs/");
    QDir().mkpath(fora);
    const QString alheio = arquivo(QStringLiteral("fora/docs/9.pdf"), "documento de outra pessoa");
    const QString meia = arquivo(QStringLiteral("fora/docs/.9.pdf.abcdefABCDEF"), "outro");
    ASSERT_TRUE(QDir(pasta).rmdir(QStringLiteral("arquivos")));
    ASSERT_TRUE(QFile::link(fora, pasta + QStringLiteral("arquivos")));
    const QString registrado = TDmPacientes::Arquivo_Anexo(9, QStringLiteral(".pdf"));
    ASSERT_EQ(registrado, pasta + QStringLiteral("arquivos/9.pdf"));
    deixa(pasta, pendentes::Tipo::Anexo, 9, registrado);

    EXPECT_EQ(pendentes::Remove_Orfaos(DmDB->Db), 0);
    EXPECT_TRUE(QFile::exists(alheio));
    EXPECT_TRUE(QFile::exists(meia));

    // The same record with "arquivos" a folder of the practice again.
    ASSERT_TRUE(QFile::remove(pasta + QStringLiteral("arquivos")));
    ASSERT_TRUE(QDir(pasta).mkdir(QStringLiteral("arquivos")));
    const QString sobra = arquivo(QStringLiteral("dados/arquivos/9.pdf"), "deixado");
    deixa(pasta, pendentes::Tipo::Anexo, 9, registrado);
    EXPECT_EQ(pendentes::Remove_Orfaos(DmDB->Db), 1);
    EXPECT_FALSE(QFile::exists(sobra));
    EXPECT_TRUE(QFile::exists(alheio));
}

// Two practices share this user's configuration folder: a start of one
// leaves the other's records alone, and the other's next start removes its
// leftover.
TEST_F(PendentesTest, TwoPracticesSharingTheConfigurationFolderKeepTheirRecordsApart)
{
    const QString outraPasta = dir.path() + QStringLiteral("/outra/");
    QDir().mkpath(outraPasta);
    const int codigo = 987650;
    const QString sobra = outraPasta + QStringLiteral("f%1.jpg").arg(codigo);
    arquivo(QStringLiteral("outra/f%1.jpg").arg(codigo), "deixada");
    deixa(outraPasta, pendentes::Tipo::Foto, codigo, sobra);
    const QStringList daOutra = registros();
    ASSERT_EQ(daOutra.size(), 1);

    // This practice starts: nothing of the other's is touched.
    EXPECT_EQ(pendentes::Remove_Orfaos(DmDB->Db), 0);
    EXPECT_EQ(registros(), daOutra);
    EXPECT_TRUE(QFile::exists(sobra));

    // The other practice starts.
    session().Configuracao[2] = outraPasta;
    EXPECT_EQ(pendentes::Remove_Orfaos(DmDB->Db), 1);
    session().Configuracao[2] = pasta;
    EXPECT_FALSE(QFile::exists(sobra));
    EXPECT_TRUE(registros().isEmpty());
}

// Run alone, in a process of its own, by the test below: adds an attachment
// larger than this process's file-size limit.
TEST_F(FotosTest, AttachmentUnderAFileSizeLimitChild)
{
    if (qEnvironmentVariable("SALVORA_LIMITE_FILHO").isEmpty())
        GTEST_SKIP() << "started only by AnAttachmentBeyondTheFileSizeLimitFailsInWords";
    const int p = paciente(QStringLiteral("ANA"));
    TFCad_Pacientes *f = abre(p);
    const qint64 limite = std::max<qint64>(QFileInfo(path).size(), 1024 * 1024) + 2 * 1024 * 1024;
    const QString grande = arquivo(QStringLiteral("exame.pdf"), QByteArray(int(limite + 4 * 1024 * 1024), 'x'));
    struct rlimit r;
    r.rlim_cur = r.rlim_max = static_cast<rlim_t>(limite);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &r), 0);
    anexa(f->Fotos_Arquivos, grande);
    std::printf("MENSAGENS[%s]\n", responder.texts().join(QLatin1Char('|')).toUtf8().constData());
    std::printf("LINHAS[%d]\n", count(QStringLiteral("arquivos where cod_paciente = %1").arg(p)));
    std::printf("SOBREVIVEU\n");
    std::fflush(stdout);
    // Nothing was kept, so nothing waits to be saved.
    encerra(f, false, false);
}

// Under a file-size limit (ulimit -f) an attachment beyond it is not copied:
// the program says so and keeps no row, instead of being ended by the
// kernel's signal.
TEST_F(FotosTest, AnAttachmentBeyondTheFileSizeLimitFailsInWords)
{
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SALVORA_LIMITE_FILHO"), QStringLiteral("1"));
    filho.setProcessEnvironment(env);
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FotosTest.AttachmentUnderAFileSizeLimitChild")});
    ASSERT_TRUE(filho.waitForFinished(300000));
    const QString saida = QString::fromUtf8(filho.readAllStandardOutput());
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << "ended by signal; " << saida.toStdString();
    EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("SOBREVIVEU"))) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("MENSAGENS[Erro ao copiar o arquivo para o sistema.]")))
        << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("LINHAS[0]"))) << saida.toStdString();
}

// ---- the row buttons, the two "Alterar" and the keyboard of the page

TEST_F(FotosTest, RowButtonsOfThePatientsListsAreOffWhileTheirListIsEmpty)
{
    const int p = paciente(QStringLiteral("LISTAS VAZIAS"));
    TFCad_Pacientes *f = abre(p);
    TFotos_Arquivos *pg = f->Fotos_Arquivos;
    const struct { const char *nome; QPushButton *b; } linha[] = {
        {"arquivo Alterar", pg->BtAlterar},       {"arquivo Excluir", pg->BtExcluir},
        {"arquivo Abrir", pg->BtAbrir},           {"lembrete Excluir", f->BtExcluir_Lembrete},
        {"procedimento Abrir", f->btalterar},     {"procedimento Excluir", f->btexcluir}};
    for (const auto &c : linha) {
        SCOPED_TRACE(c.nome);
        EXPECT_FALSE(c.b->isEnabled());
        // Switched off by the one rule of row buttons, and by it alone.
        EXPECT_EQ(ui::offReasons(c.b), QStringList{QString::fromLatin1(ui::kOffNoRow)});
    }
    // Nothing to ask about on an empty reminders list.
    f->BtExcluir_Lembrete->click();
    EXPECT_EQ(responder.texts(), QStringList());

    anexa(pg, arquivo(QStringLiteral("l.pdf"), "%PDF"), QStringLiteral("LAUDO"));
    exec(QStringLiteral("insert into lembretes_pacientes (cod_paciente, cod_medico, data, motivo) values (%1, -1, '2024-06-01', 'RETORNO')").arg(p));
    exec(QStringLiteral("insert into exames (nome) values ('ECG')"));
    exec(QStringLiteral("insert into exames_pacientes (cod_paciente, cod_exame, data, cod_medico) select %1, max(cod_exame), '2024-01-01', -1 from exames").arg(p));
    f->Atualiza_Lembretes();
    f->Atualiza_Exames();
    for (const auto &c : linha) {
        SCOPED_TRACE(c.nome);
        EXPECT_TRUE(c.b->isEnabled());
    }
    // The attachment was kept at once: nothing waits to be saved.
    encerra(f, false, false);
}

TEST_F(FotosTest, TheAttachmentsAlterarIsNamedApartAndEachAlterarActsOnItsOwnThing)
{
    const int p = paciente(QStringLiteral("DOIS BOTOES"));
    TFCad_Pacientes *f = abre(p);
    TFotos_Arquivos *pg = f->Fotos_Arquivos;
    f->Pcontrol->setCurrentWidget(f->TbFotos);
    anexa(pg, arquivo(QStringLiteral("a.pdf"), "%PDF"), QStringLiteral("RAIO X"));
    // What a screen reader (or anything that finds a button by its name)
    // calls each button of the page.
    auto nome = [](QWidget *b) { return QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name); };
    QList<QPushButton *> alterar;
    for (QPushButton *b : f->findChildren<QPushButton *>())
        if (b->isVisible() && nome(b) == QStringLiteral("Alterar"))
            alterar << b;
    ASSERT_EQ(alterar, QList<QPushButton *>{f->BtConfirmar});
    EXPECT_EQ(nome(pg->BtAlterar), QStringLiteral("Alterar arquivo"));

    // The attachment's alters the chosen attachment.
    pg->grid_arquivosClick();
    pg->EdArquivo_Descricao->setText(QStringLiteral("RAIO X DE TORAX"));
    pg->BtAlterar->click();
    EXPECT_EQ(PacientesTest::valores(DmPacientes->Qy_arquivos, QStringLiteral("DESCRICAO")),
              QStringList{QStringLiteral("RAIO X DE TORAX")});
    // The form's saves the patient, whatever the attachment edits hold.
    pg->limpa_campos_arquivo();
    responder.clear();
    f->ednome->setText(QStringLiteral("DOIS BOTOES SALVO"));
    alterar.first()->click();
    EXPECT_EQ(responder.texts(), QStringList());
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("select nome from pacientes where cod = %1").arg(p)).toString(), QStringLiteral("DOIS BOTOES SALVO"));
    EXPECT_EQ(scalar(QStringLiteral("select descricao from arquivos where cod_paciente = %1").arg(p)).toString(), QStringLiteral("RAIO X DE TORAX"));
}

TEST_F(FotosTest, AfterIncluirTheFocusIsOnTheDateAndTheListShowsTheDateFirst)
{
    const int p = paciente(QStringLiteral("FOCO"));
    TFCad_Pacientes *f = abre(p);
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    TFotos_Arquivos *pg = f->Fotos_Arquivos;
    f->Pcontrol->setCurrentWidget(f->TbFotos);
    const QString escolhido = arquivo(QStringLiteral("f.pdf"), "%PDF");
    // The file is chosen in a window of its own, which takes the focus.
    TFotos_Arquivos::Escolhe_Arquivo = [escolhido](QWidget *pai) {
        QDialog escolha(pai);
        auto *e = new QLineEdit(&escolha);
        QTimer::singleShot(0, &escolha, [&escolha, e] {
            e->setFocus();
            QTimer::singleShot(0, &escolha, &QDialog::accept);
        });
        escolha.exec();
        return escolhido;
    };
    pg->EdArquivo_Data->setDate(QDate(2024, 5, 6));
    pg->EdArquivo_Descricao->setText(QStringLiteral("ULTRASSOM"));
    pg->EdArquivo_Descricao->setFocus();
    QTest::mouseClick(f->windowHandle(), Qt::LeftButton, Qt::NoModifier, pg->BtIncluir->mapTo(f, pg->BtIncluir->rect().center()));
    QApplication::processEvents();
    // The form is the active window again, as the desktop makes it.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    QApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("arquivos where descricao = 'ULTRASSOM'")), 1);
    EXPECT_EQ(QApplication::focusWidget(), pg->EdArquivo_Data)
        << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
    ASSERT_GE(pg->grid_arquivos->model()->columnCount(), 2);
    EXPECT_EQ(pg->grid_arquivos->fieldNameOfColumn(0), QStringLiteral("DATA"));
    EXPECT_EQ(pg->grid_arquivos->fieldNameOfColumn(1), QStringLiteral("DESCRICAO"));
    EXPECT_EQ(pg->grid_arquivos->model()->index(0, 0).data().toString(), QStringLiteral("06/05/2024"));
    encerra(f, false, false);
}
