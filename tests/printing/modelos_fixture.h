/*
 * Each test gets its own patient and printing data modules, installed in the globals the program
 * code reads, plus a fresh session and schedule state. Helpers write users and patients straight
 * into their tables and build ObjetoModelo values of each kind. Those values are stored as a model
 * through Salva_Modelo, and gera generates a document from it through TQrImpressao::Gera. The full
 * result of the last generation stays in gerado for tests to inspect.
 */
#pragma once
// Print models over a practice database of the test's own: the models' data
// module, the renderer with its placeholder queries, a logged user chosen per
// test, and helpers that store models made of objects.
#include "tests/support/testenv.h"
#include "core/session/sessao.h"
#include "core/shell/agendastate.h"
#include "printing/dmimpressao.h"
#include "printing/models/campos_impressao.h"
#include "printing/models/objeto_modelo.h"
#include "printing/models/qrimpressao.h"
#include "printing/preview/visualizacao.h"
#include "patients/dmpacientes.h"
#include "platform/db/query.h"
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <memory>

class ModelosTest : public testenv::DbTest
{
public:
    void SetUp() override
    {
        // Runs before the modules are created, and TearDown destroys them before the base's own
        // tear-down, so the modules live only within the base's set-up.
        DbTest::SetUp();
        pacientes = std::make_unique<TDmPacientes>();
        // The global points at the owned module; TearDown nulls it after the module is destroyed,
        // so no dangling pointer remains.
        DmPacientes = pacientes.get();
        impressao = std::make_unique<TdmImpressao>();
        dmImpressao = impressao.get();
        // Reset in both SetUp and TearDown, so schedule state such as a doctor chosen by one test
        // never leaks into the next.
        Agenda_Estado()->Reinicia();
        // The placeholders from the patient register, as the program wires them.
        placeholderSource() = {[](std::optional<int> c) { return DmPacientes->patientPlaceholders(c); },
                               [](std::optional<int> c) { return DmPacientes->doctorPlaceholders(c); }};
        // A default Session has no logged user; tests log one in with entra.
        session() = Session();
        TFVisualizacao::Registra_Filtros(TFVisualizacao::Filtros_Padrao());
    }

    void TearDown() override
    {
        session() = Session();
        // The source is emptied before the modules go, since its lambdas call through the
        // DmPacientes global.
        placeholderSource() = {};
        impressao.reset();
        pacientes.reset();
        DmPacientes = nullptr;
        Agenda_Estado()->Reinicia();
        DbTest::TearDown();
    }

    // A user row written straight into the table; returns its key.
    int usuario(const QString &nome, const QString &descricao, const QString &crm = QString(),
                const QString &senha = QStringLiteral("$argon2id$segredo-do-banco"))
    {
        // The row goes in with plain SQL, not through the program's user screens, and the key
        // comes back from the returning clause.
        return insertReturningKey(QStringLiteral("insert into usuarios (nome, senha, descricao, crm, especialidade) "
                                                 "values (:n, :s, :d, :c, 'CLÍNICA GERAL') returning cod_usuario"),
                                  {{QStringLiteral("n"), nome},
                                   {QStringLiteral("s"), senha},
                                   {QStringLiteral("d"), descricao},
                                   {QStringLiteral("c"), crm}});
    }

    int paciente(const QString &nome, const QString &sexo)
    {
        // Every other column gets a fixed non-empty value, so each placeholder for address,
        // documents and phones has text to print.
        return insertReturningKey(
            QStringLiteral("insert into pacientes (nome, sexo, data_nasc, endereco, bairro, cidade, estado, cep, "
                           "estado_civil, profissao, cor, naturalde, convenio, num_registro, email, rg, cpf, fone, celular) "
                           "values (:n, :s, '1980-03-07', 'RUA DAS FLORES, 10', 'CENTRO', 'CAMPINAS', 'SP', '13010-000', "
                           "'CASADO', 'PROFESSOR', 'BR', 'SANTOS', 'UNIMED', '4321', 'a@b.com', '12.345.678-9', "
                           "'123.456.789-09', '(19) 3232-1111', '(19) 99999-0000') returning cod"),
            {{QStringLiteral("n"), nome}, {QStringLiteral("s"), sexo}});
    }

    static ObjetoModelo texto(int tag, int x, int y, const QString &caption, TipoObjeto tipo = TipoObjeto::Texto)
    {
        // Fields are named Banco<tag> and every other kind Texto<tag>, matching names such as
        // Texto0 that the designer gives placed objects.
        ObjetoModelo o = ObjetoModelo::Novo(tipo, (tipo == TipoObjeto::Banco ? QStringLiteral("Banco") : QStringLiteral("Texto")) + QString::number(tag));
        o.tag = tag;
        o.left = x;
        o.top = y;
        o.caption = caption;
        return o;
    }

