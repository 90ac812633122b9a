// A form's fields bound to what it loaded: the one display of a refusal, the
// box a deliberate save asks before writing over a value its user was never
// shown, and "Usar o gravado lá", which takes what is stored now.
#include "dbfixture.h"
#include "platform/db/loadedrow.h"
#include "platform/db/unitofwork.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/rowbinding.h"
#include "responder.h"
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace {

class RowBindingTest : public ScratchDb
{
protected:
    void SetUp() override
    {
        ScratchDb::SetUp();
        db::Transaction tr(&database);
        id = db::firstValue(tr, QStringLiteral("insert into T (NOME, VALOR) values ('MARIA', 10) returning ID"), {})
                 .toInt();
        tr.commit();
        nome = new QLineEdit(&form);
        row = db::LoadedRow(QStringLiteral("T"), {{QStringLiteral("ID"), id}});
        row.load(QStringLiteral("NOME"), QStringLiteral("MARIA"));
        nome->setText(QStringLiteral("MARIA"));
        binding.setDatabase(&database);
        binding.bind(&row, QStringLiteral("NOME"), nome, QStringLiteral("Nome"));
    }
    void elsewhere(const QString &value)
    {
        db::Database other;
        other.setDatabaseName(path);
        other.setPassword(QStringLiteral("x"));
        other.open();
        db::Transaction tr(&other);
        db::executeStatement(tr, QStringLiteral("update T set NOME = :n where ID = :id"),
                             {{QStringLiteral("n"), value}, {QStringLiteral("id"), id}});
        tr.commit();
    }
    QString stored()
    {
        db::Transaction tr(&database);
        return db::firstValue(tr, QStringLiteral("select NOME from T where ID = :id"), {{QStringLiteral("id"), id}})
            .toString();
    }
    // The timer's save meets the other workstation's value: refused, the
    // copy refreshed, the field marked; nobody told.
    void refusedByTheTimer()
    {
        binding.read();
        db::Transaction tr(&database);
        ASSERT_EQ(row.writeRefreshing(tr, db::LoadedRow::Intent::Automatic), db::RowWrite::ChangedElsewhere);
        tr.commit();
        binding.showMarks();
    }
    db::RowWrite deliberateSave()
    {
        binding.read();
        db::Transaction tr(&database);
        const db::RowWrite w = row.write(tr, db::LoadedRow::Intent::Deliberate);
        tr.commit();
        return w;
    }

    int id = 0;
    QWidget form;
    QLineEdit *nome = nullptr;
    db::LoadedRow row;
    ui::RowBinding binding;
    ScriptedResponder responder;
};

const QString kPergunta = QStringLiteral(
    "Alterado também em outro computador: Nome (gravado lá: %1). Gravar o que você digitou no lugar do que está "
    "gravado lá? Não: nada é gravado, e o que você digitou continua marcado na tela.");

} // namespace

// A status line is no box: the save the user makes next asks, naming the
// field with what is stored there now; "Não" writes nothing and keeps his
// value marked, "Sim" lets the save write it.
TEST_F(RowBindingTest, ADeliberateSaveAsksBeforeWritingOverAValueItsUserWasNotShown)
{
    nome->setText(QStringLiteral("ANA"));
    elsewhere(QStringLiteral("BIA"));
    refusedByTheTimer();
    EXPECT_TRUE(ui::isConflictMarked(nome));
    EXPECT_EQ(binding.refusalText(db::RowWrite::ChangedElsewhere, QStringLiteral("Este paciente")),
              QStringLiteral("Este paciente foi alterado em outro computador; nada foi gravado. Alterado nos dois "
                             "computadores: Nome (gravado lá: BIA). O que você digitou continua marcado na tela, ao "
                             "lado do que foi gravado lá; confirme de novo para gravar o seu, ou fique com o que foi "
                             "gravado lá."));

    responder.answerNo();
    EXPECT_FALSE(binding.confirmOverwrite(&form));
    EXPECT_EQ(responder.texts(), QStringList{kPergunta.arg(QStringLiteral("BIA"))});
    EXPECT_EQ(nome->text(), QStringLiteral("ANA"));
    EXPECT_TRUE(ui::isConflictMarked(nome));
    EXPECT_EQ(deliberateSave(), db::RowWrite::NothingChanged);
    EXPECT_EQ(stored(), QStringLiteral("BIA"));

    // Asked again, now with what a third workstation stored meanwhile.
    elsewhere(QStringLiteral("CAROL"));
    responder.clear();
    responder.answerYes();
    EXPECT_TRUE(binding.confirmOverwrite(&form));
    EXPECT_EQ(responder.texts(), QStringList{kPergunta.arg(QStringLiteral("CAROL"))});
    EXPECT_EQ(deliberateSave(), db::RowWrite::Written);
    EXPECT_EQ(stored(), QStringLiteral("ANA"));
}

// A refusal shown in a box tells: the next save asks nothing and writes.
TEST_F(RowBindingTest, ARefusalShownInABoxCountsAsTold)
{
    nome->setText(QStringLiteral("ANA"));
    elsewhere(QStringLiteral("BIA"));
    refusedByTheTimer();
    binding.tellRefusal(db::RowWrite::ChangedElsewhere, QStringLiteral("Este paciente"), &form);
    EXPECT_EQ(responder.texts().size(), 1);
    responder.clear();
    EXPECT_TRUE(binding.confirmOverwrite(&form));
    EXPECT_EQ(responder.texts(), QStringList());
    EXPECT_EQ(deliberateSave(), db::RowWrite::Written);
    EXPECT_EQ(stored(), QStringLiteral("ANA"));
}

// "Usar o gravado lá" shows what is stored now and ends the conflict.
TEST_F(RowBindingTest, UsingTheStoredValueTakesWhatIsStoredNow)
{
    nome->setText(QStringLiteral("ANA"));
    elsewhere(QStringLiteral("BIA"));
    refusedByTheTimer();
    elsewhere(QStringLiteral("CAROL"));
    EXPECT_TRUE(binding.useStored());
    EXPECT_EQ(nome->text(), QStringLiteral("CAROL"));
    EXPECT_FALSE(ui::isConflictMarked(nome));
    EXPECT_EQ(binding.conflicts(), QStringList());
    EXPECT_EQ(deliberateSave(), db::RowWrite::NothingChanged);
    EXPECT_EQ(stored(), QStringLiteral("CAROL"));
}
