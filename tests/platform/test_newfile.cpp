// New files in folders other people can write: never through a link, never
// under a name known in advance.
#include "platform/os/newfile.h"
#include "platform/os/regularfile.h"
#include <functional>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns a marker instead of an empty array when the file cannot be opened, so a missing or
// unreadable file never matches expected content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The ASSERT ends only this helper on failure, not the calling test, which goes on and fails at
// its own later checks.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(NewFile, ReplacingAFileNeverWritesThroughALinkAtItsName)
{
    // shared stands for the folder others can write, and elsewhere holds the files a planted link
    // points to.
    QTemporaryDir shared, elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("alvo.ini"));
    writeAll(outside, "outside");
    struct Case
    {
        const char *name;
        // What sits at the target's name before the replacement runs.
        enum { Missing, Plain, Link, DanglingLink } before;
    };
    const Case cases[] = {{"no file yet", Case::Missing},
                          {"an ordinary file", Case::Plain},
                          {"a link to a file elsewhere", Case::Link},
                          {"a link to a name elsewhere not yet taken", Case::DanglingLink}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own name from its enum value, for example Link gives pc1_2.ini, so
        // the four cases never share a target and leave exactly four files.
        const QString target = shared.filePath(QStringLiteral("pc1_%1.ini").arg(int(c.before)));
        // This name is never created by the test, so it exists afterwards only if a write went
        // through the dangling link.
        const QString dangling = elsewhere.filePath(QStringLiteral("novo%1.ini").arg(int(c.before)));
        if (c.before == Case::Plain)
            writeAll(target, "old");
        if (c.before == Case::Link) {
            ASSERT_TRUE(QFile::link(outside, target));
        }
        if (c.before == Case::DanglingLink) {
            ASSERT_TRUE(QFile::link(dangling, target));
        }

        QString error;
        // On failure the error text is printed beside the check.
        EXPECT_TRUE(os::replaceFileContents(target, "new", &error)) << error.toStdString();
        EXPECT_EQ(readAll(target), QByteArray("new"));
        // The link itself is replaced by a regular file rather than followed.
        EXPECT_FALSE(QFileInfo(target).isSymLink());
        EXPECT_EQ(readAll(outside), QByteArray("outside"));
        EXPECT_FALSE(QFileInfo::exists(dangling));
    }
    // Nothing but the targets is left in the folder.
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
}

TEST(NewFile, AReplacedFileKeepsItsPermissions)
{
    QTemporaryDir shared;
    const QString target = shared.filePath(QStringLiteral("x.ini"));
    writeAll(target, "old");
    // Owner read and write plus group read, that is 0640 in octal terms.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(target, mode));
    ASSERT_TRUE(os::replaceFileContents(target, "new"));
    // 0x7077 keeps the owner, group and other bits of QFile::Permissions and drops the 0x0700 user
    // bits, which Qt derives from the current user. Here the expected value is
    // 0x4000|0x2000|0x0040 = 0x6040.
    EXPECT_EQ(QFile::permissions(target) & 0x7077, mode & 0x7077);
}

