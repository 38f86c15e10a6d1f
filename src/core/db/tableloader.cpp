/*
 * Reads the rows of each job's table on a worker thread and posts every result back to the
 * loader's own thread as a queued call. run() opens its own read-only connection and counts each
 * table. It then selects rows past the last rowid seen, in rowid order, and packs them into
 * chunks. Before posting a chunk it blocks in waitUntilTaken() until the receiver has called
 * taken() for the previous one. mMutex and mWake guard mOutstanding and the stop request that both
 * threads share. stop() joins the thread, and post() drops calls that are still queued once
 * mStopped is set.
 */
#include "db/tableloader.h"

#include "db/rowpacking.h"
#include "db/sqliteconnection.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <memory>

namespace selvin {

TableLoader::TableLoader(QString file, QList<Job> jobs, Callbacks callbacks, QObject *parent)
    : QObject(parent), mFile(std::move(file)), mJobs(std::move(jobs)), mCallbacks(std::move(callbacks))
{
}

TableLoader::~TableLoader()
{
    stop();
}

void TableLoader::start()
{
    // The thread captures this, so the loader must outlive it; the destructor's stop() joins the
    // thread before any member is destroyed.
    mThread = std::thread([this] { run(); });
}

void TableLoader::taken()
{
    {
        const std::lock_guard lock(mMutex);
        mOutstanding = false;
    }
    mWake.notify_one();
}

void TableLoader::stop()
{
    {
        const std::lock_guard lock(mMutex);
        mStopped = true;
    }
    mWake.notify_one();
    if (mThread.joinable())
        mThread.join();
}

bool TableLoader::waitUntilTaken()
{
    std::unique_lock lock(mMutex);
    mWake.wait(lock, [this] { return !mOutstanding || mStopped; });
    // Claims the slot for the chunk about to be posted, so the next call waits for taken(); when
    // stopped, the slot stays free and the reader returns.
    mOutstanding = !mStopped;
    return !mStopped;
}

// Runs call on the loader's own thread; dropped when the loader is stopped by then.
void TableLoader::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)] {
            if (!mStopped)
                call();
        },
        Qt::QueuedConnection);
}

void TableLoader::run()
{
    SqliteConnection db;
    // The error text is copied here on the reader thread, since db no longer exists by the time
    // the posted call runs.
    const auto fail = [&] { post([this, error = db.lastError()] { mCallbacks.failed(error); }); };
    if (!db.openForReading(mFile)) {
        fail();
        return;
    }
    for (int job = 0; job < mJobs.size(); ++job) {
        const Job &read = mJobs.at(job);
        const QString table = quoteIdentifier(read.table);
        qint64 total = 0;
        {
            auto count = db.prepare(QStringLiteral("SELECT count(*) FROM ") + table);
            if (!count || !count->step()) {
                fail();
                return;
            }
            total = count->columnInt64(0);
        }
        post([this, job, total] { mCallbacks.totalKnown(job, total); });
        // A range of rowids per chunk, each its own short read: the editor's own connection
        // can write between two chunks.
        auto select = db.prepare(QStringLiteral("SELECT _rowid_, * FROM %1 WHERE _rowid_ > ? ORDER BY _rowid_ LIMIT %2")
                                     .arg(table)
                                     .arg(kChunkRows));
        if (!select) {
            fail();
            return;
        }
        // Resumes past the rows the receiver already holds.
        qint64 after = read.afterRowid;
        for (bool more = true; more;) {
            if (mStopped)
                return;
            auto chunk = std::make_shared<Chunk>();
            select->reset();
            select->bindInt64(1, after);
            QElapsedTimer clock;
            clock.start();
            constexpr int kStep = 512;
            int packed = 0;
            bool early = false;
            for (;;) {
                // Rows are packed in steps of 512 so the clock can be checked between steps. A
                // step that returns fewer than 512 means the LIMIT was reached or the table ended.
                const int n = packRows(*select, read.columnCount, kStep, chunk->rows, chunk->ids);
                packed += n;
                if (n < kStep)
                    break;
                if (clock.elapsed() >= kChunkMs) {
                    early = true;
                    break;
                }
            }
            if (select->failed()) {
                fail();
                return;
            }
            select->reset(); // the read ends here, not when the next chunk begins
            // Another chunk follows if the time limit cut this one short or the LIMIT was filled.
            // For example, 20000 rows arrive as 39 steps of 512 plus a short step of 32, so packed
            // == kChunkRows and reading goes on.
            more = early || packed == kChunkRows;
            if (packed == 0)
                break;
            // ORDER BY _rowid_ makes the last id the largest, so the next select starts just past
            // it.
            after = chunk->ids[chunk->ids.size() - 1];
            // Waits for the previous chunk to be taken before posting this one, so at most one
            // chunk is ever in flight.
            if (!waitUntilTaken())
                return;
            post([this, job, chunk] { mCallbacks.chunkRead(job, *chunk); });
        }
        post([this, job] { mCallbacks.jobDone(job); });
    }
    post([this] { mCallbacks.finished(); });
}

} // namespace selvin
