#include "transfer/exportrows.h"

#include "db/gamedatabase.h"
#include "db/rowset.h"
#include "platform/filewriter.h"
#include "platform/gbkcodec.h"
#include "platform/prompter.h"
#include "tables/tablework.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace selvin {
namespace {

constexpr int kNamedSubstitutions = 5; // values named in the message; the rest only counted
constexpr int kProgressEvery = 2000;   // rows between two progress reports

enum class LineKind { SQLite, Dbc, Names };

// Which columns a line holds and what surrounds them.
struct LineShape {
    LineKind kind = LineKind::SQLite;
    QString separator;
    QString head;
    QString tail;
    int nameColumn = -1;
    const DbcLayout *dbc = nullptr;
};

// Column labels in the message for the texts that are not columns.
const int kHeadColumn = -1;
const int kTailColumn = -2;

// Walks the view's rows as the file lays them out: sink.text() for separators, line breaks
// and fixed texts (ASCII), sink.value() for what comes from a row or from the user, and
// sink.cell() for a stored cell as UTF-8 bytes (the "SQLite" line reads whole rows that way).
// rowDone(row) is called before each row.
template <typename Sink, typename RowDone>
void walkRows(const RowSet &view, const LineShape &shape, Sink &sink, RowDone rowDone)
{
    const QString lineBreak = QStringLiteral("\r\n");
    for (int row = 0; row < view.recordCount(); ++row) {
        rowDone(row);
        if (sink.stopped())
            return;
        if (row > 0)
            sink.text(lineBreak);
        switch (shape.kind) {
        case LineKind::SQLite:
            view.forEachStoredCell(row, [&](int c, const PackedRows::Cell &cell) {
                if (c < ItemColumn::ClassType)
                    return;
                if (c > ItemColumn::ClassType)
                    sink.text(shape.separator);
                sink.cell(row, c, cell);
            });
            break;
        case LineKind::Dbc:
            for (const DbcField &field : shape.dbc->fields) {
                if (field.position >= 0)
                    sink.value(row, field.position, view.text(row, field.position));
                else
                    sink.text(field.fixedText);
                sink.text(shape.separator);
            }
            break;
        case LineKind::Names:
            if (shape.nameColumn < 0)
                break; // a table without a name column gives empty lines
            if (!shape.head.isEmpty())
                sink.value(row, kHeadColumn, shape.head);
            sink.value(row, shape.nameColumn, view.text(row, shape.nameColumn));
            if (!shape.tail.isEmpty())
                sink.value(row, kTailColumn, shape.tail);
            break;
        }
    }
}

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// Encodes as it goes: ASCII as it stands, the rest through one converter. Gives up at the
// first character GBK cannot write (failed), for the substituting walk to take over.
struct GbkSink {
    QByteArray out;
    bool failed = false;

    bool stopped() const { return failed; }
    void text(const QString &t) { out += t.toLatin1(); }
    void cell(int, int, const PackedRows::Cell &cell)
    {
        if (!cell)
            return;
        if (isAscii(*cell))
            out += *cell;
        else
            encode(QString::fromUtf8(*cell));
    }
    void value(int, int, const QString &v) { encode(v); }
    void encode(const QString &v)
    {
        if (failed)
            return;
        if (const std::optional<QByteArray> bytes = gbk::encodeStrict(v))
            out += *bytes;
        else
            failed = true;
    }
};

bool encodable(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return gbk::encodeStrict(text).has_value();
    return true;
}

// Builds the text again with every character GBK cannot write replaced by "?", counting the
// values that changed and naming the first few.
struct SubstitutingSink {
    explicit SubstitutingSink(const RowSet &v) : view(v) {}
    const RowSet &view;
    QString out;
    int changed = 0;
    QStringList named;

