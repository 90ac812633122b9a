// The patient form: validations, saves (manual, automatic, after the close
// prompt), the soft lock, the pending rows of a new patient.
#include "forma_fixture.h"
#include "core/shell/softlocks.h"
#include "core/controls/checkdocedit.h"
#include "core/shell/principal.h"
#include "core/shell/startup.h"
#include "core/session/pratica.h"
#include "patients/cad_pacientes.h"
#include "patients/frpacientes.h"
#include "app/liga_pacientes.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/maskedit.h"
#include "platform/ui/typeahead.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdio>
#include <functional>
#include <QTest>

namespace {
// The close prompt asked while the reconnection closes the forms.
const QString kPerguntaReconexao = QString::fromUtf8(
    "A conexão com o servidor foi perdida e o que foi digitado neste paciente ainda não foi salvo. Salvar "
    "paciente aberto assim que a conexão for restabelecida?");
} // namespace

TEST_F(FormaPacienteTest, ValidationsRunInOrderWithTheirManualAndAutomaticMessages)
{
    const int medico = addUser(QStringLiteral("DR X"), QStringLiteral("M"), QStringLiteral("N"));
    paciente(QStringLiteral("EXISTENTE"), QStringLiteral("num_registro, rg, cpf, cod_medico"),
             QStringLiteral("'77', 'RG1', '123.456.789-09', %1").arg(medico));
    FUtil->SQL_Open_Combos(QStringLiteral("usuarios"));
    struct Caso {
        const char *campo, *valor;
        bool separa;
        const char *manual, *automatico;
    };
    const Caso casos[] = {
        {"ednome", "   ", false, "Você deve informar o nome do paciente.", "Erro no salvar automático: nome do paciente em branco."},
        {"EdData_Nasc", "31/02/2000", false, "Data de nascimento inválida.", "Erro no salvar automático: data de nascimento inválida."},
        // A half-typed year is no date: never stored as "no date".
        {"EdData_Nasc", "01/02/20", false, "Data de nascimento inválida.", "Erro no salvar automático: data de nascimento inválida."},
        {"EdValidade", "31/02/2030", false, "Data de validade inválida.", "Erro no salvar automático: data de validade inválida."},
        {"EdFone", "(  )12345678", false, "Você deve informar o DDD do telefone.", "Erro no salvar automático: deve informar o DDD do telefone."},
        {"EdCelular", "(  )99998888", false, "Você deve informar o DDD do celular.", "Erro no salvar automático: deve informar o DDD do celular."},
        {"EdMedico", "", true, "Você deve informar o médico do paciente.", "Erro no salvar automático: deve ser informado o médico."},
        {"ednome", "EXISTENTE", false, "Nome do paciente já existente.", "Erro no salvar automático: nome do paciente já existente."},
        {"ednum_registro", "77", false, "Nº de registro já existente.", "Erro no salvar automático: nº de registro já existente."},
        {"edrg", "RG1", false, "RG já existente.", "Erro no salvar automático: RG já existente."},
        {"edcpf", "12345678909", false, "CPF já existente.", "Erro no salvar automático: CPF já existente."},
    };
    for (const Caso &c : casos) {
        for (bool automatico : {false, true}) {
            SCOPED_TRACE(std::string(c.manual) + (automatico ? " (auto)" : ""));
            separar(c.separa);
            responder.clear();
            TFCad_Pacientes *f = novo();
            f->ednome->setText(QStringLiteral("NOVO"));
            f->ednum_registro->clear();
            QWidget *w = f->findChild<QWidget *>(QString::fromLatin1(c.campo));
            ASSERT_NE(w, nullptr);
            if (auto *e = qobject_cast<QLineEdit *>(w))
                e->setText(QString::fromUtf8(c.valor));
            EXPECT_FALSE(f->salvar(automatico, false));
            if (automatico) {
                EXPECT_TRUE(responder.shown().isEmpty());
                EXPECT_EQ(f->LbErro->text(), QString::fromUtf8(c.automatico));
            } else {
                EXPECT_EQ(responder.texts(), QStringList{QString::fromUtf8(c.manual)});
                EXPECT_TRUE(f->LbErro->text().isEmpty());
            }
            EXPECT_FALSE(f->Salvou);
            EXPECT_TRUE(f->BtConfirmar->isEnabled());
            EXPECT_EQ(pacientesReais(), 1);
            f->hide();
        }
    }
}

