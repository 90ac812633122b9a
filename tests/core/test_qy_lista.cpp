// The list driver: filter and order lines, the current row kept across
// reloads, the row count on the server.
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "tests/support/testenv.h"
#include <QGroupBox>
#include <QLabel>
#include <QTableView>

class QyLista : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db::Query ins(&dm->Trans_Up);
        ins.setSql(QStringLiteral("insert into EXAMES (NOME) values (:nome)"));
        for (const char *n : {"ECG", "HOLTER", "MAPA", "RAIO X", "D'ÁVILA TESTE"}) {
            ins.setParam(QStringLiteral("nome"), QString::fromUtf8(n));
            ins.execSql();
        }
        dm->Trans_Up.commit();
        list = std::make_unique<db::Query>(&dm->Trans);
        list->setSqlLines({QStringLiteral("select COD_EXAME, NOME from EXAMES e"), QStringLiteral(" where 1=1"),
                           QStringLiteral(" order by NOME")});
    }
    void TearDown() override
    {
        list.reset();
        DbTest::TearDown();
    }
    int load(const QString &filter, QLabel *label = nullptr, QWidget *memo = nullptr, QTableView *grid = nullptr)
    {
        return util->SQL_Open_Qy_Lista(QStringLiteral("e.COD_EXAME"), {QStringLiteral(" where 1=1") + filter},
                                       QStringLiteral(" order by NOME"), list.get(), {1}, 2, grid, label, memo);
    }
    QString current() const { return list->field(QStringLiteral("NOME")).asString(); }
    std::unique_ptr<db::Query> list;
};

TEST_F(QyLista, ReloadKeepsTheCurrentRowByKeyOrByRowNumber)
{
    EXPECT_EQ(load(QString()), 6);
    ASSERT_TRUE(list->locate(QStringLiteral("NOME"), QStringLiteral("MAPA")));
    const int rowOfMapa = list->recNo();

    // Still in the result: the same record, wherever it now is.
    EXPECT_EQ(load(QStringLiteral(" and NOME <> 'CONSULTA'")), 5);
    EXPECT_EQ(current(), QStringLiteral("MAPA"));
    EXPECT_NE(list->recNo(), rowOfMapa);

    // Dropped by the search: the same row number.
    const int row = list->recNo();
    EXPECT_EQ(load(QStringLiteral(" and NOME <> 'MAPA'")), 5);  // CONSULTA is back, MAPA gone
    EXPECT_EQ(list->recNo(), row);
    EXPECT_EQ(current(), QStringLiteral("HOLTER"));
}

TEST_F(QyLista, NoRowsShowsTheNoticeAndZero)
{
    QGroupBox box;
    auto *grid = new QTableView(&box);
    auto *busca = new QWidget(&box);
    busca->setObjectName(QStringLiteral("PnBusca"));
    busca->hide();
    db::QueryModel model(list.get());
    grid->setModel(&model);
    QLabel label, memo;
    memo.hide();

    EXPECT_EQ(load(QStringLiteral(" and 1=0"), &label, &memo, grid), 0);
    EXPECT_EQ(label.text(), QStringLiteral("0   "));
    EXPECT_FALSE(memo.isHidden());
    EXPECT_EQ(memo.text(), QStringLiteral(" A pesquisa foi concluída; não há resultados a serem exibidos."));
    EXPECT_FALSE(grid->updatesEnabled());  // stays detached
    EXPECT_TRUE(busca->isHidden());        // the animation is gone again

    EXPECT_EQ(load(QString(), &label, &memo, grid), 6);
    EXPECT_EQ(label.text(), QStringLiteral("6   "));
    EXPECT_TRUE(memo.isHidden());
    EXPECT_TRUE(grid->updatesEnabled());
    EXPECT_EQ(model.rowCount(), list->fetchedCount());
}

