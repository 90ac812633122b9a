// The window placement file.
#include "input.h"
#include "platform/ui/formstorage.h"
#include <QCheckBox>
#include <QFile>
#include <QScreen>
#include <QWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty string, so checks on its text fail instead of
    // crashing.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

void writeAll(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // The ASSERT returns only from this helper; the calling test goes on after a failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Each test gets its own temporary folder, so no file from an earlier test is seen.
class Placement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The storage is pointed at the file before any save or restore. The form's object name is
        // the section name while no section is set.
        file = dir.filePath(QStringLiteral("estacao_form_principal.ini"));
        storage.setIniFileName(file);
        form.setObjectName(QStringLiteral("FPrincipal"));
    }
    QTemporaryDir dir;
    QString file;
    ui::FormStorage storage;
    QWidget form;
};

TEST_F(Placement, WritesTheSectionInTheIniLayout)
{
    // NormPos is left,top,right,bottom with right and bottom exclusive: 30+640=670 and 40+480=520.
    // Lines end in CR LF, ShowCmd 1 is the normal state, all four MinMaxPos values are -1, and
    // PixelsPerInch is the form's logical DPI.
    form.setGeometry(30, 40, 640, 480);
    ASSERT_TRUE(storage.save(&form));
    EXPECT_EQ(readAll(file), QStringLiteral("[FPrincipal]\r\n"
                                            "Flags=0\r\n"
                                            "ShowCmd=1\r\n"
                                            "MinMaxPos=-1,-1,-1,-1\r\n"
                                            "NormPos=30,40,670,520\r\n"
                                            "PixelsPerInch=%1\r\n")
                                 .arg(form.logicalDpiX()));
}

TEST_F(Placement, RoundTripKeepsOtherSectionsAndTheNormalRectangle)
{
    // The file has one section before the form's and one after it, and the form's section holds a
    // stale key "Velha". Saving must rewrite only the middle section, in place, and drop the stale
    // key.
    writeAll(file, "[Outra]\r\nChave=valor\r\n\r\n[FPrincipal]\r\nShowCmd=1\r\nNormPos=1,1,2,2\r\nVelha=1\r\n[Fim]\r\nX=1\r\n");
    form.setGeometry(50, 60, 700, 500);
    input::activate(&form);
    // Shown maximized, the form saves ShowCmd 3, while NormPos keeps the normal rectangle, not the
    // maximized one.
    form.showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(storage.save(&form));
    const QString text = readAll(file);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Outra]\r\nChave=valor\r\n\r\n[FPrincipal]\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nShowCmd=3\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("Velha")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("[Fim]\r\nX=1\r\n")));
    // The lookup uses lower-case names, so readValue matches sections and keys whatever their
    // letter case. Right and bottom are QRect's right()+1 and bottom()+1.
    EXPECT_EQ(ui::FormStorage::readValue(file, QStringLiteral("fprincipal"), QStringLiteral("normpos")),
              QStringLiteral("%1,%2,%3,%4")
                  .arg(form.normalGeometry().left())
                  .arg(form.normalGeometry().top())
                  .arg(form.normalGeometry().right() + 1)
                  .arg(form.normalGeometry().bottom() + 1));

    // A new widget of the same name gets back the maximized state and the normal size.
    QWidget again;
    again.setObjectName(QStringLiteral("FPrincipal"));
    ASSERT_TRUE(storage.restore(&again));
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(again.geometry().size(), form.normalGeometry().size());
}

TEST_F(Placement, ShowCommandsRestoreTheirState)
{
    const struct
    {
        // ShowCmd 1, 2 and 3 give no state, minimized and maximized. In every case NormPos
        // 10,20,610,420 must come back as a 600x400 rectangle at 10,20, whatever the state.
        const char *showCmd;
        Qt::WindowStates state;
    } cases[] = {
        {"1", Qt::WindowNoState},
        {"2", Qt::WindowMinimized},
        {"3", Qt::WindowMaximized},
    };
    for (const auto &c : cases) {
        writeAll(file, QByteArray("[FPrincipal]\r\nFlags=0\r\nShowCmd=") + c.showCmd +
                           "\r\nMinMaxPos=-1,-1,-1,-1\r\nNormPos=10,20,610,420\r\nPixelsPerInch=96\r\n");
        QWidget w;
        w.setObjectName(QStringLiteral("FPrincipal"));
        ASSERT_TRUE(storage.restore(&w));
        EXPECT_EQ(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), c.state) << c.showCmd;
        EXPECT_EQ(w.geometry(), QRect(10, 20, 600, 400)) << c.showCmd;
    }
}