TEST_F(FormaPacienteTest, AcceptedEdgesOfTheChecks)
{
    const int dra = addUser(QStringLiteral("DR A"), QStringLiteral("M"), QStringLiteral("N"));
    const int drb = addUser(QStringLiteral("DR B"), QStringLiteral("M"), QStringLiteral("N"));
    paciente(QStringLiteral("HOMONIMO"), QStringLiteral("cod_medico, rg"), QStringLiteral("%1, ''").arg(dra));
    FUtil->SQL_Open_Combos(QStringLiteral("usuarios"));
    separar(true);
    TFCad_Pacientes *f = novo();
    f->ednome->setText(QStringLiteral("HOMONIMO"));
    f->EdMedico->setKeyValue(drb);           // the same name for another doctor
    f->EdFone->setText(QStringLiteral("(1 )2345678"));  // an area code partly typed
    f->edrg->clear();                        // an empty RG is nobody's duplicate
    ASSERT_TRUE(f->salvar(false, false));
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    EXPECT_EQ(count(QStringLiteral("pacientes where nome = 'HOMONIMO' and data_nasc is null")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select sexo from pacientes where cod_medico = %1").arg(drb)).toString(), QStringLiteral("M"));
}

TEST_F(FormaPacienteTest, ManualInsertRegistersThePlanThenClearsForTheNextPatient)
{
    TFCad_Pacientes *f = novo();
    // The number is taken at the save; the empty field hints at it.
    EXPECT_TRUE(f->ednum_registro->text().isEmpty());
    EXPECT_EQ(f->ednum_registro->placeholderText(), QString::fromUtf8("próximo: 0"));
    EXPECT_TRUE(f->CkMasculino->isChecked());
    EXPECT_FALSE(f->BtTexto->isEnabled());
    f->ednome->setText(QStringLiteral("MARIA"));
    f->EdConvenio->setEditText(QStringLiteral("GOLDEN CROSS"));
    f->CkFeminino->setChecked(true);
    f->EdData_Nasc->setText(QStringLiteral("02/01/1900"));
    f->BtConfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->ednome->text().isEmpty());
    EXPECT_TRUE(f->ednum_registro->text().isEmpty());
    EXPECT_EQ(f->ednum_registro->placeholderText(), QString::fromUtf8("próximo: 1"));
    EXPECT_EQ(f->Codigo_Registro, 0);
    EXPECT_EQ(scalar(QStringLiteral("select sexo || convenio || num_registro from pacientes where nome = 'MARIA'")).toString(),
              QStringLiteral("FGOLDEN CROSS0"));
    EXPECT_EQ(scalar(QStringLiteral("select data_nasc from pacientes where nome = 'MARIA'")).toDate(), QDate(1900, 1, 2));
    EXPECT_EQ(count(QStringLiteral("convenios where convenio = 'GOLDEN CROSS'")), 1);
    EXPECT_EQ(count(QStringLiteral("logs where tabela = 'PACIENTES' and registro = 'NOME: MARIA'")), 1);
    // The cleared form is the next new patient; left empty, there is
    // nothing to save and closing asks nothing.
    EXPECT_FALSE(f->Salvou);
    responder.clear();
    f->reject();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(responder.texts(), QStringList());
    EXPECT_EQ(pacientesReais(), 1);
}

TEST_F(FormaPacienteTest, OpeningMarksThePatientInUseForOtherWorkstationsUntilItCloses)
{
    const int p = paciente(QStringLiteral("PEDRO"), QStringLiteral("sexo, fone, convenio, a_fumo, b_fumo, lista_negra, lista_negra_obs"),
                           QStringLiteral("'F', '(11)12345678', 'SUS', 'S', 'MUITO', 'S', 'DEVE'"));
    auto outra = testenv::secondConnection(path);
    auto ocupadoVisto = [&] { return softlocks::patientHeldElsewhere(*outra, p); };
    EXPECT_FALSE(ocupadoVisto());
    TFCad_Pacientes *f = abre(p);
    EXPECT_TRUE(ocupadoVisto());
    EXPECT_EQ(f->ednome->text(), QStringLiteral("PEDRO"));
    EXPECT_TRUE(f->CkFeminino->isChecked());
    EXPECT_EQ(f->EdConvenio->currentText(), QStringLiteral("SUS"));
    EXPECT_TRUE(f->ckLista_Negra->isChecked());
    EXPECT_TRUE(f->EdLista_Negra->isVisible());
    EXPECT_EQ(f->EdLista_Negra->text(), QStringLiteral("DEVE"));
    EXPECT_TRUE(f->ckAntecedentes[10]->isChecked());
    EXPECT_EQ(f->EdAntecedentes[10]->text(), QStringLiteral("MUITO"));
    // A manual save of an existing patient closes without a message.
    f->ednome->setText(QStringLiteral("PEDRO II"));
    f->BtConfirmar->click();
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(ocupadoVisto());
    EXPECT_EQ(scalar(QStringLiteral("select nome || a_fumo || lista_negra from pacientes where cod = %1").arg(p)).toString(),
              QStringLiteral("PEDRO IISS"));
    EXPECT_EQ(count(QStringLiteral("logs where operacao = 'ALTERA\u00C7\u00C3O'")), 1);
}

TEST_F(FormaPacienteTest, ReadOnlyCopyIsNeverWrittenNeitherLockNorSave)
{
    const int p = paciente(QStringLiteral("LEITURA"));
    tempo(5);
    session().Somente_Leitura = true;
    FUtil->Tratamento_Somente_Leitura = [](QWidget *f) { TFUtil_Frames::Desabilita_Botoes_Alteracao(f); };
    TFCad_Pacientes *f = abre(p);
    EXPECT_NE(scalar(QStringLiteral("select ocupado from pacientes where cod = %1").arg(p)).toString(), QStringLiteral("S"));
    EXPECT_FALSE(f->BtConfirmar->isEnabled());
    f->ednome->setText(QStringLiteral("MUDADO"));
    f->Timer_SalvarTimer();
    EXPECT_EQ(scalar(QStringLiteral("select nome from pacientes where cod = %1").arg(p)).toString(), QStringLiteral("LEITURA"));
    // "Sim" at the close prompt cannot save here: the form stays open.
    responder.answerYes();
    f->reject();
    f->Timer_Salvar2Timer();
    EXPECT_TRUE(f->isVisible());
    responder.answerNo();
    f->reject();
    EXPECT_FALSE(f->isVisible());
    FUtil->Tratamento_Somente_Leitura = {};
}

TEST_F(FormaPacienteTest, AutomaticSaveIntervalsFollowTheSetting)
{
    // Seconds beyond what a timer holds wait the longest it can, never a
    // wrapped-around short interval (4,294,968 s once gave 704 ms).
    struct Caso { int segundos; bool ativo; int retira; int ms; };
    for (const Caso &c : {Caso{0, false, -1000, 0}, Caso{1, true, 0, 1000}, Caso{3, true, 2000, 3000},
                          Caso{4, true, 3000, 4000}, Caso{30, true, 4000, 30000},
                          Caso{4294968, true, 4000, TTimer::Maximo_Ms}, Caso{100000020, true, 4000, TTimer::Maximo_Ms}}) {
        SCOPED_TRACE(c.segundos);
        tempo(c.segundos);
        TFCad_Pacientes *f = novo();
        EXPECT_EQ(f->Timer_Salvar->interval(), c.ms);
        EXPECT_EQ(f->Timer_Salvar->isActive(), c.ativo);
        EXPECT_EQ(f->PaErro->isVisible(), c.ativo);
        EXPECT_EQ(f->Timer_Retira_Mensagem->interval(), c.retira);
        responder.answerNo();
        f->reject();
        EXPECT_FALSE(f->Timer_Salvar->isActive());
    }
}

TEST_F(FormaPacienteTest, AutomaticSaveInsertsOnceRegistersNoPlanAndWaitsForChildDialogs)
{
    tempo(60);
    TFCad_Pacientes *f = novo();
    f->ednome->setText(QStringLiteral("AUTO"));
    f->EdConvenio->setEditText(QStringLiteral("MEIO DIGITA"));

    // A dialog of the form is open: nothing is written.
    auto *filho = new QDialog(f);
    filho->show();
    f->Timer_SalvarTimer();
    EXPECT_EQ(pacientesReais(), 0);
    delete filho;

    f->Timer_SalvarTimer();
    EXPECT_EQ(pacientesReais(), 1);
    EXPECT_EQ(f->LbErro->text(), QStringLiteral("Dados salvos automaticamente com sucesso."));
    EXPECT_EQ(f->BtConfirmar->text(), QStringLiteral("Alterar"));
    EXPECT_FALSE(f->Inserindo);
    EXPECT_FALSE(f->Salvou);
    EXPECT_TRUE(f->Timer_Salvar->isActive());
    EXPECT_TRUE(f->Timer_Retira_Mensagem->isActive());
    EXPECT_EQ(count(QStringLiteral("convenios where cod_convenio >= 0")), 0);
    EXPECT_EQ(count(QStringLiteral("logs where tabela = 'PACIENTES'")), 0);
    const int k = f->Codigo_Registro;
    EXPECT_GT(k, 0);

    // The next one updates the same row.
    f->ednome->setText(QStringLiteral("AUTOMATICO"));
    f->Timer_SalvarTimer();
    EXPECT_EQ(pacientesReais(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select nome || convenio from pacientes where cod = %1").arg(k)).toString(),
              QStringLiteral("AUTOMATICOMEIO DIGITA"));
    f->Timer_Retira_MensagemTimer();
    EXPECT_TRUE(f->LbErro->text().isEmpty());

    // An automatic save sets no Salvou, but all the form holds is stored:
    // closing asks nothing and keeps the patient.
    responder.clear();
    f->reject();
    EXPECT_EQ(responder.texts(), QStringList());
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(pacientesReais(), 1);
}

TEST_F(FormaPacienteTest, ClosePromptSavesAndClosesOrStaysOpen)
{
    const int p = paciente(QStringLiteral("FECHAR"));
    TFCad_Pacientes *f = abre(p);
    f->ednome->setText(QStringLiteral("FECHADO"));
    responder.answer(ui::ModalResult::Cancel);
    f->reject();
    EXPECT_TRUE(f->isVisible());
    responder.answerYes();
    f->reject();
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->Timer_Salvar2->isActive());
    f->Timer_Salvar2Timer();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("select nome || ocupado from pacientes where cod = %1").arg(p)).toString(), QStringLiteral("FECHADON"));

    // A save that fails its check at the prompt leaves the form open with the message.
    f = novo();
    f->ednome->clear();
    f->edcidade->setText(QStringLiteral("SEM NOME"));
    responder.clear();
    responder.answerYes();
    f->reject();
    f->Timer_Salvar2Timer();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(responder.last(), QString::fromUtf8("Você deve informar o nome do paciente."));
}

