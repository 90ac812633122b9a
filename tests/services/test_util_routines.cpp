// The further routines of the utility service that this platform runs.
#include "tests/support/testenv.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/zip/archive.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Each expectation below pins one text or number helper to a fixed input, so a change in mapping,
// rounding or padding shows up as one failing comparison.
TEST(UtilText, CleaningPaddingAndNumberRoutines)
{
    // Limpa_Acentos maps each accented capital and small vowel and the cedilla to its plain
    // letter, the ordinal signs to a and o, and the superscript digits to plain digits, so here
    // every character keeps its place and the spaces stay.
    EXPECT_EQ(TFUtil_Textos::Limpa_Acentos(QStringLiteral("ÁÀÃÂÄ áàãâä ÉÈÊË éèêë ÍÌÎÏ íìîï ÓÒÕÔÖ óòõôö ÚÙÛÜ úùûü Çç ªº ¹²³")),
              QStringLiteral("AAAAA aaaaa EEEE eeee IIII iiii OOOOO ooooo UUUU uuuu Cc ao 123"));
    // Signs with no plain letter are dropped, not replaced: "2°C" becomes "2C", and the groups of
    // lone accents and of currency and not signs vanish, leaving the three spaces between "2C" and
    // "Sao".
    EXPECT_EQ(TFUtil_Textos::Limpa_Acentos(QStringLiteral("2°C ´`^~ ¢£¬ São")), QStringLiteral("2C   Sao"));
    // Limpa_Formatacao keeps only the digits of a formatted number: "123.456.789-09" loses its two
    // dots and dash and gives "12345678909".
    EXPECT_EQ(TFUtil_Textos::Limpa_Formatacao(QStringLiteral("123.456.789-09")), QStringLiteral("12345678909"));
    // Letters and digits survive; spaces, brackets, slashes, colons, underscore, equals and every
    // listed symbol are removed. Unlike Limpa_Acentos, the ordinal sign here is dropped rather
    // than turned into a letter, which is why the result ends in "rab".
    EXPECT_EQ(TFUtil_Textos::Limpa_Formatacao(QStringLiteral("(11) 9876-5432 / r:[a]{b}_=§ª;\"@$%¢£¬!?+*<>|\\º")),
              QStringLiteral("1198765432rab"));

    // Each row gives the text, the fill character, the target length, whether the fill goes on the
    // left, and the expected result.
    struct Pad { const char *text; char fill; int len; bool left; const char *expected; };
    // "12" zero-filled on the left to 5 gives "00012", space-filled on the right to 4 gives "12
    // ", a text longer than the target is cut to its first 4 characters, and an empty text becomes
    // all fill.
    const Pad pads[] = {{"12", '0', 5, true, "00012"}, {"12", ' ', 4, false, "12  "}, {"123456", '0', 4, true, "1234"},
                        {"", '*', 3, false, "***"}};
    for (const Pad &p : pads)
        EXPECT_EQ(TFUtil_Textos::Preenche_String(QString::fromLatin1(p.text), QLatin1Char(p.fill), p.len, p.left),
                  QString::fromLatin1(p.expected));

    // With the cents flag the value is scaled by 100 before rounding; without it the value is
    // rounded to a whole number.
    struct F2I { bool cents; double value; int expected; };
    // Traced: 1.15 in cents gives 115; 12.345 in cents is 1234.5 and rounds to 1235; 2.999 rounds
    // to 3; 7.49 to 7; and -1.5 in cents gives -150, so the sign is kept.
    const F2I f2i[] = {{true, 1.15, 115}, {true, 12.345, 1235}, {false, 2.999, 3}, {false, 7.49, 7}, {true, -1.5, -150}};
    for (const F2I &c : f2i)
        EXPECT_EQ(TFUtil_Numeros::FloatToInt(c.cents, c.value), c.expected) << c.value;

    // The first argument is the number of decimals: two pads 1234.5 to "1234.50", and zero rounds
    // 2.6 up to "3" with no decimal point.
    EXPECT_EQ(TFUtil_Numeros::RealToStr(2, 1234.5), QStringLiteral("1234.50"));
    EXPECT_EQ(TFUtil_Numeros::RealToStr(0, 2.6), QStringLiteral("3"));
    // TryStrToInt accepts a signed whole number and refuses both a decimal and letters.
    EXPECT_TRUE(TFUtil_Numeros::TryStrToInt(QStringLiteral("-42")));
    EXPECT_FALSE(TFUtil_Numeros::TryStrToInt(QStringLiteral("4.2")));
    EXPECT_FALSE(TFUtil_Numeros::TryStrToInt(QStringLiteral("abc")));
    // BlobToString ends every line, whether broken by CRLF or LF, with one space, the last line
    // included, so three lines give "um dois tres " with its trailing space.
    EXPECT_EQ(TFUtil_Textos::BlobToString(QStringLiteral("um\r\ndois\ntres")), QStringLiteral("um dois tres "));
}

