/*
 * Checks the keyword and replacement lists, then rewrites keywords in the name, item-slot and hint
 * cells of every suit row the category filter lets through. suitSeparatorIn screens every
 * replacement before any cell is touched. Results too long for a slot are collected for one
 * closing message instead of being stored. The table's search, position and notifications are
 * restored at the end.
 */
#include "suits/suitkeywords.h"

#include "db/rowset.h"
#include "platform/prompter.h"
#include "suits/suitediting.h"
#include "suits/suittable.h"
#include "tables/keywordreplace.h"

namespace selvin {

QString suitSeparatorIn(const QString &text)
{
    // The first separator met decides the answer: for "a|b,c" it is “|”, not “,”.
    for (const QChar c : text) {
        if (c == u',' || c == u'|')
            return QStringLiteral("“%1”").arg(c);
        if (c == u'\r' || c == u'\n')
            return QStringLiteral("换行");
    }
    return QString();
}

SuitReplaceResult ReplaceSuitKeywords(SuitEdits &edits, QStringList &keywords, QStringList &replacements,
                                      Prompter &prompter)
{
    SuitReplaceResult result;
    keywords = withoutBlankLines(keywords);
    replacements = withoutBlankLines(replacements);
    // Judged on the lists with blank lines already removed, and these are the lists handed back to
    // the caller.
    const QString refusal = keywordListsRefusal(keywords, replacements);
    if (!refusal.isEmpty()) {
        prompter.message(refusal);
        result.refused = true;
        return result;
    }
    // One bad replacement refuses the whole run, before a step is opened or a cell is changed.
    for (const QString &replacement : std::as_const(replacements)) {
        const QString separator = suitSeparatorIn(replacement);
        if (!separator.isEmpty()) {
            prompter.message(QStringLiteral("替换为“%1”含有分隔符%2，替换后会打乱套装文件中的物品或技能，未替换。")
                                 .arg(replacement, separator));
            result.refused = true;
            return result;
        }
    }
    const QList<KeywordPair> pairs = keywordPairs(keywords, replacements);

    // Number, colour, switch, attribute and skill columns are not in this list, so they are never
    // rewritten.
    QList<int> columns{SuitColumn::Name};
    for (int c = SuitColumn::FirstSlot; c <= SuitColumn::LastSlot; ++c)
        columns << c;
    columns << SuitColumn::Hint;

    RowSet &suits = edits.suits();
    const SuitStep step(edits.history(), SuitStepKind::KeywordReplace);
    const RowSet::Bookmark keep = suits.bookmark();
    const QString search = suits.searchText();
    const QList<int> searchColumns = suits.searchColumns();
    suits.suspendNotifications();
    // The search text is cleared so that rows it hides are visited too; the category filter stays
    // in force.
    suits.setSearch(QString());
    for (int row = 0; row < suits.recordCount(); ++row) {
        // Stops at the first row that cannot be made current; rows already visited keep their
        // changes.
        if (!suits.setCurrentRow(row))
            break;
        for (const int column : columns) {
            const QString text = suits.text(row, column);
            const std::optional<QString> replaced = replaceKeyword(text, pairs);
            // A keyword found only in another letter case leaves the text as it is; no later
            // keyword is tried on it, and there is nothing to store.
            if (!replaced || *replaced == text)
                continue;
            QString error;
            // Only the slot columns are held to the slot length; name and hint take any result.
            if (column != SuitColumn::Name && column != SuitColumn::Hint && !slotNameRefusal(*replaced).isEmpty()) {
                result.tooLong << QStringLiteral("%1 %2：%3").arg(suits.text(row, SuitColumn::Number),
                                                                 suits.columns().at(column).name, *replaced);
                continue;
            }
            // A cell counts only when both the set and the post succeed.
            if (suits.setText(column, *replaced) && suits.post())
                ++result.changedCells;
        }
    }
    suits.setSearch(search, searchColumns);
    suits.gotoBookmark(keep);
    suits.resumeNotifications();
    // The suits are marked modified only when at least one cell was stored.
    if (result.changedCells > 0)
        edits.markModified();
    prompter.message(QStringLiteral("替换完成！"));
    if (!result.tooLong.isEmpty())
        prompter.message(QStringLiteral("以下替换结果超过物品名称的%1个字节，未替换：\n%2")
                             .arg(SuitSlotBytes)
                             .arg(result.tooLong.join(QLatin1Char('\n'))));
    return result;
}

} // namespace selvin
