// How the patient list reads a practice: all patients, or one doctor's, in
// the order of the name index (the first screen without reading the rest);
// the other searches sorted, keys and names only, each row read by its key;
// the total counted without the doctors' names; and every search listing
// exactly the patients, in the order and with the doctors, the list always
// showed.
#include "pacientes_fixture.h"
#include "app/liga_pacientes.h"
#include "patients/cad_pacientes.h"
#include "patients/frpacientes.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/lookupcombo.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <functional>
#include <tuple>

namespace {

using Linha = std::tuple<QString, int, QString>;  // name, key, doctor

// The rows of an open query, name, key and doctor, in the query's order.
QList<Linha> linhas(db::Query &q)
{
    QList<Linha> out;
    q.fetchAll();
    const int nome = q.fieldIndex(QStringLiteral("NOME")), cod = q.fieldIndex(QStringLiteral("COD")),
              medico = q.fieldIndex(QStringLiteral("MEDICO"));
    for (int r = 0; r < q.fetchedCount(); ++r)
        out.append({q.valueAt(r, nome).toString(), q.valueAt(r, cod).toInt(), q.valueAt(r, medico).toString()});
    return out;
}

QStringList nomesDe(const QList<Linha> &l)
{
    QStringList out;
    for (const Linha &x : l)
        out << std::get<0>(x);
    return out;
}

// The same patients, name by name in the same order; patients of the same
// name (which no order ever told apart) each with the same doctor.
void esperaIguais(QList<Linha> agora, QList<Linha> antes)
{
    EXPECT_EQ(nomesDe(agora), nomesDe(antes));
    std::sort(agora.begin(), agora.end());
    std::sort(antes.begin(), antes.end());
    EXPECT_EQ(agora, antes);
}

} // namespace

class PlanoListaPacientesTest : public PacientesTest
{
protected:
    void SetUp() override
    {
        PacientesTest::SetUp();
        Liga_Pacientes(principal);
        session().Usuario_Logado.Administrador = true;
        for (const char *nome : {"DR ANTONIO", "DRA BEATRIZ", "DR CARLOS"})
            medicos << addUser(QString::fromLatin1(nome), QStringLiteral("M"), QStringLiteral("N"));
        // Names repeated across the three doctors, some with accents (which
        // the column's character set orders by their code, after Z), a
        // tenth in Campinas, a tenth in the black list.
        exec(QStringLiteral(
                 "execute block as declare i integer = 0; begin while (i < %1) do begin"
                 " insert into pacientes (nome, cod_medico, cidade, num_registro, lista_negra) values ("
                 "  trim(decode(mod(:i, 7), 0, 'ANA', 1, 'JOSÉ', 2, 'MARIA', 3, 'ÁLVARO', 4, 'JOÃO', 5, 'ÉRICA', 6, 'ZÉLIA'))"
                 "  || ' ' || trim(decode(mod(:i / 7, 5), 0, 'SILVA', 1, 'SOUZA', 2, 'ARAÚJO', 3, 'LIMA', 4, 'ÁVILA')),"
                 "  %2 + mod(:i, 3), case when mod(:i, 10) = 0 then 'CAMPINAS' else 'SAO PAULO' end, :i,"
                 "  case when mod(:i, 10) = 3 then 'S' else 'N' end);"
                 " i = i + 1; end end")
                 .arg(kPacientes)
                 .arg(medicos.first()));
        // As a restored or long-used practice knows how its keys spread, so
        // the engine weighs its plans as it would there.
        for (const char *ix : {"IX_PACIENTES_NOME", "FK_PACIENTES_MEDICO", "PK_PACIENTES", "PK_USUARIOS"})
            exec(QStringLiteral("set statistics index %1").arg(QLatin1String(ix)));
        FUtil->SQL_Open_Combos(QStringLiteral("usuarios"));
    }
    void TearDown() override
    {
        delete FCad_Pacientes;
        FrPacientes = nullptr;
        PacientesTest::TearDown();
    }
    void mostra() { ASSERT_TRUE(principal->Mostra_Frame(QStringLiteral("FrPacientes"))); }
    // A search, and the total counted once its first screen is shown.
    void pesquisa()
    {
        FrPacientes->BtPesquisar->click();
        QCoreApplication::processEvents();
    }

