#pragma once

// The editor's state between timed runs of a table command: a fresh copy of the database,
// the connection and the item view open, a grid's model on it.

#include "benchsupport.h"

#include "common/serverlayout.h"
#include "db/rowset.h"
#include "db/rowsetmodel.h"
#include "db/sqliteconnection.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace selvin::bench {

// A temporary folder with a server root and the files a run compares: the generated database
// (pristine), the server's copy of it (file) and the anchor's copy.
struct BenchFolder {
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("Mirserver"));
    QString file = ServerLayout(root).database();
    QString pristine = dir.filePath(QStringLiteral("pristine.db"));
    QString anchorFile = dir.filePath(QStringLiteral("anchor.db"));

    BenchFolder() { QDir().mkpath(QFileInfo(file).absolutePath()); }
};

class ItemEditor {
public:
    ItemEditor(QString root, QString pristine) : mRoot(std::move(root)), mPristine(std::move(pristine)) {}

    // Closes what is open, removes earlier backups, copies the pristine database over the
    // server's and opens it again.
    void reopen()
    {
        model.reset();
        view.reset();
        connection.reset();
        const ServerLayout layout(mRoot);
        QDir(layout.backupFolder()).removeRecursively();
        copyOver(mPristine, layout.database());
        connection = std::make_unique<SqliteConnection>();
        bench::require(connection->open(layout.database()), "opening the database");
        view = std::make_unique<RowSet>(QStringLiteral("UniStdItems"));
        bench::require(view->openTable(*connection, QStringLiteral("item")), "opening the table");
        model = std::make_unique<RowSetModel>(view.get());
    }

    std::unique_ptr<SqliteConnection> connection;
    std::unique_ptr<RowSet> view;
    std::unique_ptr<RowSetModel> model;

private:
    QString mRoot;
    QString mPristine;
};

} // namespace selvin::bench