// Applying Criptografar twice must give back the input, while one pass must change it; the texts
// include accented capitals and small letters, digits and a symbol.
TEST(UtilText, EncryptionIsItsOwnInverseAndHidesTheText)
{
    const QStringList texts{QStringLiteral("Senha Secreta 123"), QStringLiteral("ÁRVORE ação"), QStringLiteral("z9Z!")};
    for (const QString &t : texts) {
        const QString c = TFUtil_Textos::Criptografar(t);
        EXPECT_NE(c, t);
        EXPECT_EQ(TFUtil_Textos::Criptografar(c), t);
    }
    // Spaces around the text are ignored before encrypting, so a padded text and the bare one give
    // the same result.
    EXPECT_EQ(TFUtil_Textos::Criptografar(QStringLiteral("  ab  ")), TFUtil_Textos::Criptografar(QStringLiteral("ab")));
}

// Blocks are written in one order and read back in the same order from one buffer, then lengths
// that cannot be right are fed to the reader alone.
TEST(UtilStreams, BlocksRoundTripAndDamagedLengthsAreRefused)
{
    QByteArray data;
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    // A block goes out as a four-byte little-endian length followed by its bytes, which the check
    // on the first seven bytes pins: 3, 0, 0, 0 and then "abc".
    TFUtil_Arquivos::WriteMemoryStreamToStream(&out, QByteArray("abc"));
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The picture is written as a block after the bytes; the null picture after it leaves the
    // empty block the last read meets.
    TFUtil_Arquivos::WriteBitmapToStream(&out, &img);
    TFUtil_Arquivos::WriteBitmapToStream(&out, nullptr);
    out.close();
    EXPECT_EQ(data.left(7), QByteArray("\x03\x00\x00\x00" "abc", 7));

    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    QByteArray block;
    // Reads must follow the writing order: the byte block first, then the picture, whose size and
    // a middle pixel must survive.
    ASSERT_TRUE(TFUtil_Arquivos::ReadMemoryStreamFromStream(&in, block));
    EXPECT_EQ(block, QByteArray("abc"));
    QImage back;
    ASSERT_TRUE(TFUtil_Arquivos::ReadBitmapFromStream(&in, back));
    EXPECT_EQ(back.size(), QSize(3, 2));
    EXPECT_EQ(back.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_FALSE(TFUtil_Arquivos::ReadBitmapFromStream(&in, back));  // the empty block

    // The length written into the header and the number of bytes that really follow it.
    struct Damaged { qint32 length; int bytes; };
    // A negative length, a zero length and a length of 1000 with only 10 bytes behind it must each
    // make the read fail instead of producing a block.
    for (const Damaged &d : {Damaged{-5, 10}, Damaged{0, 10}, Damaged{1000, 10}}) {
        QByteArray bad(4, 0);
        // The length is stored little-endian, as the writer does, so only its value differs from a
        // good block.
        qToLittleEndian<qint32>(d.length, bad.data());
        bad += QByteArray(d.bytes, 'x');
        QBuffer b(&bad);
        b.open(QIODevice::ReadOnly);
        EXPECT_FALSE(TFUtil_Arquivos::ReadMemoryStreamFromStream(&b, block)) << d.length;
    }
}

TEST(UtilFiles, PictureIsFittedAndCentredOnAWhiteCanvas)
{
    QTemporaryDir dir;
    // Each case pairs a source size with the size the picture must take inside the 100 by 80
    // canvas: 400x100 is scaled by 100/400 to 100x25, 50x200 by 80/200 to 20x80, and 20x10 fits as
    // it is.
    struct Case { QSize source; QSize inner; };
    // A small picture stays at its size; a wide one fits the width; a tall one the height.
    const Case cases[] = {{{20, 10}, {20, 10}}, {{400, 100}, {100, 25}}, {{50, 200}, {20, 80}}};
    for (const Case &c : cases) {
        QImage src(c.source, QImage::Format_RGB32);
        src.fill(Qt::black);
        const QString from = dir.filePath(QStringLiteral("src.png"));
        src.save(from);
        const QString to = dir.filePath(QStringLiteral("sub/out.jpg"));
        // The arguments give height 80 and width 100, as the size check shows; the target folder
        // does not exist yet, so a picture of that size there means the routine creates the
        // folder.
        TFUtil_Arquivos::Ajusta_Figura(from, to, 80, 100);
        QImage out(to);
        ASSERT_EQ(out.size(), QSize(100, 80));
        const QPoint centre(50, 40);
        // The centre lies inside the black picture in every case; the checks use lightness
        // thresholds rather than exact colours because the result is saved as a JPEG.
        EXPECT_LT(out.pixelColor(centre).lightness(), 60);
        // Just outside the picture the canvas is white.
        const int left = (100 - c.inner.width()) / 2, top = (80 - c.inner.height()) / 2;
        // Traced for 400x100: left is 0, so there is no white band at the side, and top is (80 -
        // 25) / 2 = 27, so the pixel three rows above it, at row 24, must be white. For 20x10,
        // left is 40 and top 35.
        if (left > 2) {
            EXPECT_GT(out.pixelColor(left - 3, 40).lightness(), 200);
        }
        if (top > 2) {
            EXPECT_GT(out.pixelColor(50, top - 3).lightness(), 200);
        }
        // Two columns inside the computed left edge is already dark, which shows the picture is
        // centred and not shifted.
        EXPECT_LT(out.pixelColor(left + 2, 40).lightness(), 80);
    }
}

// A file with the UTF-16 mark, one without it and one too short are read in turn into the same
// list.
TEST(UtilFiles, UnicodeFilesAreReadAsTextAndShortOnesIgnored)
{
    QTemporaryDir dir;
    const QString u16 = dir.filePath(QStringLiteral("u16.txt"));
    {
        QFile f(u16);
        f.open(QIODevice::WriteOnly);
        // FF FE marks UTF-16 little-endian text; the name and a CRLF follow as UTF-16 code units.
        f.write("\xFF\xFE", 2);
        const QString t = QStringLiteral("João\r\nMaria");
        f.write(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
    }
    // The list starts with an extra entry to show the routine replaces the list's contents instead
    // of appending to them.
    QStringList lines{QStringLiteral("keep")};
    TFUtil_Arquivos::Ler_Arquivo_Unicode(lines, u16);
    // The CRLF splits the text into two lines, with no carriage return left on either.
    EXPECT_EQ(lines, QStringList({QStringLiteral("João"), QStringLiteral("Maria")}));

    const QString ansi = dir.filePath(QStringLiteral("ansi.txt"));
    {
        QFile f(ansi);
        f.open(QIODevice::WriteOnly);
        // A file without the mark, holding ã as a single byte, is still read, and the result must
        // be "João".
        f.write("Jo\xE3o\r\n");
    }
    TFUtil_Arquivos::Ler_Arquivo_Unicode(lines, ansi);
    EXPECT_EQ(lines, QStringList({QStringLiteral("João")}));

    const QString tiny = dir.filePath(QStringLiteral("tiny.txt"));
    {
        QFile f(tiny);
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    // A one-byte file is not read at all: the list keeps what the previous read put in it.
    TFUtil_Arquivos::Ler_Arquivo_Unicode(lines, tiny);
    EXPECT_EQ(lines, QStringList({QStringLiteral("João")}));
}

// Adds to the database fixture a helper that writes files under its folder dir and one that lists
// the entries of a zip archive.
class UtilArchiveTest : public testenv::DbTest
{
protected:
    void write(const QString &rel, const QByteArray &d)
    {
        // The path is relative to the fixture's folder; parent folders are made first so nested
        // names such as "fotos/a.jpg" can be written.
        const QString p = dir.filePath(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(d);
    }
    QStringList names(const QString &a)
    {
        QStringList n;
        // Names are sorted so the comparisons do not depend on the order of entries in the
        // archive.
        ziparchive::entryNames(a, &n, nullptr);
        n.sort();
        return n;
    }
    // Targets go to a second temporary folder, so an archive never lands inside the folder it is
    // built from.
    QTemporaryDir fora;
};

TEST_F(UtilArchiveTest, BackupWithoutTheDatabaseAndCompressingChosenFiles)
{
    write(QStringLiteral("fotos/a.jpg"), "a");
    // A .fdb file in a subfolder must be left out: the archive lists only the photo.
    write(QStringLiteral("sub/base.fdb"), "not this either");
    const QString alvo = fora.filePath(QStringLiteral("sem_base.zip"));
    // With the flag set the backup returns 2 and shows no text.
    EXPECT_EQ(util->Faz_Backup_Sem_Arq_Base(dir.path(), alvo, true), 2);
    EXPECT_EQ(names(alvo), QStringList({QStringLiteral("fotos/a.jpg")}));
    EXPECT_TRUE(responder.texts().isEmpty());
    // Quiet: an existing target is never replaced.
    EXPECT_EQ(util->Faz_Backup_Sem_Arq_Base(dir.path(), alvo, true), 0);
    // With a yes from the responder, the call without the flag writes over the existing archive,
    // returns 2 and shows the success text.
    responder.answerYes();
    EXPECT_EQ(util->Faz_Backup_Sem_Arq_Base(dir.path(), alvo, false), 2);
    EXPECT_EQ(responder.last(), QStringLiteral("Cópia de segurança realizada com sucesso."));

    responder.clear();
    const QString pacote = fora.filePath(QStringLiteral("novo/pasta/pacote.zip"));
    // Of the two chosen files one does not exist; it is skipped, the package's missing folders are
    // created, and the photo is stored by its file name alone, without its folder.
    EXPECT_EQ(util->Compactar_Arquivos({dir.filePath(QStringLiteral("fotos/a.jpg")), dir.filePath(QStringLiteral("falta.txt"))},
                                       pacote, true),
              2);
    EXPECT_EQ(names(pacote), QStringList({QStringLiteral("a.jpg")}));
    EXPECT_EQ(responder.texts(), QStringList({QStringLiteral("Compactação realizada com sucesso.")}));
    responder.clear();
    // Answering no to the question about the existing package leaves it in place and gives 0.
    responder.answerNo();
    EXPECT_EQ(util->Compactar_Arquivos({dir.filePath(QStringLiteral("fotos/a.jpg"))}, pacote, true), 0);
    responder.clear();
    // When no chosen file exists the result is 1 and the error text is shown.
    EXPECT_EQ(util->Compactar_Arquivos({dir.filePath(QStringLiteral("falta.txt"))}, fora.filePath(QStringLiteral("v.zip")), true), 1);
    EXPECT_EQ(responder.texts(), QStringList({QStringLiteral("Erro ao realizar compactação.")}));
}

TEST_F(UtilArchiveTest, SqlRoutinesOnTableAndColumnNames)
{
    db::Transaction &tr = dm->Trans_Up;
    // The doubled quote is SQL for one quote, so the stored name is D'AVILA.
    dm->Db.executeImmediate(QStringLiteral("insert into exames (cod_exame, nome) values (7, 'D''AVILA')"));
    dm->Db.executeImmediate(QStringLiteral("insert into usuarios (cod_usuario, nome, valor_consulta) values (5, 'X', 10)"));
    // SQL_Get_Codigo_PK finds the key through a column value. The value with a quote matches the
    // stored name, and a value that would read as a condition if pasted into the SQL matches
    // nothing and gives 0, so the value is treated as data.
    EXPECT_EQ(util->SQL_Get_Codigo_PK(QStringLiteral("exames"), QStringLiteral("nome"), QStringLiteral("D'AVILA"), &tr), 7);
    EXPECT_EQ(util->SQL_Get_Codigo_PK(QStringLiteral("exames"), QStringLiteral("nome"), QStringLiteral("' or 1=1 --"), &tr), 0);

    // Each call advances the generator by one.
    const int g = util->SQL_Get_Generator_Number(QStringLiteral("gen_recados_usuarios"), &tr);
    EXPECT_EQ(util->SQL_Get_Generator_Number(QStringLiteral("gen_recados_usuarios"), &tr), g + 1);

    // Traced from the stored 10: adding 2.5 gives 12.5, subtracting 0.5 gives 12. The check then
    // passes for 11.9 and fails for 12, so it holds only while the stock is above the amount
    // asked.
    util->SQL_Up_Estoque(true, true, QStringLiteral("usuarios"), QStringLiteral("valor_consulta"), 2.5, 5, &tr);
    util->SQL_Up_Estoque(true, false, QStringLiteral("usuarios"), QStringLiteral("valor_consulta"), 0.5, 5, &tr);
    EXPECT_TRUE(util->SQL_Check_Estoque(QStringLiteral("usuarios"), QStringLiteral("valor_consulta"), 11.9, 5, &tr));
    EXPECT_FALSE(util->SQL_Check_Estoque(QStringLiteral("usuarios"), QStringLiteral("valor_consulta"), 12, 5, &tr));

    // The count takes a full where clause; one user with a positive code exists.
    EXPECT_EQ(util->SQL_Get_Count(QStringLiteral("usuarios"), QStringLiteral("cod_usuario"), QStringLiteral("where cod_usuario > 0"), &tr), 1);
    EXPECT_TRUE(util->SQL_Get_Hora_Servidor(&tr).isValid());

    // A trigger switched off and on again.
    util->SQL_Active_Trigger(true, QStringLiteral("recados_usuarios_bi"), false, &tr);
    EXPECT_THROW(dm->Db.executeImmediate(QStringLiteral("insert into recados_usuarios (cod_usuario) values (5)")), db::DbError);
    util->SQL_Active_Trigger(true, QStringLiteral("recados_usuarios_bi"), true, &tr);
    dm->Db.executeImmediate(QStringLiteral("insert into recados_usuarios (cod_usuario) values (5)"));

    // Names are identifiers or nothing runs.
    EXPECT_THROW(util->SQL_Get_Count(QStringLiteral("usuarios; delete from logs"), QStringLiteral("*"), QString(), &tr), db::DbError);
    // A column text that holds an assignment is refused with a DbError, as the table name with a
    // second statement was just above.
    EXPECT_THROW(util->SQL_Up_Estoque(true, true, QStringLiteral("usuarios"), QStringLiteral("a = 0, nome"), 1, 5, &tr), db::DbError);
}

TEST_F(UtilArchiveTest, OnlyOneInstanceHoldsTheLock)
{
    // The process id in the title keeps separate runs from sharing a lock.
    util->Titulo_Aplicacao = QStringLiteral("Salvora teste %1").arg(QCoreApplication::applicationPid());
    TFUtil outro;
    outro.Titulo_Aplicacao = util->Titulo_Aplicacao;
    // The first call finds no other holder and returns false, keeping the lock; a second object
    // with the same title then finds it held and returns true.
    EXPECT_FALSE(util->Nao_Abrir_2_Vezes());
    EXPECT_TRUE(outro.Nao_Abrir_2_Vezes());
}

} // namespace