TEST_F(QyLista, ApostropheSearchAndOrderLineByPosition)
{
    // The order line (line 1) is empty here, so the filter is the last line:
    // the count drops the order line by its position and keeps the filter,
    // even though the filter mentions "order".
    list->setSqlLines({QStringLiteral("select COD_EXAME, NOME from EXAMES e"), QString(), QStringLiteral(" where 1=1")});
    QLabel label;
    auto run = [&](const QString &typed) {
        const QString filter = QStringLiteral(" where NOME <> 'border' and NOME starting with :busca");
        list->close();
        list->setSqlLine(2, filter);
        list->setParam(QStringLiteral("busca"), typed);
        return util->SQL_Open_Qy_Lista(QStringLiteral("e.COD_EXAME"), {filter}, QString(), list.get(), {2}, 1, nullptr,
                                       &label, nullptr);
    };
    EXPECT_EQ(run(QStringLiteral("D'Á")), 1);
    EXPECT_EQ(current(), QStringLiteral("D'ÁVILA TESTE"));
    EXPECT_EQ(label.text(), QStringLiteral("1   "));
    EXPECT_EQ(run(QStringLiteral("x' or '1'='1")), 0);
    EXPECT_EQ(run(QStringLiteral("RA")), 1);
    EXPECT_EQ(run(QString()), 6);
}

TEST_F(QyLista, CountsOnTheServerWithoutFetchingEveryRow)
{
    dm->Db.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 3000) do begin"
        " insert into EXAMES (NOME) values ('EXAME ' || :i); i = i + 1; end end"));
    int scrolls = 0;
    list->afterScroll = [&](db::Query &) { ++scrolls; };
    EXPECT_EQ(load(QString()), 3006);
    EXPECT_LT(list->fetchedCount(), 100);
    EXPECT_GT(scrolls, 0);
}

// A line the list query does not have (a screen's mistake): the load goes on
// with the lines that could be set, and the log names what was skipped.
TEST_F(QyLista, ALineTheQueryLacksIsLoggedAndTheLoadGoesOn)
{
    static QStringList avisos;
    avisos.clear();
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext &, const QString &m) {
        if (tipo == QtWarningMsg)
            avisos << m;
    });
    const int total = util->SQL_Open_Qy_Lista(QStringLiteral("e.COD_EXAME"), {QStringLiteral(" where NOME <> 'ECG'")},
                                              QStringLiteral(" order by NOME"), list.get(), {1}, 7, nullptr, nullptr,
                                              nullptr);
    qInstallMessageHandler(anterior);
    EXPECT_EQ(total, 5);
    EXPECT_EQ(avisos.filter(QStringLiteral("7")).size(), 1) << avisos.join(QLatin1Char('\n')).toStdString();
}

// A filter line the list query does not have, or more filters than lines:
// loaded, the list would show rows the user did not ask for. Nothing is
// loaded and the user is told, in the program's words.
TEST_F(QyLista, AFilterThatCannotBeSetLoadsNothingAndSaysSo)
{
    struct Caso
    {
        const char *nome;
        QStringList filtros;
        QList<int> linhas;
    };
    const Caso casos[] = {
        {"a filter line the query lacks", {QStringLiteral(" where NOME <> 'ECG'"), QStringLiteral(" and NOME <> 'MAPA'")},
         {1, 9}},
        {"more filters than lines", {QStringLiteral(" where NOME <> 'ECG'"), QStringLiteral(" and NOME <> 'MAPA'")}, {1}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QLabel label;
        try {
            const int total = util->SQL_Open_Qy_Lista(QStringLiteral("e.COD_EXAME"), c.filtros, QStringLiteral(" order by NOME"),
                                                      list.get(), c.linhas, 2, nullptr, &label, nullptr);
            ADD_FAILURE() << "loaded " << total << " rows with part of the filter";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("A pesquisa não foi feita: o filtro da lista não pôde ser montado."));
        }
        EXPECT_FALSE(list->active());
    }
}
