/*
 * Keeps a table's rows as tagged byte cells packed into large shared blocks, and finds each row by
 * one reference that holds its block number and the row's offset in that block. Writing a row goes
 * beginRow, then the add and put calls, then endRow. While a row is being written, spill moves it
 * to a larger new block if it outgrows its own. Copies share their blocks and seal them, so the
 * next row either copy writes starts a fresh block. Readers walk a row's cells from its start, so
 * reaching column c costs c skips.
 */
#include "db/packedrows.h"

#include <algorithm>
#include <cstring>

namespace selvin {

// Both this copy and the source count every shared block as sealed, so neither writes rows into
// bytes the other still reads.
PackedRows::PackedRows(const PackedRows &other) : mBlocks(other.mBlocks), mSealed(other.mBlocks.size()), mRows(other.mRows)
{
    other.mSealed = other.mBlocks.size();
}

PackedRows &PackedRows::operator=(const PackedRows &other)
{
    if (this != &other) {
        mBlocks = other.mBlocks;
        mRows = other.mRows;
        mSealed = mBlocks.size();
        other.mSealed = other.mBlocks.size();
    }
    return *this;
}

void PackedRows::clear()
{
    mBlocks.clear();
    mSealed = 0;
    mRows.clear();
    // shrink_to_fit gives back the reference vector's memory, not only its size.
    mRows.shrink_to_fit();
}

namespace {

// One tag byte starts each cell: 0 is null, 1..200 are the numbers 0..199 (readCell decodes the
// tag minus one), 201 is a zigzag varint number and 202 a text with a varint length.
constexpr quint8 kNull = 0;
constexpr quint8 kNumber = 201;
constexpr quint8 kText = 202;
constexpr quint8 kShortText = 203; // tags 203..245: texts of 0..42 bytes
constexpr qsizetype kShortTextMax = 42;
constexpr quint8 kZeroRun = 246;   // tags 246..255: runs of 2..11 zeros

// The number whose plain decimal form is exactly text ("-0", "007", "+5" are texts).
std::optional<qint64> canonicalNumber(QByteArrayView text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return std::nullopt;
    const bool negative = text.at(0) == '-';
    qsizetype i = negative ? 1 : 0;
    // Up to 18 digits, so the sum below stays inside 64 bits.
    if (n == i || n - i > 18)
        return std::nullopt;
    // Leading zeros and a negative zero keep text as text, so it reads back unchanged: "05" stays
    // text, while "0" and "-12" become numbers.
    if (text.at(i) == '0' && (n - i > 1 || negative))
        return std::nullopt;
    qint64 value = 0;
    for (; i < n; ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

} // namespace

// Little-endian groups of seven bits, where a set high bit means more follow: bytes 0xAC 0x02 give
// 44 | 2<<7 = 300.
quint64 PackedRows::readVarint(const char *&p)
{
    quint64 value = 0;
    int shift = 0;
    for (;;) {
        const auto byte = quint8(*p++);
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
        shift += 7;
    }
}

void PackedRows::newBlock(size_t capacity)
{
    // 12 bits of block number: 4 GiB of text, far beyond any game table.
    if (mBlocks.size() >= (size_t(1) << (32 - kOffsetBits)))
        qFatal("PackedRows: table too large");
    auto block = std::make_shared<Block>();
    // Not zeroed: pages are only touched as rows are written.
    block->bytes.reset(new char[capacity]);
    block->capacity = capacity;
    mBlocks.push_back(std::move(block));
}

void PackedRows::beginRow()
{
    // The previous row's endRow flushed its zeros. A new block is taken when there is none, the
    // last is sealed, or its used bytes passed the row-start limit; a spilled block can be larger
    // than kBlockSize.
    mZeros = 0;
    // A row starts inside the first 1 MiB of a block, so that its offset fits the reference.
    if (mBlocks.size() <= mSealed || mBlocks.back()->used >= std::min(kBlockSize, mBlocks.back()->capacity))
        newBlock(kBlockSize);
    Block &block = *mBlocks.back();
    mRowBegin = mOut = block.bytes.get() + block.used;
    mEnd = block.bytes.get() + block.capacity;
}

void PackedRows::spill(size_t n)
{
    const size_t written = size_t(mOut - mRowBegin);
    // Twice the row so far plus the request, never under kBlockSize, so a growing row spills only
    // a few times.
    const size_t capacity = std::max(kBlockSize, 2 * (written + n));
    const char *const from = mRowBegin;
    // Holding previous keeps the old bytes alive across pop_back, since from still points into
    // them during the copy.
    std::shared_ptr<Block> previous = mBlocks.back();
    // A block the row began at the start of holds nothing else: the larger one replaces it.
    const bool replace = from == previous->bytes.get();
    if (replace)
        mBlocks.pop_back();
    newBlock(capacity);
    Block &block = *mBlocks.back();
    std::copy(from, from + written, block.bytes.get());
    mRowBegin = block.bytes.get();
    mOut = mRowBegin + written;
    mEnd = mRowBegin + capacity;
}

void PackedRows::endRow(int row)
{
    flushZeros();
    Block &block = *mBlocks.back();
    const size_t offset = size_t(mRowBegin - block.bytes.get());
    const RowRef ref = (RowRef(mBlocks.size() - 1) << kOffsetBits) | RowRef(offset);
    block.used = size_t(mOut - block.bytes.get());
    mRowBegin = mOut = mEnd = nullptr;
    // A negative row appends. Any other value replaces that row's reference, and its old bytes
    // stay in their block.
    if (row < 0)
        mRows.push_back(ref);
    else
        mRows[size_t(row)] = ref;
}

void PackedRows::takeRows(PackedRows &&other)
{
    if (other.mRows.empty())
        return;
    if (mBlocks.size() + other.mBlocks.size() > (size_t(1) << (32 - kOffsetBits)))
        qFatal("PackedRows: table too large");
    // The last block of a delivery is partly empty; many deliveries would add up.
    other.fitLastBlock();
    // Taken references are shifted by this block count: with 3 blocks here, the other's block 0
    // becomes block 3.
    const RowRef base = RowRef(mBlocks.size()) << kOffsetBits;
    for (RowRef ref : other.mRows)
        mRows.push_back(ref + base);
    // Every block here ahead of the taken ones counts as sealed, and so do the taken blocks the
    // other had sealed.
    mSealed = std::max(mSealed, mBlocks.size() + other.mSealed);
    for (std::shared_ptr<Block> &block : other.mBlocks)
        mBlocks.push_back(std::move(block));
    other.clear();
}

void PackedRows::fitLastBlock()
{
    if (mBlocks.empty())
        return;
    Block &last = *mBlocks.back();
    // An empty block keeps its allocation. A shrunk block ends full, so beginRow never writes into
    // it again.
    if (last.used < last.capacity && last.used > 0) {
        std::unique_ptr<char[]> bytes(new char[last.used]);
        std::memcpy(bytes.get(), last.bytes.get(), last.used);
        last.bytes = std::move(bytes);
        last.capacity = last.used;
    }
}

void PackedRows::putBytes(const char *data, size_t n)
{
    room(n);
    std::memcpy(mOut, data, n);
    mOut += n;
}

void PackedRows::flushZeros()
{
    if (mZeros == 0)
        return;
    const int run = mZeros;
    mZeros = 0;
    // A single zero is tag 1, the number 0. A run of 5 is tag 249, which readCell turns into this
    // zero plus 4 pending ones.
    put(char(run == 1 ? 1 : kZeroRun + run - 2));
}

void PackedRows::putNumber(qint64 value)
{
    // Eleven bytes: the tag plus up to ten varint bytes for a 64-bit value.
    room(11);
    *mOut++ = char(kNumber);
    // Zigzag maps 0, -1, 1, -2 to 0, 1, 2, 3, so small negatives stay short.
    quint64 zigzag = (quint64(value) << 1) ^ quint64(value >> 63);
    while (zigzag >= 0x80) {
        *mOut++ = char(0x80 | (zigzag & 0x7F));
        zigzag >>= 7;
    }
    *mOut++ = char(zigzag);
}

void PackedRows::addText(QByteArrayView text)
{
    // Canonical digit text is stored as a number and reads back as the same digits.
    if (const std::optional<qint64> number = canonicalNumber(text)) {
        addInteger(*number);
        return;
    }
    // Zeros pending from earlier cells go out first, so cell order is kept.
    flushZeros();
    const size_t n = size_t(text.size());
    if (n <= size_t(kShortTextMax)) {
        room(1 + n);
        *mOut++ = char(kShortText + n);
    } else {
        room(11 + n);
        *mOut++ = char(kText);
        quint64 length = n;
        while (length >= 0x80) {
            *mOut++ = char(0x80 | (length & 0x7F));
            length >>= 7;
        }
        *mOut++ = char(length);
    }
    if (n > 0)
        std::memcpy(mOut, text.data(), n);
    mOut += n;
}

PackedRows::Cell PackedRows::readCell(Reader &reader, Scratch &scratch)
{
    // Static, so the returned view outlives the call.
    static const char zero = '0';
    if (reader.zeros > 0) {
        --reader.zeros;
        return QByteArrayView(&zero, 1);
    }
    const char *&p = reader.p;
    const auto tag = quint8(*p++);
    if (tag == kNull)
        return std::nullopt;
    if (tag >= kZeroRun) {
        reader.zeros = tag - kZeroRun + 1; // this cell is the first of the run
        return QByteArrayView(&zero, 1);
    }
    if (tag >= kText) {
        const auto length = tag == kText ? qsizetype(readVarint(p)) : qsizetype(tag - kShortText);
        const QByteArrayView text(p, length);
        p += length;
        return text;
    }
    qint64 number = 0;
    if (tag == kNumber) {
        const quint64 zigzag = readVarint(p);
        number = qint64(zigzag >> 1) ^ -qint64(zigzag & 1);
    } else {
        number = tag - 1;
    }
    // Digits from the right, into the caller's scratch.
    char *end = scratch.small + sizeof(scratch.small);
    char *q = end;
    // Unsigned negation reaches the magnitude of the lowest qint64, which signed negation cannot
    // hold.
    quint64 magnitude = number < 0 ? quint64(0) - quint64(number) : quint64(number);
    do {
        *--q = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (number < 0)
        *--q = '-';
    // The view points into scratch, so it is valid only while that scratch lives and is not
    // reused.
    return QByteArrayView(q, end - q);
}

void PackedRows::skipCell(Reader &reader)
{
    if (reader.zeros > 0) {
        --reader.zeros;
        return;
    }
    const char *&p = reader.p;
    const auto tag = quint8(*p++);
    // Null and the one-byte numbers 1..200 need nothing beyond the tag already passed.
    if (tag >= kZeroRun)
        reader.zeros = tag - kZeroRun + 1;
    else if (tag == kNumber)
        readVarint(p);
    else if (tag == kText)
        p += qsizetype(readVarint(p));
    else if (tag >= kShortText)
        p += tag - kShortText;
}

const char *PackedRows::rowStart(int row) const
{
    const RowRef ref = mRows[size_t(row)];
    // The high bits pick the block and the low kOffsetBits bits give the offset inside it.
    return mBlocks[ref >> kOffsetBits]->bytes.get() + (ref & ((RowRef(1) << kOffsetBits) - 1));
}

PackedRows::Cell PackedRows::cell(int row, int column, Scratch &scratch) const
{
    Reader reader{rowStart(row)};
    for (int c = 0; c < column; ++c)
        skipCell(reader);
    return readCell(reader, scratch);
}

bool PackedRows::isNull(int row, int column) const
{
    Reader reader{rowStart(row)};
    for (int c = 0; c < column; ++c)
        skipCell(reader);
    // A pending zero run means this cell is a zero, so only tag 0 at the cursor counts as null.
    return reader.zeros == 0 && quint8(*reader.p) == kNull;
}

QString PackedRows::text(int row, int column) const
{
    Scratch scratch;
    const Cell value = cell(row, column, scratch);
    // A null cell gives a null QString. Other cells are decoded as UTF-8.
    return value ? QString::fromUtf8(*value) : QString();
}

} // namespace selvin