TEST(NewFile, UniqueFilesAreNewEachTimeAndFailPlainlyWhereNoFileCanBeMade)
{
    QTemporaryDir shared;
    QFile a, b;
    // A prefix beginning with a dot makes the files hidden, which the entryList checks rely on.
    const QString pa = os::createUniqueFile(shared.path(), QStringLiteral(".t-"), &a);
    const QString pb = os::createUniqueFile(shared.path(), QStringLiteral(".t-"), &b);
    ASSERT_FALSE(pa.isEmpty());
    ASSERT_FALSE(pb.isEmpty());
    EXPECT_NE(pa, pb);
    EXPECT_TRUE(QFileInfo(pa).fileName().startsWith(QStringLiteral(".t-")));
    // The file is made directly in the given folder, not in a subfolder or a temporary location.
    EXPECT_EQ(QFileInfo(pa).absolutePath(), QFileInfo(shared.path()).absoluteFilePath());
    EXPECT_EQ(a.write("abc"), 3);
    a.close();
    EXPECT_EQ(readAll(pa), QByteArray("abc"));

    QFile c;
    QString error;
    // A folder that does not exist gives an empty path and fills the error, instead of creating
    // the folder.
    EXPECT_TRUE(os::createUniqueFile(shared.filePath(QStringLiteral("nao/existe")), QStringLiteral("x"), &c, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(os::replaceFileContents(shared.filePath(QStringLiteral("nao/existe.ini")), "x", &error));
}

} // namespace

// Files someone else chose or planted are read only when they are regular
// files within their budget: a FIFO is never waited on, a device never read.
namespace {

// The budget below is 2048 bytes, so grande, at 2049 bytes, is one byte over and gives TooLarge.
TEST(RegularFile, OnlyARegularFileWithinItsBudgetIsRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("canal.jpg"));
    // Opening a FIFO for reading with no writer blocks, so this case would hang the test if the
    // code opened it before checking its type.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.jpg"));
    // A read of /dev/zero never ends, so the link must be followed to the device and rejected
    // before any read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString pasta = dir.filePath(QStringLiteral("pasta.jpg"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString grande = dir.filePath(QStringLiteral("grande.jpg"));
    writeAll(grande, QByteArray(2049, 'g'));
    const QString bom = dir.filePath(QStringLiteral("bom.jpg"));
    writeAll(bom, "conteudo");
    const QString ligado = dir.filePath(QStringLiteral("ligado.jpg"));
    // Unlike the replacement target, a link to a regular file is followed and read.
    ASSERT_TRUE(QFile::link(bom, ligado));
    struct Case
    {
        const char *name;
        QString path;
        os::FileRead expected;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a FIFO", fifo, os::FileRead::NotRegular, {}},
        {"a link to /dev/zero", zero, os::FileRead::NotRegular, {}},
        {"a folder", pasta, os::FileRead::NotRegular, {}},
        {"beyond the budget", grande, os::FileRead::TooLarge, {}},
        {"missing", dir.filePath(QStringLiteral("nada.jpg")), os::FileRead::Missing, {}},
        {"a regular file", bom, os::FileRead::Ok, "conteudo"},
        {"a link to a regular file", ligado, os::FileRead::Ok, "conteudo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from old shows that out is emptied on every result other than Ok.
        QByteArray out("old");
        EXPECT_EQ(os::readRegularFile(c.path, 2048, &out), c.expected);
        EXPECT_EQ(out, c.bytes);
        const QString target = dir.filePath(QStringLiteral("copia"));
        // Removes any copy from the previous case, so the exists check reflects only this case.
        QFile::remove(target);
        EXPECT_EQ(os::copyRegularFile(c.path, target, 2048), c.expected);
        EXPECT_EQ(QFile::exists(target), c.expected == os::FileRead::Ok);
        if (c.expected == os::FileRead::Ok) {
            EXPECT_EQ(readAll(target), c.bytes);
        }
        // Nothing half-written is left beside the target.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".copia.*")}, QDir::Files | QDir::Hidden).size(), 0);
    }
}

// A placed file gets the permissions of any new file under the umask, never
// those of its source or of a file it replaces.
TEST(RegularFile, APlacedFileHasTheFoldersNormalMode)
{
    QTemporaryDir dir;
    // The umask can only be read by setting it, so it is restored at once. With 022 the expected
    // mode is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const QString source = dir.filePath(QStringLiteral("aberto.jpg"));
    writeAll(source, "foto");
    // 0666 on the source and on the old file differs from the expected mode whenever the mask is
    // not zero, so inheriting either mode would fail the check.
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0666), 0);
    const QString old = dir.filePath(QStringLiteral("velho.jpg"));
    writeAll(old, "velho");
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0666), 0);
    struct Case
    {
        const char *name;
        // Wraps both ways of placing a file, so one loop checks the mode each produces.
        std::function<bool(const QString &)> place;
        QString target;
    };
    const Case cases[] = {
        {"copied as a new file", [&](const QString &t) { return os::copyRegularFile(source, t, 1024) == os::FileRead::Ok; },
         dir.filePath(QStringLiteral("novo.jpg"))},
        {"placed over an old file", [](const QString &t) { return os::placeNewFile(t, "foto"); }, old},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.place(c.target));
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(c.target).constData(), &st), 0);
        // Only the permission bits are compared, because st_mode also holds the file type.
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        EXPECT_EQ(readAll(c.target), QByteArray("foto"));
    }
}

} // namespace