// A placement kept for a bigger screen, or written by hand, comes within
// this one before the window takes it, however big its numbers.
TEST_F(Placement, EdgesBeyondTheScreenComeWithinIt)
{
    // In "wider than any integer", right minus left, 2147483647 − (−2147483648), does not fit in
    // an int. The window must still end inside the screen's available area.
    const struct
    {
        const char *nome;
        const char *normPos;
    } cases[] = {
        {"2147483647 x 2147483647", "0,0,2147483647,2147483647"},
        {"far off to the left and above", "-2147483648,-2147483648,-2147483000,-2147483000"},
        {"wider than any integer", "-2147483648,0,2147483647,100"},
        {"far off to the right and below", "2147483000,2147483000,2147483647,2147483647"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        writeAll(file, QByteArray("[FPrincipal]\r\nShowCmd=1\r\nNormPos=") + c.normPos + "\r\n");
        QWidget w;
        w.setObjectName(QStringLiteral("FPrincipal"));
        ASSERT_TRUE(storage.restore(&w));
        const QRect sala = w.screen()->availableGeometry();
        EXPECT_TRUE(sala.contains(w.geometry())) << w.geometry().x() << "," << w.geometry().y() << " "
                                                 << w.geometry().width() << "x" << w.geometry().height();
    }
}

TEST_F(Placement, MissingOrForeignFileLeavesTheFormAlone)
{
    form.setGeometry(5, 6, 300, 200);
    // restore returns false when there is no file, when the file lacks this form's section, or
    // when NormPos does not parse. In each case geometry and state stay as they were.
    EXPECT_FALSE(storage.restore(&form));  // no file yet
    writeAll(file, "[OutroForm]\r\nShowCmd=3\r\nNormPos=1,2,3,4\r\n");
    EXPECT_FALSE(storage.restore(&form));
    writeAll(file, "[FPrincipal]\r\nNormPos=lixo\r\n");
    EXPECT_FALSE(storage.restore(&form));
    EXPECT_EQ(form.geometry(), QRect(5, 6, 300, 200));
    EXPECT_FALSE(form.windowState() & Qt::WindowMaximized);

    // A section of its own name when one is set.
    storage.setIniSection(QStringLiteral("Janela"));
    ASSERT_TRUE(storage.save(&form));
    EXPECT_TRUE(readAll(file).contains(QStringLiteral("[Janela]\r\nFlags=0\r\nShowCmd=1\r\n")));
}

} // namespace

namespace {

// A form with two ticks kept beside its placement, ticked by default.
class StoredTicks : public ::testing::Test
{
protected:
    // addStoredProp registers each box's "Checked" property. The keys are written as
    // objectName.property in the order the boxes were added. Both boxes are ticked beforehand.
    void SetUp() override
    {
        file = dir.filePath(QStringLiteral("estacao_form_cad_paciente.ini"));
        form.setObjectName(QStringLiteral("FCad_Pacientes"));
        manual = new QCheckBox(&form);
        manual->setObjectName(QStringLiteral("Ckmanual"));
        manual->setChecked(true);
        agenda = new QCheckBox(&form);
        agenda->setObjectName(QStringLiteral("CkAgenda"));
        agenda->setChecked(true);
        storage.setIniFileName(file);
        storage.addStoredProp(manual, QStringLiteral("Checked"));
        storage.addStoredProp(agenda, QStringLiteral("Checked"));
    }
    QTemporaryDir dir;
    QString file;
    QWidget form;
    QCheckBox *manual = nullptr, *agenda = nullptr;
    ui::FormStorage storage;
};

TEST_F(StoredTicks, AnUntickedBoxComesBackUntickedWithThePlacementBesideIt)
{
    // Another form's section is already in the file. Save leaves it first and adds this form's
    // section after it.
    writeAll(file, "[FPrincipal]\r\nShowCmd=3\r\n");
    form.setGeometry(30, 40, 500, 300);
    manual->setChecked(false);
    ASSERT_TRUE(storage.save(&form));
    const QString text = readAll(file);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[FPrincipal]\r\nShowCmd=3\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[FCad_Pacientes]\r\nFlags=0\r\nShowCmd=1\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("NormPos=30,40,530,340\r\n")));
    // The stored ticks follow the placement lines as True or False.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Ckmanual.Checked=False\r\nCkAgenda.Checked=True\r\n"))) << text.toStdString();

    // The form of the next run starts with its defaults and gets the ticks back.
    manual->setChecked(true);
    // The box and the geometry are changed before restore, so the assertions show restore setting
    // both from the file.
    form.setGeometry(0, 0, 100, 100);
    ASSERT_TRUE(storage.restore(&form));
    EXPECT_FALSE(manual->isChecked());
    EXPECT_TRUE(agenda->isChecked());
    EXPECT_EQ(form.geometry(), QRect(30, 40, 500, 300));

    // Saving again rewrites the section, not a second copy of it.
    manual->setChecked(true);
    ASSERT_TRUE(storage.save(&form));
    // The header and the key each appear once after a second save.
    EXPECT_EQ(readAll(file).count(QStringLiteral("[FCad_Pacientes]")), 1);
    EXPECT_EQ(readAll(file).count(QStringLiteral("Ckmanual.Checked=")), 1);
    EXPECT_EQ(ui::FormStorage::readValue(file, QStringLiteral("FCad_Pacientes"), QStringLiteral("Ckmanual.Checked")),
              QStringLiteral("True"));
}

