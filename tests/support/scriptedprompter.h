/*
 * Declares a prompter for tests that answers questions from a queue. It keeps every message and
 * question it was given, with its text, caption, icon and the answer returned.
 */
#pragma once

#include "platform/prompter.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace selvin::test {

// Answers questions from a queue (Yes when the queue is empty) and records everything shown.
class ScriptedPrompter final : public Prompter {
public:
    struct Shown {
        enum class Kind { Message, YesNo, OkCancel } kind;
        QString text;
        QString caption;
        Icon icon;
        bool answer;
    };

    // This appends to the queue, so answers still waiting stay ahead of the new ones. clear()
    // empties both the queue and the record.
    void queueAnswers(std::initializer_list<bool> answers) { mAnswers.append(answers); }

    void message(const QString &text, const QString &caption, Icon icon) override;
    bool askYesNo(const QString &text, const QString &caption, Icon icon) override;
    bool askOkCancel(const QString &text, const QString &caption, Icon icon) override;

    const QList<Shown> &shown() const { return mShown; }
    QStringList texts() const;
    void clear() { mShown.clear(); mAnswers.clear(); }

private:
    bool nextAnswer();
    QList<bool> mAnswers;
    QList<Shown> mShown;
};

} // namespace selvin::test
