#pragma once

#include "platform/prompter.h"
#include "support/scriptedprompter.h"

#include <functional>

namespace selvin::test {

// Hands everything to a scripted prompter; a test may look at the window as a message shows.
class WatchingPrompter final : public Prompter {
public:
    explicit WatchingPrompter(ScriptedPrompter &inner) : mInner(inner) {}
    std::function<void(const QString &)> onMessage;

    void message(const QString &text, const QString &caption, Icon icon) override
    {
        if (onMessage)
            onMessage(text);
        mInner.message(text, caption, icon);
    }
    bool askYesNo(const QString &text, const QString &caption, Icon icon) override
    {
        return mInner.askYesNo(text, caption, icon);
    }
    bool askOkCancel(const QString &text, const QString &caption, Icon icon) override
    {
        return mInner.askOkCancel(text, caption, icon);
    }

private:
    ScriptedPrompter &mInner;
};

} // namespace selvin::test
