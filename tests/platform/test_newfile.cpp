// New files in folders other people can write: never through a link, never
// under a name known in advance.
#include "platform/os/newfile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(NewFile, ReplacingAFileNeverWritesThroughALinkAtItsName)
{
    QTemporaryDir shared, elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("alvo.ini"));
    writeAll(outside, "outside");
    struct Case
    {
        const char *name;
        enum { Missing, Plain, Link, DanglingLink } before;
    };
    const Case cases[] = {{"no file yet", Case::Missing},
                          {"an ordinary file", Case::Plain},
                          {"a link to a file elsewhere", Case::Link},
                          {"a link to a name elsewhere not yet taken", Case::DanglingLink}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = shared.filePath(QStringLiteral("pc1_%1.ini").arg(int(c.before)));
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
        EXPECT_TRUE(os::replaceFileContents(target, "new", &error)) << error.toStdString();
        EXPECT_EQ(readAll(target), QByteArray("new"));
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
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(target, mode));
    ASSERT_TRUE(os::replaceFileContents(target, "new"));
    EXPECT_EQ(QFile::permissions(target) & 0x7077, mode & 0x7077);
}

TEST(NewFile, UniqueFilesAreNewEachTimeAndFailPlainlyWhereNoFileCanBeMade)
{
    QTemporaryDir shared;
    QFile a, b;
    const QString pa = os::createUniqueFile(shared.path(), QStringLiteral(".t-"), &a);
    const QString pb = os::createUniqueFile(shared.path(), QStringLiteral(".t-"), &b);
    ASSERT_FALSE(pa.isEmpty());
    ASSERT_FALSE(pb.isEmpty());
    EXPECT_NE(pa, pb);
    EXPECT_TRUE(QFileInfo(pa).fileName().startsWith(QStringLiteral(".t-")));
    EXPECT_EQ(QFileInfo(pa).absolutePath(), QFileInfo(shared.path()).absoluteFilePath());
    EXPECT_EQ(a.write("abc"), 3);
    a.close();
    EXPECT_EQ(readAll(pa), QByteArray("abc"));

    QFile c;
    QString error;
    EXPECT_TRUE(os::createUniqueFile(shared.filePath(QStringLiteral("nao/existe")), QStringLiteral("x"), &c, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(os::replaceFileContents(shared.filePath(QStringLiteral("nao/existe.ini")), "x", &error));
}

} // namespace