    // The rows the list always gave for the filter the frame holds now: the
    // patients joined to their doctors, sorted by name.
    QList<Linha> comoAntes()
    {
        db::Query &lista = DmPacientes->Qy_Lista;
        db::Query q(&dm->Trans);
        q.setSqlLines({QStringLiteral("select p.COD, p.NOME, u.nome as medico"),
                       QStringLiteral("from PACIENTES p, usuarios u"), QStringLiteral("where cod>0"),
                       QStringLiteral("and u.cod_usuario=p.cod_medico"), lista.sqlLine(TDmPacientes::Lista_Filtro), QStringLiteral("order by 2")});
        for (const QString &p : q.paramNames())
            q.setParam(p, lista.param(p));
        q.open();
        return linhas(q);
    }

    // Rows of USUARIOS this workstation's connection has read so far.
    qint64 leiturasUsuarios()
    {
        return scalar(QStringLiteral(
                          "select r.mon$record_seq_reads + r.mon$record_idx_reads from mon$attachments a"
                          " join mon$table_stats t on t.mon$stat_id = a.mon$stat_id"
                          " join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id"
                          " where a.mon$attachment_id = current_connection and t.mon$table_name = 'USUARIOS'"))
            .toLongLong();
    }

    static constexpr int kPacientes = 600;
    static constexpr int kTela = 40;
    QList<int> medicos;
};

