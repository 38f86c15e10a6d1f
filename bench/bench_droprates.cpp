// "调整全部" over a large MonItems folder, against awk doing the same arithmetic on a copy of
// the same files in the same run; then both again while another program writes a large file
// to the same file system (a game server writing its logs), as our flushes must not wait for it.

#include "benchsupport.h"

#include "droprates/dropfile.h"
#include "droprates/rateadjust.h"
#include "platform/shell.h"
#include "platform/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

using namespace selvin;

namespace {

const int kDropFiles = bench::sized(3000, 200);
const int kSharedFiles = bench::sized(50, 10);
constexpr int kLinesPerFile = 150;
const int kWrittenMegabytes = bench::sized(256, 16); // per round of the background writer

class QuietShell final : public Shell {
public:
    bool openInTextEditor(const QString &) override { return true; }
    bool openFolder(const QString &) override { return true; }
    bool openWithSystem(const QString &) override { return true; }
};

// A drop file as servers have them: a heading comment, rate lines with blanks or tabs,
// a few never-dropping lines and empty lines, and maybe one include line.
QByteArray dropFile(QRandomGenerator &random, const QString &include)
{
    QStringList lines;
    lines << QStringLiteral(";") + bench::chineseName(random, 4) + QStringLiteral("的爆率");
    if (!include.isEmpty())
        lines << include;
    while (lines.size() < kLinesPerFile) {
        const int kind = random.bounded(20);
        if (kind == 0)
            lines << QString();
        else if (kind == 1)
            lines << QStringLiteral("1/99999999 ") + bench::chineseName(random, 3);
        else
            lines << QStringLiteral("1/") + QString::number(1 + random.bounded(200000))
                         + (kind % 2 ? QStringLiteral(" ") : QStringLiteral("\t"))
                         + bench::chineseName(random, 2 + random.bounded(4));
    }
    return *TextFile(lines, TextEncoding::Gbk).encode();
}

struct Generated {
    QStringList monsterNames;
    QStringList awkOrder; // the files in the order the adjustment reads them, relative to MonItems
};

Generated generate(const QString &monItems)
{
    QDir().mkpath(monItems + QStringLiteral("/公共"));
    QRandomGenerator random(7);
    Generated g;
    for (int i = 0; i < kSharedFiles; ++i) {
        QFile f(monItems + QStringLiteral("/公共/共享%1.txt").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(dropFile(random, QString()));
    }
    for (int i = 0; i < kDropFiles; ++i) {
        const QString name = bench::chineseName(random, 3) + QString::number(i);
        QString include;
        QString shared;
        if (i % 10 == 0) {
            shared = QStringLiteral("公共/共享%1.txt").arg(random.bounded(kSharedFiles));
            include = QStringLiteral("#CALL [\\") + QString(shared).replace(u'/', u'\\') + u']';
        }
        QFile f(monItems + u'/' + DropFileName(name));
        f.open(QIODevice::WriteOnly);
        f.write(dropFile(random, include));
        g.monsterNames << name;
        g.awkOrder << DropFileName(name);
        if (!shared.isEmpty())
            g.awkOrder << shared;
    }
    return g;
}

// Reads each listed file whole, multiplies the second field of rate lines by 2 (rounded,
// clamped to 1..1000000, the never-dropping lines kept) and writes the file back.
const char kAwkScript[] = R"AWK(
{
  f = $0; n = 0
  while ((getline line < f) > 0) buf[++n] = line
  close(f)
  for (i = 1; i <= n; i++) {
    line = buf[i]
    c = substr(line, 1, 1)
    if (c != ";" && c != "#" && match(line, /^[^\/ \t]+[\/ \t]/)) {
      num = substr(line, 1, RLENGTH - 1); rest = substr(line, RLENGTH + 1)
      if (match(rest, /^[^\/ \t\r]+/)) {
        d = substr(rest, 1, RLENGTH); item = substr(rest, RLENGTH + 2)
        if (d != "99999998" && d != "99999999") {
          x = d * 2
          if (x < 1) x = 1; else if (x > 1000000) x = 1000000
          line = num "/" sprintf("%.0f", x) "\t" item
        }
      }
    }
    print line > f
  }
  close(f)
}
)AWK";

void copyTree(const QString &from, const QString &to)
{
    bench::runProcess(QStringLiteral("rm"), {QStringLiteral("-rf"), to});
    bench::runProcess(QStringLiteral("cp"), {QStringLiteral("-r"), from, to});
}

// dd writing a large file on the same file system, over and over, until destroyed. Each round
// is bounded; the shell's trap stops the round in progress.
class BackgroundWriter {
public:
    explicit BackgroundWriter(const QString &file)
        : mFile(file)
    {
        mProcess.start(QStringLiteral("sh"),
                       {QStringLiteral("-c"),
                        QStringLiteral("trap 'kill $pid 2>/dev/null; exit 0' TERM; while :; do "
                                       "dd if=/dev/zero of=\"$1\" bs=1M count=$2 conv=fdatasync 2>/dev/null & "
                                       "pid=$!; wait $pid; done"),
                        QStringLiteral("sh"), file, QString::number(kWrittenMegabytes)});
        mProcess.waitForStarted(-1);
        QThread::msleep(1000); // dirty pages pile up before the first measurement
    }
    ~BackgroundWriter()
    {
        mProcess.terminate();
        if (!mProcess.waitForFinished(10000)) {
            mProcess.kill();
            mProcess.waitForFinished(-1);
        }
        QFile::remove(mFile);
    }

private:
    QString mFile;
    QProcess mProcess;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("LC_ALL", "C"); // awk works on bytes, as the files are GBK
    QString awk = QStandardPaths::findExecutable(QStringLiteral("mawk")); // Debian's own awk
    if (awk.isEmpty())
        awk = QStandardPaths::findExecutable(QStringLiteral("awk"));
    if (awk.isEmpty()) {
        std::fprintf(stderr, "awk not found\n");
        return 1;
    }

