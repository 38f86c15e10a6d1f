#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace selvin {

// Rows of text cells packed into large blocks: each cell is a length prefix (0 for NULL)
// followed by its UTF-8 bytes. Big tables cost little more than their text, which matters
// when every view holds its whole table.
class PackedRows {
public:
    using Cell = std::optional<QByteArrayView>; // nullopt is NULL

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
    template <typename CellAt>
    void insert(int row, int count, CellAt cells)
    {
        mRows.insert(mRows.begin() + row, pack(count, cells));
    }
    void remove(int row) { mRows.erase(mRows.begin() + row); }

    Cell cell(int row, int column) const;
    QString text(int row, int column) const;

    // Visits the cells of a row in order: visit(column, cell) without decoding them.
    template <typename Visit>
    void forEachCell(int row, int count, Visit visit) const
    {
        const char *p = rowStart(row);
        for (int c = 0; c < count; ++c) {
            quint64 length = readLength(p);
            if (length == 0) {
                visit(c, Cell());
            } else {
                visit(c, Cell(QByteArrayView(p, qsizetype(length - 1))));
                p += length - 1;
            }
        }
    }

private:
    struct RowRef {
        quint32 block;
        quint32 offset;
    };

    template <typename CellAt>
    RowRef pack(int count, CellAt cells)
    {
        mScratch.clear();
        for (int c = 0; c < count; ++c) {
            const Cell value = cells(c);
            if (!value) {
                mScratch.push_back(0);
                continue;
            }
            writeLength(quint64(value->size()) + 1);
            mScratch.insert(mScratch.end(), value->data(), value->data() + value->size());
        }
        return store();
    }

    RowRef store();
    void writeLength(quint64 length);
    static quint64 readLength(const char *&p);
    const char *rowStart(int row) const;

    static constexpr size_t kBlockSize = 1 << 20;
    std::vector<std::vector<char>> mBlocks;
    std::vector<RowRef> mRows;
    std::vector<char> mScratch;
};

} // namespace selvin