    static ObjetoModelo espaco(int x, int y, int w, int h)
    {
        ObjetoModelo o = ObjetoModelo::Novo(TipoObjeto::Espaco);
        o.left = x;
        o.top = y;
        o.width = w;
        o.height = h;
        o.caption = TQrImpressao::Frase_Exemplo();
        return o;
    }

    static ObjetoModelo linha(int tag, int x, int y, int w)
    {
        ObjetoModelo o = ObjetoModelo::Novo(TipoObjeto::Linha, QStringLiteral("Linha") + QString::number(tag));
        o.tag = tag;
        o.left = x;
        o.top = y;
        o.width = w;
        return o;
    }

    // helpContext holds the scale in per cent, and the size is the natural size scaled with
    // integer division. For example, 41 x 31 at 250 gives 102 x 77. helpKeyword is a path that
    // need not exist, because the JPEG bytes travel inside the object.
    static ObjetoModelo figura(int tag, int x, int y, int escala, QSize natural = QSize(41, 31))
    {
        QImage img(natural, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QByteArray jpg;
        QBuffer b(&jpg);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "JPG");
        ObjetoModelo o = ObjetoModelo::Novo(TipoObjeto::Figura, QStringLiteral("Figura") + QString::number(tag));
        o.tag = tag;
        o.left = x;
        o.top = y;
        o.helpContext = escala;
        o.width = natural.width() * escala / 100;
        o.height = natural.height() * escala / 100;
        o.helpKeyword = QStringLiteral("C:\\Salvora\\logo.jpg");
        o.defineFigura(jpg);
        return o;
    }

    // A picture of `natural` whose file is padded with comment segments to
    // about `bytes`: heavy to store and fetch, light to decode.
    static ObjetoModelo pesada(int tag, int escala, QSize natural, int bytes)
    {
        // Each tag is placed 60 px further right.
        ObjetoModelo f = figura(tag, 60 * tag, 0, escala, natural);
        const QByteArray jpg = f.arquivoFigura();
        // Keeps the two-byte JPEG start marker and inserts comment segments after it. Each segment
        // is FF FE, a big-endian length that counts its own two bytes (65002), then 65000 filler
        // bytes.
        QByteArray cheio = jpg.left(2);
        const QByteArray bloco(65000, 'x');
        // Whole segments are added until the size reaches bytes, so the result may overshoot by up
        // to one segment; 12 MiB takes 194 segments.
        while (cheio.size() < bytes) {
            cheio += char(0xFF);
            cheio += char(0xFE);
            cheio += char((bloco.size() + 2) >> 8);
            cheio += char((bloco.size() + 2) & 0xFF);
            cheio += bloco;
        }
        // The rest of the original file follows unchanged, so decoding still gives the natural
        // size.
        cheio += jpg.mid(2);
        f.defineFigura(cheio);
        return f;
    }

    // Saves a model through the store's unit of work; returns its key.
    int modelo(const QString &nome, const std::vector<ObjetoModelo> &objetos, int vias = 1,
               const QString &folha = QStringLiteral("I"), int margem = 10)
    {
        // Each object is stored as its type word and its serialized state, and the one margin
        // value is used for all four sides.
        std::vector<TdmImpressao::Objeto> rows;
        for (const ObjetoModelo &o : objetos)
            rows.push_back({Palavra_Tipo(o.tipo), Estado_Objeto(o)});
        return dmImpressao->Salva_Modelo(0, margem, margem, margem, margem, vias, nome, folha, rows);
    }

    // A document generated as the hand-over does, without the preview; what
    // else it made is in `gerado`.
    report::Document gera(int cod_modelo, const QString &corpo, int cod_paciente, bool desenho = false)
    {
        PrintRequest p;
        p.Cod_Modelo_Laudo = cod_modelo;
        p.Texto_Laudo = corpo;
        p.Cod_Paciente_Laudo = cod_paciente;
        p.Visualizacao_Modelo = desenho;
        gerado = TQrImpressao::Gera(p);
        return gerado.Documento;
    }

    static QStringList textos(const report::Document &d, int pagina)
    {
        QStringList out;
        for (const report::Item *i : d.texts(pagina))
            out << i->text;
        return out;
    }

    static QByteArray referencia(const QString &nome)
    {
        // Read from the source tree, not the build folder.
        QFile f(testenv::sourceRoot() + QStringLiteral("/tests/platform/print-states/") + nome);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    void entra(int cod, const QString &nome, const QString &descricao)
    {
        // Only the session's logged-user fields are set; no login screen or password check runs.
        LoggedUser &logado = session().Usuario_Logado;
        logado.Cod = cod;
        logado.Nome = nome;
        logado.Descricao = descricao;
    }

    std::unique_ptr<TDmPacientes> pacientes;
    std::unique_ptr<TdmImpressao> impressao;
    PrintResult gerado;  // the last generation's result
};
