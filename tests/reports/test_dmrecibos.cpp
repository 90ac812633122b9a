/*
 * Calls the receipts writer DmRecibos directly and checks the rows it leaves in the database.
 * Insere_Altera inserts or updates and returns the key; Get_Max_Info returns a doctor's last
 * signature or city. The tests cover rounding amounts to cents, storing 1900-01-01 as a null date,
 * updating by key and returning -2 without one, throwing ERangeError for amounts too large to
 * print in words, the key of an insert while another workstation inserts, and how the optional
 * LoadedRow copy makes a second save keep another workstation's correction.
 */
#include "recibos_fixture.h"
#include "core/futil/futil.h"
#include "platform/db/loadedrow.h"

// ---------------------------------------------------------------- writer

TEST_F(RecibosTest, WriterStoresTheAmountInCentsAndAnOldDateAsNull)
{
    // Each case holds the amount passed, the amount expected in the row, the date, and whether the
    // stored date must be null.
    const struct { const char *nome; double valor; double gravado; QDate data; bool dataNula; } casos[] = {
        {"whole", 150, 150, QDate(2019, 3, 1), false},
        {"three decimals round up", 12.349 + 0.002, 12.35, QDate(2019, 3, 1), false},
        {"three decimals round down", 99.994, 99.99, QDate(2019, 3, 1), false},
        {"sum that is not exact in binary", 0.1 + 0.2, 0.3, QDate(2019, 3, 1), false},
        {"1900-01-01 is no date", 10, 10, QDate(1900, 1, 1), true},
        {"1900-01-02 is kept", 10, 10, QDate(1900, 1, 2), false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const int key = DmRecibos->Insere_Altera(false, true, false, -1, 42, drJoao, c.valor,
                                                 QDateTime(c.data, QTime(0, 0)), QStringLiteral("CURITIBA"),
                                                 QStringLiteral("PAGADOR"), QStringLiteral("CONSULTA"),
                                                 QStringLiteral("DR JOAO"), QStringLiteral("123.456.789-09"));
        ASSERT_GT(key, 0);
        // The returned key is the newest row's own key.
        EXPECT_EQ(scalar(QStringLiteral("select max(cod_recibo) from recibos")).toInt(), key);
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select valor from recibos where cod_recibo = %1").arg(key)).toDouble(),
                         c.gravado);
        EXPECT_EQ(scalar(QStringLiteral("select data from recibos where cod_recibo = %1").arg(key)).isNull(), c.dataNula);
        // Appointment 42, the doctor and the CPF are stored exactly as passed.
        EXPECT_EQ(scalar(QStringLiteral("select cod_agenda || '/' || cod_medico || '/' || cpf from recibos where cod_recibo = %1")
                             .arg(key))
                      .toString(),
                  QStringLiteral("42/%1/123.456.789-09").arg(drJoao));
    }
}

TEST_F(RecibosTest, WriterUpdatesByKeyAndRefusesAnUpdateWithoutOne)
{
    const int key = recibo(drJoao, QDate(2019, 3, 5), 100, QStringLiteral("ANTES"));
    const int outro = recibo(drJoao, QDate(2019, 3, 6), 200, QStringLiteral("OUTRO"));
    // With the third flag set and a real key, the writer updates that row, changing even its
    // doctor, and returns the same key.
    EXPECT_EQ(DmRecibos->Insere_Altera(false, true, true, key, -1, drAna, 80.5, QDateTime(QDate(2019, 4, 1), QTime(0, 0)),
                                       QStringLiteral("LONDRINA"), QStringLiteral("DEPOIS"), QStringLiteral("EXAME"),
                                       QStringLiteral("DRA ANA"), QString()),
              key);
    EXPECT_EQ(scalar(QStringLiteral("select para || '/' || cidade || '/' || referencia || '/' || cod_medico from recibos where cod_recibo = %1")
                         .arg(key))
                  .toString(),
              QStringLiteral("DEPOIS/LONDRINA/EXAME/%1").arg(drAna));
    // The other receipt is untouched, so the update is limited to its key.
    EXPECT_EQ(scalar(QStringLiteral("select para from recibos where cod_recibo = %1").arg(outro)).toString(),
              QStringLiteral("OUTRO"));

    // Both -1 and 0 count as no key: the update is refused with -2 and nothing is written.
    for (int semChave : {-1, 0}) {
        SCOPED_TRACE(semChave);
        EXPECT_EQ(DmRecibos->Insere_Altera(false, true, true, semChave, -1, drAna, 1, QDateTime::currentDateTime(),
                                           QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("X"),
                                           QStringLiteral("X"), QString()),
                  -2);
    }
    EXPECT_EQ(recibos_gravados(), 2);
}