TEST_F(FormaPacienteTest, FirstSaveRepointsOnlyItsOwnPendingRowsUnderAConcurrentInsert)
{
    // Another workstation: a committed patient with a higher key, a pending
    // insert, and a row of code 0 of its own.
    auto outra = testenv::secondConnection(path);
    db::Transaction tr(outra.get());
    db::Query q(&tr);
    q.setSql(QStringLiteral("insert into pacientes (cod, nome) values (5000, 'OUTRA')"));
    q.execSql();
    tr.commit();
    q.setSql(QStringLiteral("insert into lembretes_pacientes (cod_paciente, cod_medico, motivo) values (0, -1, 'DA OUTRA')"));
    q.execSql();
    tr.commit();
    q.setSql(QStringLiteral("insert into pacientes (nome) values ('PENDENTE')"));
    q.execSql();

    TFCad_Pacientes *f = novo();
    f->ednome->setText(QStringLiteral("NOVA"));
    DmPacientes->Insere_Altera_Lembrete(false, false, false, 0, 0, -1, QDate(2030, 1, 1), QStringLiteral("MEU"));
    DmPacientes->Insere_Altera_Exame(false, false, false, 0, 0, 1, -1, QDateTime(QDate(2024, 1, 1), QTime()), QStringLiteral("N"), QString());
    // Nobody else sees the pending rows.
    EXPECT_EQ(count(QStringLiteral("lembretes_pacientes where motivo = 'MEU'")), 0);
    f->BtConfirmar->click();
    tr.commit();
    const int k = scalar(QStringLiteral("select cod from pacientes where nome = 'NOVA'")).toInt();
    EXPECT_NE(k, 5000);
    EXPECT_EQ(scalar(QStringLiteral("select cod_paciente from lembretes_pacientes where motivo = 'MEU'")).toInt(), k);
    EXPECT_EQ(count(QStringLiteral("exames_pacientes where cod_paciente = %1").arg(k)), 1);
    EXPECT_EQ(scalar(QStringLiteral("select cod_paciente from lembretes_pacientes where motivo = 'DA OUTRA'")).toInt(), 0);
}