// Every search lists the same patients as before, in name order, each with
// his own doctor (the same names recur with different doctors).
TEST_F(PlanoListaPacientesTest, EverySearchListsThePatientsAndDoctorsInTheOrderItAlwaysDid)
{
    mostra();
    struct Caso
    {
        const char *nome;
        std::function<void()> preenche;
    };
    const Caso casos[] = {
        {"all patients", [] {}},
        {"a name", [] { FrPacientes->EdNome->setText(QStringLiteral("MARIA")); }},
        {"a name with an accent", [] { FrPacientes->EdNome->setText(QStringLiteral("JOSÉ ARAÚJO")); }},
        {"an accented letter", [] { FrPacientes->EdNome->setText(QStringLiteral("É")); }},
        {"a doctor", [this] { FrPacientes->EdMedico->setKeyValue(medicos.at(1)); }},
        {"a doctor and a name", [this] {
             FrPacientes->EdMedico->setKeyValue(medicos.at(2));
             FrPacientes->EdNome->setText(QStringLiteral("ÁVILA"));
         }},
        {"a city", [] { FrPacientes->EdCidade->setText(QStringLiteral("CAMP")); }},
        {"a registration number", [] { FrPacientes->EdNum_Registro->setText(QStringLiteral("12")); }},
        {"the black list", [] { FrPacientes->ckLista_negra->setChecked(true); }},
        {"nobody", [] { FrPacientes->EdNome->setText(QStringLiteral("NINGUEM")); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        FrPacientes->BtLimpar->click();
        c.preenche();
        pesquisa();
        const QList<Linha> antes = comoAntes();
        EXPECT_EQ(FrPacientes->lbtotal->text().trimmed().toInt(), antes.size());
        esperaIguais(linhas(DmPacientes->Qy_Lista), antes);
    }
}

// All patients and one doctor's come in the order of the name index, with no
// sort of the whole practice before the first row; a search that looks
// inside the names sorts the few it finds. The total reads no doctor: the
// doctors read are those of the rows fetched.
TEST_F(PlanoListaPacientesTest, AllPatientsComeByTheNameIndexAndTheTotalReadsNoDoctor)
{
    mostra();
    struct Caso
    {
        const char *nome;
        std::function<void()> preenche;
        bool peloIndice;
    };
    const Caso casos[] = {
        {"opening the list", [] {}, true},
        {"a doctor's patients", [this] { FrPacientes->EdMedico->setKeyValue(medicos.at(0)); }, true},
        {"a name inside the names", [] { FrPacientes->EdNome->setText(QStringLiteral("SOUZA")); }, false},
        {"a city", [] { FrPacientes->EdCidade->setText(QStringLiteral("PAULO")); }, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        FrPacientes->BtLimpar->click();
        c.preenche();
        const qint64 antes = leiturasUsuarios();
        pesquisa();
        DmPacientes->Qy_Lista.fetchTo(kTela);
        const qint64 lidos = leiturasUsuarios() - antes;
        const QString plano = DmPacientes->Qy_Lista.plan();
        SCOPED_TRACE(plano.toStdString());
        EXPECT_EQ(plano.contains(QStringLiteral("ORDER IX_PACIENTES_NOME")), c.peloIndice);
        EXPECT_EQ(plano.contains(QStringLiteral("SORT")), !c.peloIndice);
        EXPECT_GT(FrPacientes->lbtotal->text().trimmed().toInt(), kTela);
        EXPECT_LE(lidos, DmPacientes->Qy_Lista.fetchedCount() + 1);
    }
}

// A total still to be counted when another search comes is that search's:
// the label ends with the total of the list shown.
TEST_F(PlanoListaPacientesTest, TheTotalShownIsTheLastSearchs)
{
    mostra();
    QCoreApplication::processEvents();
    EXPECT_EQ(FrPacientes->lbtotal->text().trimmed().toInt(), kPacientes);
    FrPacientes->EdNome->setText(QStringLiteral("A"));
    FrPacientes->BtPesquisar->click();
    FrPacientes->EdNome->clear();
    FrPacientes->EdCidade->setText(QStringLiteral("CAMPINAS"));
    FrPacientes->BtPesquisar->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(FrPacientes->lbtotal->text().trimmed().toInt(), kPacientes / 10);
    EXPECT_EQ(FrPacientes->lbtotal->text().trimmed().toInt(), count(QStringLiteral("pacientes where cidade = 'CAMPINAS'")));
}

// A search that must look at every patient sorts what it matched; the engine
// holds that sort for as long as the list shows it (at a large practice,
// tens of megabytes of whole rows). The list's sort holds keys and names
// only: a small part of what the same search sorting whole rows holds.
TEST_F(PlanoListaPacientesTest, ASearchThatSortsHoldsOnlyKeysAndNamesInTheEngine)
{
    mostra();
    // What the engine holds for this connection's statements whose rows are
    // still being fetched.
    auto emUso = [this] {
        return scalar(QStringLiteral(
                          "select coalesce(sum(m.mon$memory_used), 0) from mon$statements s"
                          " join mon$memory_usage m on m.mon$stat_id = s.mon$stat_id"
                          " where s.mon$attachment_id = current_connection and s.mon$state = 2"))
            .toLongLong();
    };
    for (const char *cidade : {"PAULO", "A"}) {
        SCOPED_TRACE(cidade);
        FrPacientes->BtLimpar->click();
        FrPacientes->EdCidade->setText(QString::fromLatin1(cidade));
        pesquisa();
        db::Query &lista = DmPacientes->Qy_Lista;
        ASSERT_FALSE(lista.allFetched());
        const qint64 daLista = emUso();

        db::Query inteiras(&dm->Trans);
        inteiras.setSqlLines({QStringLiteral("select p.COD, p.NOME, p.DATA_NASC, p.SEXO, p.FONE, p.CELULAR, p.CONVENIO, "
                                             "(select u.nome from usuarios u where u.cod_usuario = p.cod_medico) as medico, "
                                             "p.endereco, p.cep, p.bairro, p.cidade, p.estado, p.EMAIL, p.FONES_ANTIGO"),
                              QStringLiteral("from PACIENTES p where p.cod > 0"), lista.sqlLine(TDmPacientes::Lista_Filtro),
                              lista.sqlLine(TDmPacientes::Lista_Ordem)});
        for (const QString &p : inteiras.paramNames())
            inteiras.setParam(p, lista.param(p));
        inteiras.open();
        ASSERT_FALSE(inteiras.allFetched());
        const qint64 deInteiras = emUso() - daLista;
        EXPECT_LT(daLista * 4, deInteiras) << daLista << " bytes against " << deInteiras;
        esperaIguais(linhas(lista), linhas(inteiras));
    }
}

// A patient deleted at another workstation while a search that sorts is on
// screen, before his row is read, comes as a row without a key: "Abrir"
// there says he was deleted, opens no form, and the list reloads without
// him.
TEST_F(PlanoListaPacientesTest, APatientDeletedBeforeHisRowOfASortedSearchIsReadIsNoRecord)
{
    mostra();
    FrPacientes->BtLimpar->click();
    FrPacientes->EdCidade->setText(QStringLiteral("CAMPINAS"));
    pesquisa();
    db::Query &lista = DmPacientes->Qy_Lista;
    ASSERT_FALSE(lista.allFetched());
    const int lidas = int(lista.fetchedCount());
    QStringList chaves;
    for (int r = 0; r < lidas; ++r)
        chaves << lista.valueAt(r, lista.fieldIndex(QStringLiteral("COD"))).toString();
    exec(QStringLiteral("delete from pacientes where cidade = 'CAMPINAS' and cod not in (%1)").arg(chaves.join(QLatin1Char(','))));

    ASSERT_TRUE(lista.setRecNo(lidas + 1));
    EXPECT_EQ(FrPacientes->Codigo_Atual(), -1);
    FrPacientes->BtAlterar->click();
    EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8("Este paciente foi excluído em outro computador.")});
    EXPECT_EQ(FCad_Pacientes, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(FrPacientes->lbtotal->text().trimmed().toInt(), lidas);
}
