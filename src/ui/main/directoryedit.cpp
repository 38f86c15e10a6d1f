/*
 * Folder field made of a line edit and a tool button. The edit completes from a file-system model
 * that lists only directories and drives; the button and F4 open a directory picker. A picked
 * folder is written into the edit, whose textChanged is forwarded, so picking fires textChanged
 * just as typing does.
 */
#include "main/directoryedit.h"

#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace selvin::ui {

DirectoryEdit::DirectoryEdit(QWidget *parent) : QWidget(parent)
{
    mPickerCaption = tr("选择服务器目录");
    mEdit = new QLineEdit(this);
    mButton = new QToolButton(this);
    mButton->setText(QStringLiteral("…"));
    mButton->setToolTip(tr("选择目录 (F4)"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(mEdit, 1);
    layout->addWidget(mButton);

    auto *model = new QFileSystemModel(this);
    // Only directories and drives are offered, and the "." and ".." entries are left out.
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model->setRootPath(QString());
    auto *completer = new QCompleter(model, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    mEdit->setCompleter(completer);

    connect(mEdit, &QLineEdit::textChanged, this, &DirectoryEdit::textChanged);
    connect(mButton, &QToolButton::clicked, this, &DirectoryEdit::pickFolder);
    mEdit->installEventFilter(this);
}

QString DirectoryEdit::text() const
{
    return mEdit->text();
}

void DirectoryEdit::setText(const QString &text)
{
    mEdit->setText(text);
}

bool DirectoryEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Only F4 in the edit is handled; returning true keeps the edit itself from seeing the key.
    if (watched == mEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F4) {
        pickFolder();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DirectoryEdit::pickFolder()
{
    // The picker starts at the current text; Cancel returns an empty string, which leaves the text
    // unchanged.
    const QString folder = QFileDialog::getExistingDirectory(this, mPickerCaption, mEdit->text());
    // On Windows "C:/srv" is shown as "C:\srv".
    if (!folder.isEmpty())
        mEdit->setText(QDir::toNativeSeparators(folder));
}

} // namespace selvin::ui
