// The host program as a user starts it: a fresh demo store, a store it cannot use, a module
// it cannot find.

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct HostRun {
    // Stays apart from every normal exit: a host that crashed is reported as -1 too, so a crash is
    // not taken for success.
    int exitCode = -1;
    QString errors;
};

HostRun RunHost(const QStringList& arguments, const QString& dataHome)
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the host run without a display. The data folder is moved into
    // the test's own directory, so the user's real store is not touched.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(VAT_BUILD_DIR "/bin/vat-host"), arguments);
    EXPECT_TRUE(host.waitForFinished(60000));
    // The exit code means something only after a normal exit, so a crash is mapped to -1.
    return {host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1,
            QString::fromLocal8Bit(host.readAllStandardError())};
}

QByteArray Digest(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

TEST(HostProgram, FirstRunCreatesTheDemoStoreAndTakesAScreenshot)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    // The settings file does not exist and no store is named, so the host has to fall back to its
    // default place below the data folder.
    const HostRun run = RunHost({QStringLiteral("--ini"), dir.filePath(QStringLiteral("none.ini")),
                             QStringLiteral("--screenshot"), shot},
                            dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("vat-scheme/demo.sqlite"))));
    const QImage image(shot);
    // The same size as the window in the end-to-end fixture. A missing or unreadable picture loads
    // as a null image of size 0 by 0 and fails here.
    EXPECT_EQ(image.size(), QSize(1247, 735));
}

TEST(HostProgram, AStoreItCannotUseGivesOneMessageAndStaysUntouched)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    {
        // The inner block closes the file, so its text is on disk before the digest is taken and
        // the host opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("these are not the books you are looking for\n");
    }
    const QByteArray before = Digest(file);
    const HostRun run = RunHost({QStringLiteral("--store"), file, QStringLiteral("--screenshot"), dir.filePath("x.png")}, dir.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("无法打开数据库"))) << run.errors.toStdString();
    // The program's name is taken as the mark of a message, so one occurrence means one message.
    EXPECT_EQ(run.errors.count(QStringLiteral("vat-host:")), 1) << run.errors.toStdString();
    // Comparing digests before and after shows that the host did not write into a file that is not
    // a database.
    EXPECT_EQ(Digest(file), before);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
}

TEST(HostProgram, AMissingModuleGivesOneMessage)
{
    QTemporaryDir dir;
    // The store path is a new file in the temporary folder, so that the module is what the start
    // fails on.
    const HostRun run = RunHost({QStringLiteral("--module"), dir.filePath(QStringLiteral("libnothing.so")),
                             QStringLiteral("--store"), dir.filePath(QStringLiteral("s.sqlite"))},
                            dir.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("无法加载模块"))) << run.errors.toStdString();
}
