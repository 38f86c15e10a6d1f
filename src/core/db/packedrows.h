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

    // Packs one row; cells(i) gives cell i of count.
    template <typename CellAt>
    void append(int count, CellAt cells)
    {
        mRows.push_back(pack(count, cells));
    }
    template <typename CellAt>
    void replace(int row, int count, CellAt cells)
    {
        mRows[size_t(row)] = pack(count, cells);
    }
    void remove(int row) { mRows.erase(mRows.begin() + row); }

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

    Cell cell(int row, int column, Scratch &scratch) const;

private:
    // Block number in the high bits, offset in the low 20: a block is 1 MiB, and a row
    // larger than that gets a block of its own at offset 0.
    using RowRef = quint32;
    static constexpr int kOffsetBits = 20;

    template <typename CellAt>
    RowRef pack(int count, CellAt cells)
    {
        mScratch.clear();
        for (int c = 0; c < count;) {
            const Cell value = cells(c);
            int run = isZero(value) ? 1 : 0;
            while (run > 0 && run < kMaxZeroRun && c + run < count && isZero(cells(c + run)))
                ++run;
            if (run >= 2) {
                writeZeroRun(run);
                c += run;
            } else {
                writeCell(value);
                ++c;
            }
        }
        return store();
    }

    // Where a row is being read: the bytes, and the zeros still owed by a run.
    struct Reader {
        const char *p;
        int zeros = 0;
    };
    static constexpr int kMaxZeroRun = 11;
    static bool isZero(const Cell &value) { return value && value->size() == 1 && value->at(0) == '0'; }
    void writeZeroRun(int run);
    void writeCell(const Cell &value);
    static Cell readCell(Reader &reader, Scratch &scratch);
    static void skipCell(Reader &reader);
    RowRef store();
    void writeVarint(quint64 value);
    static quint64 readVarint(const char *&p);
    const char *rowStart(int row) const;

    static constexpr size_t kBlockSize = size_t(1) << kOffsetBits;
    std::vector<std::shared_ptr<std::vector<char>>> mBlocks;
    mutable size_t mSealed = 0; // blocks below this index are shared and take no more rows
    std::vector<RowRef> mRows;
    std::vector<char> mScratch;
};

} // namespace selvin
