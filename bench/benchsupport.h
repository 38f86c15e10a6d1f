#pragma once

// Shared by the benchmark programs: best-of-three timing, anchors run as processes, and
// the one output line per figure.

#include "platform/prompter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace selvin::bench {

// Shows nothing and answers every question Yes, as a user who confirms everything, so that no
// run waits for a click; keeps what was said and asked so a benchmark can check its run and
// tell on standard error what a user would have seen.
class YesPrompter final : public Prompter {
public:
    void message(const QString &text, const QString &, Icon) override { record(text); }
    bool askYesNo(const QString &text, const QString &, Icon) override { return record(text); }
    bool askOkCancel(const QString &text, const QString &, Icon) override { return record(text); }

    // Everything said or asked since the last call, one line each, to standard error.
    void tell()
    {
        for (const QString &text : std::as_const(said))
            std::fprintf(stderr, "said: %s\n", qPrintable(QString(text).replace(u'\n', u' ')));
        said.clear();
    }

    QString last;
    QStringList said;

private:
    bool record(const QString &text)
    {
        last = text;
        said << text;
        return true;
    }
};

// The small run of the test suite (SELVIN_BENCH_SMALL set): every benchmark runs to its end
// on little data, so that a hang or a crash shows, and its figures mean nothing.
inline bool smallRun()
{
    return qEnvironmentVariableIsSet("SELVIN_BENCH_SMALL");
}

// The size of a benchmark's data: `full`, or `small` on a small run.
inline int sized(int full, int small)
{
    return smallRun() ? small : full;
}

inline double bestOf3(const std::function<void()> &prepare, const std::function<void()> &run)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

// A step every figure depends on (opening the database, say): without it a benchmark
// measures nothing, so it stops with a failing exit status.
inline void require(bool done, const char *what)
{
    if (!done) {
        std::fprintf(stderr, "benchmark stopped: %s failed\n", what);
        std::exit(1);
    }
}

// Runs a program to its end with the given standard input; output goes nowhere.
inline void runProcess(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForStarted(-1);
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
}

// Item rows of the generated databases: SELVIN_BENCH_ROWS, else 100000, 3000 on a small run
// (other tables scale with them).
inline int itemRowCount()
{
    bool ok = false;
    const int rows = qEnvironmentVariableIntValue("SELVIN_BENCH_ROWS", &ok);
    return ok && rows > 0 ? rows : sized(100000, 3000);
}

// A fresh copy of a generated database for the next timed run.
inline bool copyOver(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

inline void printFigure(const char *name, double ours, double anchor)
{
    std::printf("figure: %s ours=%.4f anchor=%.4f ratio=%.3f\n", name, ours, anchor, ours / anchor);
    std::fflush(stdout);
}

// Invented Chinese names for generated game data.
inline QString chineseName(QRandomGenerator &random, int length)
{
    static const char16_t *const syllables[] = {u"龙", u"凤", u"虎", u"烈", u"焰", u"寒", u"冰", u"雷", u"霆", u"天", u"魔",
                                                u"神", u"圣", u"战", u"法", u"道", u"剑", u"刀", u"杖", u"盔", u"甲", u"靴",
                                                u"戒", u"镯", u"链", u"石", u"珠", u"玉", u"金", u"银", u"铜", u"铁"};
    QString name;
    for (int i = 0; i < length; ++i)
        name += QString::fromUtf16(syllables[random.bounded(int(std::size(syllables)))]);
    return name;
}

inline double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

} // namespace selvin::bench