TEST_F(FormaPacienteTest, FailedFirstSaveLeavesNothingHalfWrittenAndTheFormOpen)
{
    TFCad_Pacientes *f = novo();
    f->ednome->setText(QStringLiteral("FALHA"));
    f->EdConvenio->setEditText(QStringLiteral("PLANO NOVO"));
    DmPacientes->Insere_Altera_Exame(false, false, false, 0, 0, 1, -1, QDateTime(QDate(2024, 1, 1), QTime()), QStringLiteral("N"), QString());
    falhaEm(QStringLiteral("EXAMES_PACIENTES"), QStringLiteral("update"));  // the re-pointing breaks
    f->BtConfirmar->click();
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_EQ(responder.shown().first().type, ui::MsgType::Error);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->Salvou);
    EXPECT_EQ(f->Codigo_Registro, 0);
    EXPECT_TRUE(f->BtConfirmar->isEnabled());
    EXPECT_EQ(pacientesReais(), 0);
    EXPECT_EQ(count(QStringLiteral("convenios where convenio = 'PLANO NOVO'")), 0);
    // The pending procedure is still the form's.
    EXPECT_TRUE(DmPacientes->Trans_Exames_Pacientes.active());
    EXPECT_EQ(valores(DmPacientes->Qy_Lista_Exames, QStringLiteral("ORIGEM")), QStringList{QStringLiteral("CAD MANUAL")});

    // Closing without saving discards it.
    responder.clear();
    responder.answerNo();
    f->reject();
    EXPECT_FALSE(DmPacientes->Trans_Exames_Pacientes.active());
    EXPECT_EQ(count(QStringLiteral("exames_pacientes")), 0);
}

// The save's last step, the commit, can fail after every row was written
// (here a rule the database checks at commit). The save is taken back, the
// pending procedure stays the form's, and confirming again saves the patient
// once.
TEST_F(FormaPacienteTest, AFirstSaveWhoseCommitFailsSavesThePatientOnceOnTheRetry)
{
    TFCad_Pacientes *f = novo();
    f->ednome->setText(QStringLiteral("COMMIT FALHA"));
    DmPacientes->Insere_Altera_Exame(false, false, false, 0, 0, 1, -1, QDateTime(QDate(2024, 1, 1), QTime()), QStringLiteral("N"), QString());
    exec(QStringLiteral("create exception E_COMMIT 'commit recusado'"));
    exec(QStringLiteral("create trigger T_COMMIT on transaction commit as begin "
                        "if (exists(select 1 from pacientes where nome = 'COMMIT FALHA')) then exception E_COMMIT; end"));
    f->BtConfirmar->click();
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_EQ(responder.shown().first().type, ui::MsgType::Error);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->Salvou);
    EXPECT_EQ(valores(DmPacientes->Qy_Lista_Exames, QStringLiteral("ORIGEM")), QStringList{QStringLiteral("CAD MANUAL")});

    exec(QStringLiteral("drop trigger T_COMMIT"));
    responder.clear();
    f->BtConfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    EXPECT_EQ(count(QStringLiteral("pacientes where nome = 'COMMIT FALHA'")), 1);
    EXPECT_EQ(count(QStringLiteral("exames_pacientes e join pacientes p on p.cod = e.cod_paciente where p.nome = 'COMMIT FALHA'")), 1);
}

