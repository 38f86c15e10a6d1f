#include "db/packedrows.h"

namespace selvin {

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
    mRows.shrink_to_fit();
}

PackedRows::RowRef PackedRows::store()
{
    const size_t need = mScratch.size();
    if (mBlocks.size() <= mSealed || mBlocks.back()->size() + need > kBlockSize) {
        // 12 bits of block number: 4 GiB of text, far beyond any game table.
        if (mBlocks.size() >= (size_t(1) << (32 - kOffsetBits)))
            qFatal("PackedRows: table too large");
        mBlocks.push_back(std::make_shared<std::vector<char>>());
        mBlocks.back()->reserve(std::max(kBlockSize, need));
    }
    std::vector<char> &block = *mBlocks.back();
    const RowRef ref = (RowRef(mBlocks.size() - 1) << kOffsetBits) | RowRef(block.size());
    block.insert(block.end(), mScratch.begin(), mScratch.end());
    return ref;
}

namespace {

constexpr quint8 kNull = 0;
constexpr quint8 kSmallLast = 200; // tags 1..200: the numbers 0..199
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

void PackedRows::writeVarint(quint64 value)
{
    while (value >= 0x80) {
        mScratch.push_back(char(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    mScratch.push_back(char(value));
}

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

void PackedRows::writeZeroRun(int run)
{
    mScratch.push_back(char(kZeroRun + run - 2));
}

void PackedRows::writeCell(const Cell &value)
{
    if (!value) {
        mScratch.push_back(char(kNull));
        return;
    }
    if (const std::optional<qint64> number = canonicalNumber(*value)) {
        if (*number >= 0 && *number < kSmallLast) {
            mScratch.push_back(char(*number + 1));
        } else {
            mScratch.push_back(char(kNumber));
            writeVarint((quint64(*number) << 1) ^ quint64(*number >> 63));
        }
        return;
    }
    if (value->size() <= kShortTextMax) {
        mScratch.push_back(char(kShortText + value->size()));
    } else {
        mScratch.push_back(char(kText));
        writeVarint(quint64(value->size()));
    }
    mScratch.insert(mScratch.end(), value->data(), value->data() + value->size());
}

PackedRows::Cell PackedRows::readCell(Reader &reader, Scratch &scratch)
{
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
    quint64 magnitude = number < 0 ? quint64(0) - quint64(number) : quint64(number);
    do {
        *--q = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (number < 0)
        *--q = '-';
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
    return mBlocks[ref >> kOffsetBits]->data() + (ref & ((RowRef(1) << kOffsetBits) - 1));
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
    return reader.zeros == 0 && quint8(*reader.p) == kNull;
}

QString PackedRows::text(int row, int column) const
{
    Scratch scratch;
    const Cell value = cell(row, column, scratch);
    return value ? QString::fromUtf8(*value) : QString();
}

} // namespace selvin