TEST_F(StoredTicks, AMissingOrDamagedFileGivesTheDefaults)
{
    static const char kLixo[] = "\x00\xff[\x01=\x02\r\n\xfe]]==";
    const struct
    {
        const char *name;
        QByteArray content;  // empty: no file at all
    } cases[] = {
        {"no file", {}},
        {"another form's section only", "[FPrincipal]\r\nCkmanual.Checked=False\r\n"},
        {"values that are not ticks", "[FCad_Pacientes]\r\nCkmanual.Checked=talvez\r\nCkAgenda.Checked=\r\n"},
        {"keys without values", "[FCad_Pacientes]\r\nCkmanual.Checked\r\nCkAgenda.Checked\r\n"},
        {"a cut file", "[FCad_Pacientes]\r\nFlags=0\r\nShowCmd=1\r\nNormPos=1,2"},
        {"binary garbage", QByteArray(kLixo, sizeof kLixo - 1)},
    };
    // For every case both boxes start unticked. When the file gives no usable True or False,
    // restore must set them back to the ticked state they had when registered in SetUp, whatever
    // it returns.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        if (!c.content.isEmpty())
            writeAll(file, c.content);
        // Unticked by the run before: the defaults come back.
        manual->setChecked(false);
        agenda->setChecked(false);
        storage.restore(&form);
        EXPECT_TRUE(manual->isChecked());
        EXPECT_TRUE(agenda->isChecked());
    }
    // A damaged file is repaired by the next save.
    manual->setChecked(false);
    // The file still holds the last case's content here. Save replaces it, and restore then reads
    // the unticked box back.
    ASSERT_TRUE(storage.save(&form));
    manual->setChecked(true);
    storage.restore(&form);
    EXPECT_FALSE(manual->isChecked());
}

TEST_F(StoredTicks, ABoxLeftAloneKeepsWhatTheFileHolds)
{
    manual->setChecked(false);
    agenda->setChecked(false);
    ASSERT_TRUE(storage.save(&form));

    // This time the agenda box is not ours to keep: its stored tick stays,
    // and restoring does not touch the box.
    manual->setChecked(true);
    agenda->setChecked(true);
    // A box listed in the second argument is left out. Save keeps its stored value (False), and
    // restore does not touch the box. A restore without the list sets the box from the file again.
    ASSERT_TRUE(storage.save(&form, {agenda}));
    EXPECT_TRUE(readAll(file).contains(QStringLiteral("Ckmanual.Checked=True\r\nCkAgenda.Checked=False\r\n")));
    agenda->setChecked(true);
    storage.restore(&form, {agenda});
    EXPECT_TRUE(agenda->isChecked());
    storage.restore(&form);
    EXPECT_FALSE(agenda->isChecked());
}

TEST_F(StoredTicks, SavingOnlyTheTicksKeepsThePlacementLines)
{
    writeAll(file, "[FCad_Pacientes]\r\nFlags=0\r\nShowCmd=3\r\nNormPos=1,2,300,400\r\nCkAgenda.Checked=True\r\n\r\n[Outra]\r\nX=1\r\n");
    agenda->setChecked(false);
    // saveProps rewrites only the tick keys. The placement lines and the other section stay as
    // they were, the missing Ckmanual key goes in before CkAgenda in registration order, and the
    // blank line before [Outra] is dropped.
    ASSERT_TRUE(storage.saveProps(&form));
    EXPECT_EQ(readAll(file), QStringLiteral("[FCad_Pacientes]\r\nFlags=0\r\nShowCmd=3\r\nNormPos=1,2,300,400\r\n"
                                            "Ckmanual.Checked=True\r\nCkAgenda.Checked=False\r\n[Outra]\r\nX=1\r\n"));
    agenda->setChecked(true);
    // restoreProps reads the tick back from the file, so the box becomes unticked again.
    storage.restoreProps(&form);
    EXPECT_FALSE(agenda->isChecked());
}

} // namespace
