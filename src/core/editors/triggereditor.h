#pragma once

#include "platform/filereading.h"
#include "platform/textfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace selvin {

class Prompter;
class Shell;

// The values of the item row the editor opens on.
struct TriggerItem {
    QString name;
    int stdMode = 0;
    int aniCount = 0;
    int reserved = 0;
};

enum class TriggerModifyStatus {
    Unchanged, // the pane is the section as read: close without accepting
    Stopped,   // the pane's first line is no header with a number: nothing happens
    Failed,    // the trigger file could not be read or the pane not encoded: error says why
    Conflict,  // label holds the conflict text
    Declined,  // lines the pane never showed would be dropped and the user said No
    Prepared,  // "保存" may write
};

struct TriggerModifyResult {
    TriggerModifyStatus status = TriggerModifyStatus::Stopped;
    QString label; // for Label2 when not empty
    QString error; // for the status bar and the log when not empty
};

enum class TriggerSaveStatus {
    Saved,
    NotPrepared,
    FileChanged,
    Failed,
    ItemRefused, // saved with the item: the row refused its AniCount, the file is as it was
};

struct TriggerSaveResult {
    TriggerSaveStatus status = TriggerSaveStatus::NotPrepared;
    int aniCount = 0; // when saved: the value for the item's AniCount
    QString message;  // FileChanged, ItemRefused: a message box text
    QString error;    // Failed: for the status bar and the log
};

struct DatabaseChange;

// The state of the trigger number editor, reused for every opening: the item's numbers, the
// section as read, the pane number and the prepared file. The widget keeps the pane's text
// and the spin box; this class holds every rule.
class RootLock;

class TriggerEditor {
public:
    explicit TriggerEditor(QString triggerFile = QString()) : mFile(std::move(triggerFile)) {}
    // With a server root, a file whose links lead out of that root is neither read nor written.
    void setTriggerFile(const QString &path, const QString &serverRoot = QString())
    {
        mFile = path;
        mRoot = serverRoot;
    }
    const QString &triggerFile() const { return mFile; }

    // Resets the state for the item. False when the item is not one the editor works on (the
    // drop-down closes at once). A file that cannot be read leaves the header alone in the
    // pane; *error then says why (a missing file included).
    [[nodiscard]] bool open(const TriggerItem &item, QString *error = nullptr);

    const QString &itemName() const { return mItem.name; }
    int openingAniCount() const { return mItem.aniCount; }
    int reserved() const { return mItem.reserved; }
    int openingNumber() const { return mOpening; }
    int paneNumber() const { return mPaneNumber; }
    const QStringList &sectionAsRead() const { return mSection; }
    QString sectionText() const { return mSection.join(u'\n'); } // the pane at opening
    bool canSave() const { return !mPrepared.isEmpty(); }

    // The spin box moved: the pane with its first "[@StdModeFunc" line replaced by the header
    // of the new number, or unchanged when it has none. Any prepared file is dropped, so "保存"
    // cannot store a number the file does not carry.
    QString spinChanged(const QString &pane, int spinValue);

    // "修改": checks the number and builds the new file from the one on disk. Before dropping
    // lines that the pane never showed, it shows them through showLabel and asks.
    TriggerModifyResult modify(const QString &pane, int spinValue, Prompter &prompter,
                               const std::function<void(const QString &)> &showLabel = {});
    // The pane with its empty lines above the pane number's header removed.
    QStringList trimmedPane(const QString &pane) const;

    // "保存": writes the prepared file if the trigger file is still the one "修改" read (size,
    // modification time and content). With a server root the check and the write run under
    // the server's RootLock: the one given, held by the caller, or one taken here.
    TriggerSaveResult save(const RootLock *held = nullptr);
    // "保存" with the item's AniCount as one run over the file and the database: the new file is
    // staged and recorded with the row's change (item, its new value filled in here),
    // storeItem commits the row, and only then is the file replaced. A kill anywhere is
    // finished or undone as a whole at the next start; a row that refuses leaves the file
    // as it was. Needs the server root; takes its RootLock for the whole run.
    TriggerSaveResult save(DatabaseChange item, const std::function<bool(int aniCount, QString *)> &storeItem);

    // The item row refused the saved AniCount: what to tell the user.
    QString itemRefusedMessage(const QString &reason) const;
    // The same when the file was left as it was.
    static QString itemRefusedFileKeptMessage(const QString &reason);

    // "打开QF文本".
    void openTriggerFile(Prompter &prompter, Shell &shell) const;

    static QString conflictText(int number);

private:
    // Checks before a write; the result to return when the file must not be written.
    std::optional<TriggerSaveResult> refuseWrite();

    // Why mFile may not be used (a link out of the server root); empty when it may.
    QString outsideRootProblem() const;
    // The file's bytes and their decoding; bytes the same as last read reuse the last decoding,
    // which is most of the cost of a large file. Null when the file cannot be read or decoded.
    const TextFile *readFile(QByteArray *bytes, QString *error);

    QString mFile;
    QString mRoot;
    TriggerItem mItem;
    int mOpening = 0;
    int mPaneNumber = 0;
    QStringList mSection;
    QByteArray mPrepared;   // the new file's bytes
    FileStamp mReadStamp;   // the file as "修改" read it
    QByteArray mLastBytes;  // the file as last read, and its decoding
    std::optional<TextFile> mLastDecoded;
    int mPreparedAniCount = 0;
    int mWrittenNumber = 0; // the number the saved file carries for the item
};

class RowSet;
// save() with the item at row of the item view: its AniCount is set and posted.
TriggerSaveResult saveWithItemRow(TriggerEditor &editor, RowSet &items, int row);

} // namespace selvin
