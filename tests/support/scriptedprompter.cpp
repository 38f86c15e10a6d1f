/*
 * Implements the scripted prompter. Every message and question is appended to the record in the
 * order shown, and questions take their answer from the front of the queue.
 */
#include "support/scriptedprompter.h"

namespace selvin::test {

bool ScriptedPrompter::nextAnswer()
{
    // takeFirst consumes the answer, so each question uses one queued answer in turn, and an empty
    // queue means Yes. Messages take none.
    return mAnswers.isEmpty() ? true : mAnswers.takeFirst();
}

void ScriptedPrompter::message(const QString &text, const QString &caption, Icon icon)
{
    // A message is recorded with true as its answer, though nothing was asked.
    mShown.append({Shown::Kind::Message, text, caption, icon, true});
}

bool ScriptedPrompter::askYesNo(const QString &text, const QString &caption, Icon icon)
{
    const bool answer = nextAnswer();
    mShown.append({Shown::Kind::YesNo, text, caption, icon, answer});
    return answer;
}

bool ScriptedPrompter::askOkCancel(const QString &text, const QString &caption, Icon icon)
{
    const bool answer = nextAnswer();
    mShown.append({Shown::Kind::OkCancel, text, caption, icon, answer});
    return answer;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList result;
    for (const Shown &s : mShown)
        result.append(s.text);
    return result;
}

} // namespace selvin::test