TEST_F(FormaPacienteTest, InsertFromAnotherScreenClosesAndHandsTheKeyBack)
{
    TFCad_Pacientes *f = Cria_FCad_Pacientes();
    f->Carrega_Campos(true, true, true, 0, QStringLiteral("Inserir"), QStringLiteral("JOSE"), QStringLiteral("1234-5678"),
                      QStringLiteral("(11)22223333"), QStringLiteral("(11)99990000"));
    f->show();
    EXPECT_EQ(f->ednome->text(), QStringLiteral("JOSE"));
    EXPECT_EQ(f->edfones_antigo->text(), QStringLiteral("1234-5678"));
    EXPECT_EQ(f->EdCelular->text(), QStringLiteral("(11)99990000 "));  // as the mask lays it out
    f->BtConfirmar->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Cadastrado efetuado com sucesso.")});
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f->Salvou);
    EXPECT_EQ(scalar(QStringLiteral("select nome || fone from pacientes where cod = %1").arg(f->Codigo_Registro)).toString(),
              QStringLiteral("JOSE(11)22223333 "));
}

TEST_F(FormaPacienteTest, TheProcedureTicksAreKeptPerComputerBesideThePlacement)
{
    const QString arquivo = session().Arquivo_Por_Computador(QStringLiteral("_form_cad_paciente.ini"));
    const int p = paciente(QStringLiteral("MARCAS"));
    // A form of a later run: only the file carries the ticks over.
    auto reabre = [&] {
        delete FCad_Pacientes;
        return abre(p);
    };
    TFCad_Pacientes *f = abre(p);
    EXPECT_TRUE(f->Ckmanual->isChecked());
    EXPECT_TRUE(f->CkAgenda->isChecked());
    f->Ckmanual->setChecked(false);
    f->CkAgenda->setChecked(false);
    f->BtConfirmar->click();
    ASSERT_FALSE(f->isVisible());
    QFile arq(arquivo);
    ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
    const QByteArray texto = arq.readAll();
    arq.close();
    EXPECT_TRUE(texto.contains("[FCad_Pacientes]\r\nFlags=0\r\nShowCmd=1\r\n")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("\r\nNormPos=")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Ckmanual.Checked=False\r\nCkAgenda.Checked=False\r\n")) << texto.toStdString();

    f = reabre();
    EXPECT_FALSE(f->Ckmanual->isChecked());
    EXPECT_FALSE(f->CkAgenda->isChecked());
    // Clearing the form for a new patient leaves them as they are.
    f->Limpa_Campos();
    EXPECT_FALSE(f->Ckmanual->isChecked());
    f->Ckmanual->setChecked(true);
    responder.answerNo();  // "Salvar paciente aberto?"
    f->reject();
    ASSERT_FALSE(f->isVisible());
    f = reabre();
    EXPECT_TRUE(f->Ckmanual->isChecked());
    EXPECT_FALSE(f->CkAgenda->isChecked());
    f->BtConfirmar->click();

    // Without a usable file both come back ticked.
    const struct { const char *nome; QByteArray conteudo; } casos[] = {
        {"no file", {}},
        {"damaged values", "[FCad_Pacientes]\r\nCkmanual.Checked=talvez\r\nCkAgenda.Checked=0x\r\n"},
        {"garbage", QByteArray("\xff\xfe[FCad_Pacientes\x00]=\r\n==", 21)},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(arquivo);
        if (!c.conteudo.isEmpty()) {
            ASSERT_TRUE(arq.open(QIODevice::WriteOnly));
            arq.write(c.conteudo);
            arq.close();
        }
        f = reabre();
        EXPECT_TRUE(f->Ckmanual->isChecked());
        EXPECT_TRUE(f->CkAgenda->isChecked());
        f->Ckmanual->setChecked(false);
        f->BtConfirmar->click();
        ASSERT_FALSE(f->isVisible());
    }
}

// The database file moved or deleted under the running program: "Alterar"
// is refused through the lost-connection path (nothing saved, the form open
// with what was typed), and once the connection is back the same edit saves.
TEST_F(FormaPacienteTest, AnEditAfterTheDatabaseFileMovedIsALostConnectionAndSavesOnceItIsBack)
{
    const QString copia = dir.path() + QStringLiteral("/copia.fdb");
    // The lost-connection path puts the file back during its first pause,
    // as someone restoring it would.
    startup::Define_Pausa_Reconexao([&](int) {
        if (!QFile::exists(path))
            QFile::copy(copia, path);
    });
    struct Caso
    {
        const char *nome;
        std::function<void()> mexe;
    };
    const Caso casos[] = {
        {"a copy moved over it (cp + mv)", [&] {
             const QString nova = dir.path() + QStringLiteral("/nova.fdb");
             ASSERT_TRUE(QFile::copy(path, nova));
             ASSERT_EQ(::rename(QFile::encodeName(nova).constData(), QFile::encodeName(path).constData()), 0);
         }},
        {"the file removed", [&] { ASSERT_TRUE(QFile::remove(path)); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nome = QString::fromLatin1(c.nome).toUpper().left(20);
        const int p = paciente(nome);
        QFile::remove(copia);
        ASSERT_TRUE(QFile::copy(path, copia));
        TFCad_Pacientes *f = abre(p);
        f->ednome->setText(nome + QStringLiteral(" II"));
        c.mexe();
        responder.clear();
        responder.answer(ui::ModalResult::Ok);
        responder.answer(ui::ModalResult::Cancel);  // the close prompt while forms are closed: stay
        f->BtConfirmar->click();
        EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Perda da conexão com o servidor."),
                                                  kPerguntaReconexao,
                                                  QStringLiteral("Conexão com o servidor restabelecida.")}));
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->Salvou);
        EXPECT_EQ(f->ednome->text(), nome + QStringLiteral(" II"));
        EXPECT_EQ(scalar(QStringLiteral("select nome from pacientes where cod = %1").arg(p)).toString(), nome);

        responder.clear();
        f->BtConfirmar->click();
        EXPECT_TRUE(responder.texts().isEmpty());
        EXPECT_FALSE(f->isVisible());
        EXPECT_TRUE(f->Salvou);
        EXPECT_EQ(scalar(QStringLiteral("select nome from pacientes where cod = %1").arg(p)).toString(), nome + QStringLiteral(" II"));
        EXPECT_EQ(scalar(QStringLiteral("select ocupado from pacientes where cod = %1").arg(p)).toString(), QStringLiteral("N"));
    }
    startup::Define_Pausa_Reconexao({});
}

