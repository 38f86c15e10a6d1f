#pragma once

#include "db/packedrows.h"
#include "db/rowids.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace selvin {

// Reads the rest of large tables on a thread of its own, over a read-only connection of its
// own, and hands the rows over packed as the views hold them, a chunk at a time. The reader
// waits while a chunk is not yet taken, so at most one is on its way and one being read.
// Every callback runs on the thread that created the loader, from its event loop.
class TableLoader : public QObject {
    Q_OBJECT
public:
    struct Job {
        QString table;
        qint64 afterRowid = 0; // the rows read already: those up to this rowid
        int columnCount = 0;
    };
    struct Chunk {
        PackedRows rows;
        RowIds ids;
    };
    struct Callbacks {
        std::function<void(int job, qint64 total)> totalKnown;
        // The receiver calls taken() once it holds the rows.
        std::function<void(int job, Chunk &chunk)> chunkRead;
        std::function<void(int job)> jobDone;
        std::function<void(const QString &error)> failed; // nothing more comes
        std::function<void()> finished;
    };

    // A chunk ends after this many rows or this much reading, whichever comes first.
    static constexpr int kChunkRows = 20000;
    static constexpr int kChunkMs = 50;

    TableLoader(QString file, QList<Job> jobs, Callbacks callbacks, QObject *parent = nullptr);
    ~TableLoader() override;
    TableLoader(const TableLoader &) = delete;
    TableLoader &operator=(const TableLoader &) = delete;

    void start();
    void taken();
    // Stops the reader and waits for it; no callback runs after this.
    void stop();

private:
    void run();
    bool waitUntilTaken(); // false when stopped meanwhile
    void post(std::function<void()> call);

    QString mFile;
    QList<Job> mJobs;
    Callbacks mCallbacks;
    std::thread mThread;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mOutstanding = false;
    std::atomic<bool> mStopped{false};
};

} // namespace selvin
