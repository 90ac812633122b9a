// A Vorn connection that fails keeps its reason, in the program's words, for
// the screen that tells the user.
#include "patients/dmvorn.h"
#include "platform/db/dberror.h"
#include "tests/support/vornenv.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(VornMotivo, AFailedConnectionKeepsItsReasonInTheProgramsWords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = testenv::freshVornDatabase(dir.path());
    TDmVorn d;
    d.Configura({dir.path() + QStringLiteral("/nao_existe.fdb"), QString(), testenv::kVornPassword},
                QStringLiteral("outra"));
    EXPECT_FALSE(d.Conecta());
    EXPECT_EQ(d.Motivo_Falha(), db::DbError::fileErrorMessage(false));
    d.Configura({path, QString(), testenv::kVornPassword}, QStringLiteral("outra"));
    EXPECT_TRUE(d.Conecta());
    EXPECT_TRUE(d.Motivo_Falha().isEmpty());
}
