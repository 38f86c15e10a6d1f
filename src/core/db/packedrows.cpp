#include "db/packedrows.h"

namespace selvin {

void PackedRows::clear()
{
    mBlocks.clear();
    mRows.clear();
    mRows.shrink_to_fit();
}

PackedRows::RowRef PackedRows::store()
{
    const size_t need = mScratch.size();
    if (mBlocks.empty() || mBlocks.back().size() + need > mBlocks.back().capacity()) {
        mBlocks.emplace_back();
        mBlocks.back().reserve(std::max(kBlockSize, need));
    }
    std::vector<char> &block = mBlocks.back();
    const RowRef ref{quint32(mBlocks.size() - 1), quint32(block.size())};
    block.insert(block.end(), mScratch.begin(), mScratch.end());
    return ref;
}

void PackedRows::writeLength(quint64 length)
{
    while (length >= 0x80) {
        mScratch.push_back(char(0x80 | (length & 0x7F)));
        length >>= 7;
    }
    mScratch.push_back(char(length));
}

quint64 PackedRows::readLength(const char *&p)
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

const char *PackedRows::rowStart(int row) const
{
    const RowRef ref = mRows[size_t(row)];
    return mBlocks[ref.block].data() + ref.offset;
}

PackedRows::Cell PackedRows::cell(int row, int column) const
{
    const char *p = rowStart(row);
    for (int c = 0;; ++c) {
        const quint64 length = readLength(p);
        if (c == column)
            return length == 0 ? Cell() : Cell(QByteArrayView(p, qsizetype(length - 1)));
        if (length > 0)
            p += length - 1;
    }
}

QString PackedRows::text(int row, int column) const
{
    const Cell value = cell(row, column);
    return value ? QString::fromUtf8(*value) : QString();
}

} // namespace selvin