// Another workstation restored the practice while this one was away: at
// the reconnection the patient form loaded from the old practice closes
// without asking to save (nothing of it can be written: a "Sim" would only be
// refused and keep the form open, fencing off every write of the
// workstation), the restored row stays as the archive held it, and the
// workstation writes again at once.
TEST_F(FormaPacienteTest, APracticeRestoredWhileAwayClosesTheFormWithoutAskingAndWritesNothingOfIt)
{
    struct Limpa { ~Limpa() { pratica::Limpa_Cerca(); startup::Define_Pausa_Reconexao({}); } } limpa;
    pratica::Adota_Identidade(DmDB->Db);
    const int p = paciente(QStringLiteral("MARIA"), QStringLiteral("cidade"), QStringLiteral("'SOROCABA'"));
    TFCad_Pacientes *f = abre(p);
    f->edcidade->setText(QStringLiteral("JUNDIAI"));
    // The restore elsewhere, during the reconnection's first pause: the row
    // as the archive held it, and the restored database's new identity.
    bool restaurada = false;
    startup::Define_Pausa_Reconexao([&](int) {
        if (restaurada)
            return;
        restaurada = true;
        auto outra = testenv::secondConnection(path);
        outra->executeImmediate(QStringLiteral("update pacientes set cidade = 'CAMPINAS' where cod = %1").arg(p));
        pratica::Grava_Nova_Identidade(*outra);
    });
    responder.clear();
    responder.answer(ui::ModalResult::Ok);
    responder.answer(ui::ModalResult::Cancel);  // the close prompt while the connection is lost: stay
    principal->ApplicationEvents1Exception(QString(), true);
    EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Perda da conexão com o servidor."),
                                              kPerguntaReconexao,
                                              QStringLiteral("Conexão com o servidor restabelecida."),
                                              pratica::Mensagem_Base_Restaurada()}));
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("select cidade from pacientes where cod = %1").arg(p)).toString(),
              QStringLiteral("CAMPINAS"));
    EXPECT_FALSE(pratica::Cercado());
    TFCad_Pacientes *g = abre(p);
    g->edcidade->setText(QStringLiteral("ITU"));
    g->BtConfirmar->click();
    EXPECT_TRUE(g->Salvou);
    EXPECT_EQ(scalar(QStringLiteral("select cidade from pacientes where cod = %1").arg(p)).toString(),
              QStringLiteral("ITU"));
}