    bool stopped() const { return false; }
    void text(const QString &t) { out += t; }
    void cell(int row, int column, const PackedRows::Cell &cell)
    {
        value(row, column, cell ? QString::fromUtf8(*cell) : QString());
    }
    void value(int row, int column, const QString &v)
    {
        if (encodable(v)) {
            out += v;
            return;
        }
        for (qsizetype i = 0; i < v.size(); ++i) {
            const qsizetype width = v.at(i).isHighSurrogate() && i + 1 < v.size() ? 2 : 1;
            const QStringView character = QStringView(v).mid(i, width);
            if (encodable(character))
                out += character;
            else
                out += u'?';
            i += width - 1;
        }
        if (++changed <= kNamedSubstitutions)
            named.append(describeRow(view, row) + QStringLiteral(" 的 ") + columnLabel(column));
    }
    QString columnLabel(int column) const
    {
        if (column == kHeadColumn)
            return QStringLiteral("数据首");
        if (column == kTailColumn)
            return QStringLiteral("数据尾");
        return view.columns().at(column).name;
    }
};

QString substitutionMessage(const SubstitutingSink &sink)
{
    QString text = QStringLiteral("有 %1 个值含有 GBK 编码无法写出的字符，这些字符已写为“?”：").arg(sink.changed);
    for (const QString &place : sink.named)
        text += u'\n' + place;
    if (sink.changed > sink.named.size())
        text += QStringLiteral("\n……");
    return text;
}

int namesOnlyColumn(const RowSet &view)
{
    for (int c = 0; c < view.columnCount(); ++c) {
        const QString &name = view.columns().at(c).name;
        if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("SkillName"), Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// Creates folder with its missing parents; the system's reason when it cannot.
bool makeFolder(const QString &folder, QString *error)
{
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(QDir::cleanPath(folder).toStdU16String()), code);
    if (!code && QFileInfo(folder).isDir())
        return true;
    *error = QStringLiteral("无法创建目录 %1：%2")
                  .arg(QDir::toNativeSeparators(folder),
                       code ? QString::fromLocal8Bit(code.message()) : QStringLiteral("同名文件已存在"));
    return false;
}

// Lifts the search text for the run when asked, and puts it and the current row back
// however the export ends.
class ViewPlace {
public:
    ViewPlace(RowSet &view, bool liftSearch)
        : mView(view), mRow(view.currentRow()), mBookmark(view.bookmark()), mSearch(view.searchText()),
          mSearchColumns(view.searchColumns()), mLifted(liftSearch && !mSearch.isEmpty())
    {
        if (mLifted) {
            mView.suspendNotifications();
            mView.setSearch(QString(), mSearchColumns);
        }
    }
    ~ViewPlace()
    {
        if (!mLifted)
            return;
        mView.setSearch(mSearch, mSearchColumns);
        if (mRow >= 0)
            mView.gotoBookmark(mBookmark);
        mView.resumeNotifications();
    }
    ViewPlace(const ViewPlace &) = delete;
    ViewPlace &operator=(const ViewPlace &) = delete;

private:
    RowSet &mView;
    int mRow;
    RowSet::Bookmark mBookmark;
    QString mSearch;
    QList<int> mSearchColumns;
    bool mLifted;
};

ExportResult fail(ExportResult result, const QString &reason, Prompter &prompter)
{
    result.written = false;
    result.failure = QStringLiteral("Error:") + reason;
    prompter.message(result.failure, QString(), Prompter::Icon::Error);
    return result;
}

} // namespace

QString exportFileName(const ExportOptions &options)
{
    return tableCaption(options.table) + (options.outMode == 1 ? QStringLiteral("_名字") : QString())
           + exportExtension(options.outType);
}

QString exportFilePath(const ExportOptions &options, const QString &programFolder)
{
    const QString folder = options.folder.isEmpty() ? programFolder : options.folder;
    return QDir::toNativeSeparators(QDir(folder).filePath(exportFileName(options)));
}

ExportResult ExportRows(RowSet &view, const ExportOptions &options, const QString &programFolder,
                        Prompter &prompter, const ProgressFn &progress)
{
    ExportResult result;
    result.path = exportFilePath(options, programFolder);

    LineShape shape;
    shape.separator = exportSeparator(options.outType);
    if (options.layout == ExchangeLayout::DBC) {
        shape.kind = LineKind::Dbc;
        shape.dbc = &dbcLayout(options.table);
        int widest = 0;
        for (const DbcField &field : shape.dbc->fields)
            widest = std::max(widest, field.position);
        if (view.columnCount() <= widest)
            return fail(result, QStringLiteral("%1 表只有 %2 列，DBC 格式要用到第 %3 列")
                                    .arg(view.tableName()).arg(view.columnCount()).arg(widest + 1),
                        prompter);
    } else if (options.outMode == 1) {
        shape.kind = LineKind::Names;
        shape.nameColumn = namesOnlyColumn(view);
        if (options.addMode == 1 || options.addMode == 3)
            shape.head = options.head;
        if (options.addMode == 2 || options.addMode == 3)
            shape.tail = options.tail;
    }

    // The edit in progress goes into the file only once the database holds it.
    QString refused;
    if (!view.post(&refused))
        return fail(result, refused, prompter);

    GbkSink gbk;
    SubstitutingSink substituted(view);
    {
        ViewPlace place(view, options.outMode == 2);
        const int total = view.recordCount();
        // The substituting walk starts over: its rows count only past where the first one stopped.
        int reported = 0;
        if (progress)
            progress(0, total);
        const auto rowDone = [&](int row) {
            if (progress && row > reported && row % kProgressEvery == 0) {
                reported = row;
                progress(row, total);
            }
        };
        walkRows(view, shape, gbk, rowDone);
        if (gbk.failed) {
            walkRows(view, shape, substituted, rowDone);
            // Every character left is one the code page writes.
            gbk.out = selvin::gbk::encodeStrict(substituted.out).value_or(QByteArray());
        }
        if (progress)
            progress(total, total); // before any message: a progress window closes at its end
    }

    QString reason;
    if (!options.folder.isEmpty() && !makeFolder(options.folder, &reason))
        return fail(result, reason, prompter);
    // A link in the file's place would have the export replace whatever it names, elsewhere.
    if (QFileInfo(result.path).isSymLink())
        return fail(result,
                    QStringLiteral("%1 是一个链接，导出不会写入它指向的文件。请删除该链接或换一个导出目录。")
                        .arg(result.path),
                    prompter);
    if (!writeFileAtomically(result.path, gbk.out, &reason))
        return fail(result, reason, prompter);
    result.written = true;
    prompter.message(QStringLiteral("导出完成!"));
    if (substituted.changed > 0)
        prompter.message(substitutionMessage(substituted), QString(), Prompter::Icon::Warning);
    return result;
}

} // namespace selvin