    QTemporaryDir dir;
    const QString master = dir.path() + QStringLiteral("/master");
    const QString work = dir.path() + QStringLiteral("/work");
    const QString workMonItems = work + QStringLiteral("/Mir200/Envir/MonItems");
    const Generated g = generate(master + QStringLiteral("/Mir200/Envir/MonItems"));
    const QString script = dir.path() + QStringLiteral("/adjust.awk");
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(kAwkScript);
    }
    QByteArray awkList;
    for (const QString &file : g.awkOrder)
        awkList += (workMonItems + u'/' + file).toUtf8() + '\n';

    RateAdjustment adjustment;
    adjustment.operation = RateOperation::Multiply;
    adjustment.value = 2;
    adjustment.includeCalls = true;
    bench::YesPrompter prompter;
    QuietShell shell;
    const QString reportFolder = dir.path() + QStringLiteral("/report");
    QDir().mkpath(reportFolder);

    auto fresh = [&] { copyTree(master, work); };
    const QString oursResult = dir.path() + QStringLiteral("/ours");
    bool same = true;
    auto measure = [&](const char *figure) {
        const double ours = bench::bestOf3(fresh, [&] {
            const RateRunResult result =
                runRateAdjustment(true, g.monsterNames, adjustment, work, reportFolder, prompter, shell);
            if (result.failures != 0) {
                std::fprintf(stderr, "unexpected errors: %d\n", result.failures);
                same = false;
            }
        });
        copyTree(work, oursResult);
        const double anchor = bench::bestOf3(fresh, [&] {
            bench::runProcess(awk, {QStringLiteral("-f"), script}, awkList);
        });
        // Both must have done the same work: the trees come out byte for byte equal.
        if (QProcess::execute(QStringLiteral("diff"), {QStringLiteral("-rq"), oursResult, work}) != 0) {
            std::fprintf(stderr, "the adjusted files differ from awk's\n");
            same = false;
        }
        bench::printFigure(figure, ours, anchor);
    };
    measure("adjust-all");
    {
        const BackgroundWriter writer(dir.path() + QStringLiteral("/big.bin"));
        measure("adjust-all-loaded");
    }
    return same ? 0 : 1;
}
