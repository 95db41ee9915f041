// Files from outside as hostile input: only a regular file is ever opened,
// never more than the bound is read, and a replacement never goes through
// a link.

#include "pathkind.h"
#include "regularfile.h"
#include "testsupportcore.h"

#include <QDir>

#include <sys/stat.h>

// Every row builds its own temporary directory, has PathKind put the wanted kind of thing at one
// path, and then calls RegularFile on that path. The reason texts are compared word for word, so
// changing a message means changing the tables too.
class TestRegularFile : public QObject
{
    Q_OBJECT

private slots:
    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
    void readStopsAtTheBound_data();
    void readStopsAtTheBound();
    void replaceNeverFollowsALink_data();
    void replaceNeverFollowsALink();
};

using Status = RegularFile::Read::Status;
// Lets the enum travel through the test tables, where addColumn and QFETCH handle it as a
// metatype.
Q_DECLARE_METATYPE(RegularFile::Read::Status)

void TestRegularFile::readsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("refuseLinks");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a file") << "file" << false << Status::Ok << "";
    // The same link gives Ok here and NotRegular in the next row; the links argument alone makes
    // the difference.
    QTest::newRow("a link to a file, followed") << "link to a file" << false << Status::Ok << "";
    QTest::newRow("a link to a file, refused")
        << "link to a file" << true << Status::NotRegular << "the path is a symbolic link";
    QTest::newRow("a pipe") << "pipe" << false << Status::NotRegular
                            << "the path is not a regular file";
    QTest::newRow("a pipe, links refused")
        << "pipe" << true << Status::NotRegular << "the path is not a regular file";
    // A followed link is judged by what it points to, so a pipe behind a link is refused like a
    // bare pipe.
    QTest::newRow("a link to a pipe")
        << "link to a pipe" << false << Status::NotRegular << "the path is not a regular file";
    QTest::newRow("a folder") << "folder" << false << Status::NotRegular
                              << "the path is a folder, not a file";
    // Followed, the link leads to nothing and counts as Missing. Refused, the link itself is the
    // reason, whether or not its target exists.
    QTest::newRow("a dangling link")
        << "dangling link" << false << Status::Missing << "the file does not exist";
    QTest::newRow("a dangling link, refused")
        << "dangling link" << true << Status::NotRegular << "the path is a symbolic link";
    QTest::newRow("nothing") << "nothing" << false << Status::Missing << "the file does not exist";
}

void TestRegularFile::readsOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, refuseLinks);
    QFETCH(Status, status);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show"));
    const PathKind thing(kind, path, "the bytes");
    // Without this check a failed setup would look like "nothing" and could let the rows that
    // expect Missing pass.
    QVERIFY(thing.isMade());
    const auto links = refuseLinks ? RegularFile::Links::Refuse : RegularFile::Links::Follow;

    // The bound of 1024 is far above the nine bytes written, so size plays no part in these rows.
    const RegularFile::Read read = RegularFile::read(path, 1024, links);
    QCOMPARE(read.status, status);
    QCOMPARE(read.reason, reason);
    QCOMPARE(read.bytes, status == Status::Ok ? QByteArray("the bytes") : QByteArray());
    // Opening a pipe for reading can block until a writer comes, so the kind has to be known
    // before any open.
    QVERIFY(!thing.pipeWasOpened());
    // problem() speaks up just for the wrong kind of path. For a missing file it returns an empty
    // string, so that case shows in read() alone.
    if (status == Status::NotRegular)
        QCOMPARE(RegularFile::problem(path, links), reason);
    else
        QCOMPARE(RegularFile::problem(path, links), QString());
}

void TestRegularFile::readStopsAtTheBound_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<Status>("status");
    QTest::newRow("empty") << 0 << Status::Ok;
    // The bound is inclusive: 4096 bytes pass and 4097 do not.
    QTest::newRow("at the bound") << 4096 << Status::Ok;
    QTest::newRow("one byte over") << 4097 << Status::TooLarge;
    QTest::newRow("far over") << 1024 * 1024 << Status::TooLarge;
}

void TestRegularFile::readStopsAtTheBound()
{
    QFETCH(int, size);
    QFETCH(Status, status);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big"));
    QVERIFY(PathKind::write(path, QByteArray(size, 'x')));
    const RegularFile::Read read = RegularFile::read(path, 4096);
    QCOMPARE(read.status, status);
    // A file over the bound yields no bytes at all, not its first 4096.
    QCOMPARE(read.bytes.size(), status == Status::Ok ? size : 0);
    // The bound of 4096 bytes appears in the message as 4 KiB. A successful read also carries a
    // modification time, even for an empty file.
    if (status == Status::TooLarge)
        QCOMPARE(read.reason, QStringLiteral("the file is larger than 4 KiB"));
    else
        QVERIFY(read.modifiedMs > 0);
}

void TestRegularFile::replaceNeverFollowsALink_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("reason");

    QTest::newRow("nothing") << "nothing" << true << "";
    QTest::newRow("a file") << "file" << true << "";
    QTest::newRow("a link to a file") << "link to a file" << false << "the path is a symbolic link";
    // Writing through a dangling link would create its target, so it is refused although no file
    // is there to lose.
    QTest::newRow("a dangling link") << "dangling link" << false << "the path is a symbolic link";
    QTest::newRow("a pipe") << "pipe" << false << "the path is not a regular file";
    QTest::newRow("a folder") << "folder" << false << "the path is a folder, not a file";
}

// A refused path keeps whatever was there; a link's target is neither
// written nor made, and no temporary file is left behind.
void TestRegularFile::replaceNeverFollowsALink()
{
    QFETCH(QString, kind);
    QFETCH(bool, replaced);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state"));
    const PathKind thing(kind, path, "old");
    QVERIFY(thing.isMade());
    const QFileInfo before(path);

    QString why;
    QCOMPARE(RegularFile::replace(path, "new", &why), replaced);
    QCOMPARE(why, reason);
    const QFileInfo after(path);
    if (replaced) {
        // isFile() follows links, so a link to a file would pass it; isSymLink() has to be asked
        // as well.
        QVERIFY(after.isFile() && !after.isSymLink());
        QCOMPARE(RegularFile::read(path, 16).bytes, QByteArray("new"));
        // The new file must be readable by neither group nor others.
        QCOMPARE(after.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    } else {
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isDir(), before.isDir());
        QCOMPARE(after.exists(), before.exists());
    }
    if (kind == QLatin1String("link to a file"))
        QCOMPARE(RegularFile::read(thing.targetPath(), 16).bytes, QByteArray("old"));
    if (kind == QLatin1String("dangling link"))
        QVERIFY(!QFileInfo::exists(thing.targetPath()));
    QVERIFY(!thing.pipeWasOpened());
    // QDir::System makes the listing include pipes and dangling links, which it would otherwise
    // leave out.
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    // Leftovers are recognised by the "state." prefix; "state.target" is exempt because a link's
    // target may bear that name.
    for (const QString &name : left)
        QVERIFY2(!name.startsWith(QLatin1String("state.")) || name == QLatin1String("state.target"),
                 qPrintable(name));
}

TESSARIN_CORE_TEST_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
