#include "platform/memorytuning.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

// A sanitizer brings an allocator of its own, which neither counts nor trims as glibc's does.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SELVIN_OWN_ALLOCATOR
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SELVIN_OWN_ALLOCATOR
#endif

using namespace selvin;

class MemoryTuningTest : public QObject {
    Q_OBJECT
private slots:
    void largeBlocksStayMappedAfterOneIsFreed();
    void freedMemoryLeavesTheProcess();
};

namespace {

#if defined(__GLIBC__) && !defined(SELVIN_OWN_ALLOCATOR)
size_t residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? size_t(fields.at(1).toULongLong()) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}
#endif

} // namespace

// A table's block (a megabyte) freed and taken again, as on every reopen: left to itself the
// allocator raises its threshold after the first free and keeps the next such block in the heap.
void MemoryTuningTest::largeBlocksStayMappedAfterOneIsFreed()
{
#if defined(SELVIN_OWN_ALLOCATOR)
    QSKIP("a sanitizer's allocator");
#elif defined(__GLIBC__)
    keepLargeBlocksReturnable();
    constexpr size_t kBlock = size_t(1) << 20;
    for (int round = 0; round < 2; ++round) {
        const size_t mappedBefore = mallinfo2().hblkhd;
        char *block = static_cast<char *>(std::malloc(kBlock));
        QVERIFY(block);
        std::memset(block, 1, kBlock);
        const size_t mapped = mallinfo2().hblkhd;
        std::free(block);
        QVERIFY2(mapped >= mappedBefore + kBlock, qPrintable(QStringLiteral("round %1").arg(round)));
    }
#else
    QSKIP("the allocator is tuned only with glibc");
#endif
}

// Many rows' worth of small blocks freed below one that stays: only a trim gives their pages back.
void MemoryTuningTest::freedMemoryLeavesTheProcess()
{
#if defined(SELVIN_OWN_ALLOCATOR)
    QSKIP("a sanitizer's allocator");
#elif defined(__GLIBC__)
    constexpr size_t kBlock = 4096;
    constexpr int kCount = 8000; // 32 MB
    std::vector<char *> blocks;
    for (int i = 0; i < kCount; ++i) {
        blocks.push_back(static_cast<char *>(std::malloc(kBlock)));
        std::memset(blocks.back(), 1, kBlock);
    }
    void *pin = std::malloc(64); // keeps the heap from shrinking at its end
    for (char *block : blocks)
        std::free(block);
    const size_t freed = residentBytes();
    returnFreedMemory();
    const size_t trimmed = residentBytes();
    std::free(pin);
    QVERIFY2(trimmed + kBlock * kCount / 2 < freed,
             qPrintable(QStringLiteral("%1 -> %2 bytes resident").arg(freed).arg(trimmed)));
#else
    QSKIP("memory is given back only with glibc");
#endif
}

QTEST_GUILESS_MAIN(MemoryTuningTest)
#include "tst_memorytuning.moc"
