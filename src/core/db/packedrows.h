#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace selvin {

// Rows of text cells packed into large blocks. Big tables cost little more than their text,
// which matters when every view holds its whole table. A cell is one tag byte:
//   0          NULL
//   1..200     the whole number tag - 1 written in decimal ("0" .. "199": one byte in all)
//   201        a zigzag varint follows: any other whole number in its plain decimal form
//   202        a varint length and that many UTF-8 bytes follow: any other text
//   203..245   a text of tag - 203 UTF-8 bytes (0 .. 42) follows
//   246..255   tag - 244 cells in a row (2 .. 11) that each read "0"; game rows hold many
// Only texts that are exactly the decimal form of a number take the number forms, so every
// cell reads back as the very text it was given.
// Copies share their blocks: written bytes never change, and a copy seals the blocks it
// shares so that later rows of either side go into fresh blocks.
class PackedRows {
public:
    PackedRows() = default;
    PackedRows(const PackedRows &other);
    PackedRows &operator=(const PackedRows &other);
    PackedRows(PackedRows &&) = default;
    PackedRows &operator=(PackedRows &&) = default;
    using Cell = std::optional<QByteArrayView>; // nullopt is NULL
    // A decoded cell: the view points into the row storage or into small, which the
    // caller keeps alive while it uses the view.
    struct Scratch {
        char small[24];
    };

    void clear();
    int size() const { return int(mRows.size()); }
    void reserveRows(int count) { mRows.reserve(size_t(count)); }

    // Packs one row; cells(i) gives cell i of count.
    template <typename CellAt>
    void append(int count, CellAt cells)
    {
        beginRow();
        for (int c = 0; c < count; ++c)
            addCell(cells(c));
        endRow();
    }
    template <typename CellAt>
    void replace(int row, int count, CellAt cells)
    {
        beginRow();
        for (int c = 0; c < count; ++c)
            addCell(cells(c));
        endRow(row);
    }

    // A row written cell by cell straight into its block, for readers that hold each value
    // in its own type: beginRow, one add per cell, endRow.
    void beginRow();
    void addNull() { flushZeros(); put(char(kNullTag)); }
    void addInteger(qint64 value)
    {
        if (value == 0) {
            if (++mZeros == kMaxZeroRun)
                flushZeros();
            return;
        }
        flushZeros();
        if (value > 0 && value < kSmallCount)
            put(char(value + 1));
        else
            putNumber(value);
    }
    // Text that is exactly the decimal form of a number is kept as that number.
    void addText(QByteArrayView text);
    void addCell(const Cell &value)
    {
        if (value)
            addText(*value);
        else
            addNull();
    }
    // Ends the row as the last one, or as the new content of row `row`.
    void endRow(int row = -1);
    void remove(int row) { mRows.erase(mRows.begin() + row); }
    // Moves the rows of other (packed elsewhere, on another thread say) after these, taking
    // its blocks as they are; other is left empty.
    void takeRows(PackedRows &&other);
    // Gives the unwritten room of the last block back (not while a row is being written), for
    // rows that stay as they are while more arrive in blocks of their own: a block taken from
    // memory freed just before is resident whole, written or not.
    void fitLastBlock();

    bool isNull(int row, int column) const;
    QString text(int row, int column) const;

    // Visits the cells of a row in order: visit(column, cell) without allocating.
    template <typename Visit>
    void forEachCell(int row, int count, Visit visit) const
    {
        Reader reader{rowStart(row)};
        Scratch scratch;
        for (int c = 0; c < count; ++c)
            visit(c, readCell(reader, scratch));
    }

    // Whether test(bytes) holds for a non-NULL cell among those wanted(column) picks; stops at
    // the first that does, and decodes no cell it need not look at.
    template <typename Wanted, typename Test>
    bool anyCell(int row, int count, Wanted wanted, Test test) const
    {
        Reader reader{rowStart(row)};
        Scratch scratch;
        for (int c = 0; c < count; ++c) {
            if (!wanted(c)) {
                skipCell(reader);
                continue;
            }
            const Cell value = readCell(reader, scratch);
            if (value && test(*value))
                return true;
        }
        return false;
    }

    Cell cell(int row, int column, Scratch &scratch) const;

private:
    // Block number in the high bits, offset in the low 20: a block is 1 MiB, and a row
    // larger than that gets a block of its own at offset 0.
    using RowRef = quint32;
    static constexpr int kOffsetBits = 20;

    // Where a row is being read: the bytes, and the zeros still owed by a run.
    struct Reader {
        const char *p;
        int zeros = 0;
    };
    static constexpr int kMaxZeroRun = 11;
    static constexpr quint8 kNullTag = 0;
    static constexpr qint64 kSmallCount = 200; // tags 1..200: the numbers 0..199
    static Cell readCell(Reader &reader, Scratch &scratch);
    static void skipCell(Reader &reader);
    // Room for n more bytes of the row being written, moving it to a fresh block when the
    // current one is full.
    void room(size_t n)
    {
        if (size_t(mEnd - mOut) < n)
            spill(n);
    }
    void put(char byte)
    {
        room(1);
        *mOut++ = byte;
    }
    void putBytes(const char *data, size_t n);
    void putNumber(qint64 value);
    void flushZeros();
    void spill(size_t n);
    void newBlock(size_t capacity);
    static quint64 readVarint(const char *&p);
    const char *rowStart(int row) const;

    static constexpr size_t kBlockSize = size_t(1) << kOffsetBits;
    // Bytes are written past `used` while a row is being packed and count once it ends.
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t used = 0;
        size_t capacity = 0;
    };
    std::vector<std::shared_ptr<Block>> mBlocks;
    mutable size_t mSealed = 0; // blocks below this index are shared and take no more rows
    std::vector<RowRef> mRows;
    // The row being written: its start and the write position in the last block.
    char *mRowBegin = nullptr;
    char *mOut = nullptr;
    char *mEnd = nullptr;
    int mZeros = 0; // zero cells owed to the row, written as one run
};

} // namespace selvin