TEST_F(RecibosTest, WriterRefusesAnAmountItCouldNotPrintInWords)
{
    struct Caso { const char *nome; double valor; bool gravado; };
    // The first amount is the largest accepted. One cent more, five billion and a negative amount
    // must throw before any row is written.
    const Caso casos[] = {
        {"the largest amount", 4294967295.99, true},
        {"one cent more", 4294967296.00, false},
        {"five billion", 5000000000.0, false},
        {"negative", -0.5, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const int antes = recibos_gravados();
        auto grava = [&] {
            return DmRecibos->Insere_Altera(false, true, false, -1, -1, drJoao, c.valor,
                                            QDateTime(QDate(2019, 3, 1), QTime(0, 0)), QStringLiteral("CURITIBA"),
                                            QStringLiteral("PAGADOR"), QStringLiteral("CONSULTA"),
                                            QStringLiteral("DR JOAO"), QString());
        };
        if (c.gravado) {
            EXPECT_GT(grava(), 0);
            EXPECT_EQ(recibos_gravados(), antes + 1);
            continue;
        }
        try {
            grava();
            // Reaching this line means the writer returned instead of throwing.
            ADD_FAILURE() << "written";
        } catch (const ERangeError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_EQ(recibos_gravados(), antes);
    }
}

TEST_F(RecibosTest, LastSignatureAndCityComeFromTheDoctorsNewestReceipt)
{
    // With no receipt for the doctor, both the signature (1) and the city (2) come back empty.
    EXPECT_EQ(DmRecibos->Get_Max_Info(drJoao, 1), QString());
    EXPECT_EQ(DmRecibos->Get_Max_Info(drJoao, 2), QString());
    recibo(drJoao, QDate(2019, 5, 1), 10, QStringLiteral("A"), QStringLiteral("DR JOAO S"), QStringLiteral("CURITIBA"));
    recibo(drJoao, QDate(2019, 1, 1), 10, QStringLiteral("B"), QStringLiteral("JOAO SILVA"), QStringLiteral("MARINGA"));
    recibo(drAna, QDate(2019, 9, 1), 10, QStringLiteral("C"), QStringLiteral("DRA ANA"), QStringLiteral("LONDRINA"));
    // The newest is the highest key, whatever the receipt's date.
    EXPECT_EQ(DmRecibos->Get_Max_Info(drJoao, 1), QStringLiteral("JOAO SILVA"));
    EXPECT_EQ(DmRecibos->Get_Max_Info(drJoao, 2), QStringLiteral("MARINGA"));
    // Kind 7 gives the same city as kind 2.
    EXPECT_EQ(DmRecibos->Get_Max_Info(drJoao, 7), QStringLiteral("MARINGA"));
    // Each doctor's own newest receipt is used, not the overall newest.
    EXPECT_EQ(DmRecibos->Get_Max_Info(drAna, 1), QStringLiteral("DRA ANA"));
}

TEST_F(RecibosTest, TheKeyOfAnInsertIsItsOwnWhileAnotherWorkstationInsertsToo)
{
    // The second flag is false here, and the test commits Trans_Up itself after the other
    // workstation's commit.
    const int nosso = DmRecibos->Insere_Altera(false, false, false, -1, -1, drJoao, 10,
                                               QDateTime(QDate(2019, 3, 1), QTime(0, 0)), QStringLiteral("A"),
                                               QStringLiteral("DESTA ESTACAO"), QStringLiteral("R"),
                                               QStringLiteral("S"), QString());
    // Another workstation inserts and commits a receipt meanwhile.
    testenv::OtherWorkstation outra(path);
    outra.execute(QStringLiteral("insert into recibos (para, cod_medico, valor) values ('DA OUTRA', %1, 5)").arg(drAna));
    outra.transaction.commit();
    DmDB->Trans_Up.commit();
    // The returned key points to this workstation's row, not to the one inserted meanwhile.
    EXPECT_EQ(scalar(QStringLiteral("select para from recibos where cod_recibo = %1").arg(nosso)).toString(),
              QStringLiteral("DESTA ESTACAO"));
    // The other workstation's row got a higher key than ours.
    EXPECT_LT(nosso, scalar(QStringLiteral("select max(cod_recibo) from recibos")).toInt());
}

// A receipt inserted through a dialog's loaded copy and saved again by the
// same dialog (printed again after a failed print): the copy stands for the
// row as inserted, so the second save writes only what was changed since,
// and a correction another workstation made meanwhile stays.
TEST_F(RecibosTest, AfterAnInsertTheLoadedCopyIsTheRowAsInsertedAndASecondSaveKeepsACorrectionElsewhere)
{
    // Insere_Altera fills copia with the key and the values as written, and the second save
    // compares against that copy.
    db::LoadedRow copia;
    auto grava = [&](bool alterar, int key, double valor) {
        return DmRecibos->Insere_Altera(false, true, alterar, key, 77, drJoao, valor,
                                        QDateTime(QDate(2019, 3, 1), QTime(0, 0)), QStringLiteral("CURITIBA"),
                                        QStringLiteral("PAGADOR ERRADO"), QStringLiteral("CONSULTA"),
                                        QStringLiteral("DR JOAO"), QString(), &copia);
    };
    const int key = grava(false, -1, 90);
    ASSERT_GT(key, 0);
    // The copy holds exactly one key column, and its value is the new key.
    ASSERT_EQ(copia.key().size(), 1);
    EXPECT_EQ(copia.key()[0].second.toInt(), key);
    EXPECT_EQ(copia.loaded(QStringLiteral("PARA")).toString(), QStringLiteral("PAGADOR ERRADO"));
    testenv::OtherWorkstation outra(path);
    // Meanwhile the other workstation corrects the payer and sets a CPF.
    outra.execute(QStringLiteral("update recibos set para = 'PAGADOR CERTO', cpf = '529.982.247-25' where cod_recibo = %1")
                      .arg(key));
    outra.transaction.commit();

    // The second save passes the same wrong payer and a new amount, 95. The payer is unchanged
    // since the copy, so the correction stays; the amount changed, so it is written.
    EXPECT_EQ(grava(true, key, 95), key);
    EXPECT_EQ(scalar(QStringLiteral("select para || '|' || cpf from recibos where cod_recibo = %1").arg(key)).toString(),
              QStringLiteral("PAGADOR CERTO|529.982.247-25"));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select valor from recibos where cod_recibo = %1").arg(key)).toDouble(), 95);
}