// The connection is lost with the patient open and changed. Closing it for
// the reconnection, the form says why it asks; "Sim" saves once the
// connection is back (the user's own save, then the form closes), "Não"
// closes without saving, "Cancelar" keeps it open. A form left open is
// marked in use on the new connection, as it was on the old one.
TEST_F(FormaPacienteTest, AReconnectionSaysWhyItAsksAndAFormLeftOpenIsMarkedInUseAgain)
{
    startup::Define_Pausa_Reconexao([](int) {});
    struct Limpa { ~Limpa() { startup::Define_Pausa_Reconexao({}); } } limpa;
    struct Caso
    {
        const char *nome;
        ui::ModalResult resposta;
        bool aberto;
        const char *cidade;  // stored in the end
    };
    const Caso casos[] = {
        {"Sim", ui::ModalResult::Yes, false, "JUNDIAI"},
        {"Não", ui::ModalResult::No, false, "SOROCABA"},
        {"Cancelar", ui::ModalResult::Cancel, true, "SOROCABA"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const int p = paciente(QStringLiteral("RECONEXAO %1").arg(QString::fromUtf8(c.nome).toUpper()),
                               QStringLiteral("cidade"), QStringLiteral("'SOROCABA'"));
        TFCad_Pacientes *f = abre(p);
        f->edcidade->setText(QStringLiteral("JUNDIAI"));
        auto outra = testenv::secondConnection(path);
        ASSERT_TRUE(softlocks::patientHeldElsewhere(*outra, p));
        responder.clear();
        responder.answer(ui::ModalResult::Ok);
        responder.answer(c.resposta);
        principal->ApplicationEvents1Exception(QString(), true);
        EXPECT_EQ(responder.texts(), (QStringList{QStringLiteral("Perda da conexão com o servidor."), kPerguntaReconexao,
                                                  QStringLiteral("Conexão com o servidor restabelecida.")}));
        // Nothing was written while the connection was away.
        EXPECT_EQ(scalar(QStringLiteral("select cidade from pacientes where cod = %1").arg(p)).toString(),
                  QStringLiteral("SOROCABA"));
        if (c.resposta == ui::ModalResult::Yes) {
            // The save chosen waits for the connection, then runs.
            ASSERT_TRUE(f->isVisible());
            ASSERT_TRUE(f->Timer_Salvar2->enabled());
            responder.clear();
            f->Timer_Salvar2Timer();
            EXPECT_EQ(responder.texts(), QStringList());
            EXPECT_TRUE(f->Salvou);
        }
        EXPECT_EQ(f->isVisible(), c.aberto);
        EXPECT_EQ(scalar(QStringLiteral("select cidade from pacientes where cod = %1").arg(p)).toString(),
                  QString::fromUtf8(c.cidade));
        EXPECT_EQ(softlocks::patientHeldElsewhere(*outra, p), c.aberto);
        if (c.aberto) {
            responder.answerNo();  // "Salvar paciente aberto?"
            f->close();
            EXPECT_FALSE(f->isVisible());
            EXPECT_FALSE(softlocks::patientHeldElsewhere(*outra, p));
        }
    }
}

// A character the database cannot hold (an emoji) is named before anything
// is saved, by the manual and the automatic save alike; the form stays open.
TEST_F(FormaPacienteTest, AnEmojiIsNamedBeforeSavingAndNothingIsStored)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString aviso = QStringLiteral("O banco de dados não aceita estes caracteres: ") + emoji;
    struct Caso
    {
        const char *nome;
        std::function<void(TFCad_Pacientes *)> preenche;
    };
    const Caso casos[] = {
        {"in the name", [&](TFCad_Pacientes *f) { f->ednome->setText(QStringLiteral("JOSÉ ") + emoji); }},
        {"in the address", [&](TFCad_Pacientes *f) {
             f->ednome->setText(QStringLiteral("JOSÉ"));
             f->edendereco->setText(QStringLiteral("RUA ") + emoji);
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TFCad_Pacientes *f = novo();
        c.preenche(f);
        responder.clear();
        f->BtConfirmar->click();
        EXPECT_EQ(responder.texts(), QStringList{aviso});
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->Salvou);
        f->Timer_SalvarTimer();
        EXPECT_EQ(f->LbErro->text(), QStringLiteral("Erro no salvar automático: ") + aviso);
        EXPECT_EQ(pacientesReais(), 0);
        responder.clear();
        responder.answerNo();
        f->reject();
    }
}

TEST_F(FormaPacienteTest, ThePlanTypedAheadTakesTheHighlightedPlanOnEnter)
{
    exec(QStringLiteral("insert into convenios (convenio) values ('SUS')"));
    exec(QStringLiteral("insert into convenios (convenio) values ('UNIMED')"));
    const int p = paciente(QStringLiteral("DORA"));
    TFCad_Pacientes *f = abre(p);
    struct Caso { const char *nome; QString digitado; QString fica; };
    const Caso casos[] = {
        {"a prefix takes the highlighted plan", QStringLiteral("UNI"), QStringLiteral("UNIMED")},
        {"a whole plan stays", QStringLiteral("SUS"), QStringLiteral("SUS")},
        {"a text no plan starts with stays as typed", QStringLiteral("XPTO"), QStringLiteral("XPTO")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        f->EdConvenio->setEditText(QString());
        QApplication::setActiveWindow(f);
        f->EdConvenio->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        for (QChar ch : c.digitado) {
            QWidget *alvo = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
            ASSERT_TRUE(alvo);
            QTest::keyClick(alvo, ch.toLatin1());
            QApplication::processEvents();
        }
        QWidget *alvo = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
        QTest::keyClick(alvo, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(f->EdConvenio->currentText(), c.fica);
        EXPECT_FALSE(f->EdConvenio->hasFocus());  // on to the next field
        EXPECT_TRUE(f->isVisible());
    }
}

TEST_F(FormaPacienteTest, AClickOnInserirWithThePlanListOpenClosesTheListAndSaves)
{
    convenio(QStringLiteral("UNIMED"));
    convenio(QStringLiteral("UNIMED NORTE"));
    TFCad_Pacientes *f = novo();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->ednome->setText(QStringLiteral("CLIQUE UNICO"));
    f->EdConvenio->setFocus();
    QTest::keyClicks(f->EdConvenio->lineEdit(), QStringLiteral("UNIMED"));
    QApplication::processEvents();
    ASSERT_TRUE(ui::comboListOpen(f->EdConvenio));
    // One click of the mouse on the button, delivered as the window system
    // does: to the window, where the open list holds the mouse.
    QTest::mouseClick(f->windowHandle(), Qt::LeftButton, Qt::NoModifier, f->BtConfirmar->mapTo(f, f->BtConfirmar->rect().center()));
    QApplication::processEvents();
    EXPECT_FALSE(ui::comboListOpen(f->EdConvenio));
    EXPECT_EQ(responder.last(), QStringLiteral("Cadastrado efetuado com sucesso."));
    EXPECT_EQ(count(QStringLiteral("pacientes where nome = 'CLIQUE UNICO' and convenio = 'UNIMED'")), 1);
}

// The form holds a patient on UNIMED while another workstation renames the
// plan (UNIMED RIO) or merges it into AMIL. The form's next save (a city
// typed) writes the city, registers no plan of the old name and leaves the
// patient on the renamed or merged-into plan: a plan box the user never
// touched writes nothing. A plan the user chose in the list and another
// workstation renamed since is saved by its name now.
TEST_F(FormaPacienteTest, APlanRenamedOrMergedElsewhereWhileTheFormHoldsThePatientIsNotRegisteredAgain)
{
    auto outra = testenv::secondConnection(path);
    const struct
    {
        const char *nome;
        bool funde;
        bool escolhido;  // the user chose UNIMED in the list (she had none)
        const char *fica;
    } casos[] = {
        {"renamed, box untouched", false, false, "UNIMED RIO"},
        {"merged, box untouched", true, false, "AMIL"},
        {"renamed after the user chose it", false, true, "UNIMED RIO"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("delete from convenios where cod_convenio >= 0"));
        const int unimed = convenio(QStringLiteral("UNIMED"));
        const int amil = convenio(QStringLiteral("AMIL"));
        const int p = paciente(QStringLiteral("DORA %1").arg(c.nome).toUpper(), QStringLiteral("convenio"),
                               c.escolhido ? QStringLiteral("''") : QStringLiteral("'UNIMED'"));
        responder.clear();
        TFCad_Pacientes *f = abre(p);
        if (c.escolhido) {
            f->EdConvenio->showPopup();
            QApplication::processEvents();
            const int i = f->EdConvenio->findText(QStringLiteral("UNIMED"));
            ASSERT_GE(i, 0);
            const QRect r = f->EdConvenio->view()->visualRect(f->EdConvenio->model()->index(i, 0));
            QTest::mouseClick(f->EdConvenio->view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            QApplication::processEvents();
        }
        ASSERT_EQ(f->EdConvenio->currentText(), QStringLiteral("UNIMED"));
        {
            db::Transaction t(outra.get());
            const QStringList sql =
                c.funde ? QStringList{QStringLiteral("update agenda set cod_convenio = %1 where cod_convenio = %2").arg(amil).arg(unimed),
                                      QStringLiteral("update pacientes set convenio = 'AMIL' where convenio = 'UNIMED'"),
                                      QStringLiteral("delete from convenios where cod_convenio = %1").arg(unimed)}
                        : QStringList{QStringLiteral("update convenios set convenio = 'UNIMED RIO' where cod_convenio = %1").arg(unimed),
                                      QStringLiteral("update pacientes set convenio = 'UNIMED RIO' where convenio = 'UNIMED' and cod > 0")};
            for (const QString &s : sql) {
                db::Query q(&t);
                q.setSql(s);
                q.execSql();
            }
            t.commit();
        }
        f->edcidade->setText(QStringLiteral("CURITIBA"));
        f->BtConfirmar->click();
        EXPECT_TRUE(responder.shown().isEmpty()) << responder.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(count(QStringLiteral("convenios where convenio = 'UNIMED'")), 0);
        EXPECT_EQ(scalar(QStringLiteral("select cidade || '|' || convenio from pacientes where cod = %1").arg(p)).toString(),
                  QStringLiteral("CURITIBA|") + QString::fromUtf8(c.fica));
    }
}
