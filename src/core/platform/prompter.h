#pragma once

#include <QString>

namespace selvin {

// The only way core talks to the user: plain messages and two-button questions.
class Prompter {
public:
    enum class Icon { None, Information, Warning, Error, Question };

    virtual ~Prompter() = default;

    // A message box with one OK button.
    virtual void message(const QString &text, const QString &caption = QString(),
                         Icon icon = Icon::None) = 0;
    // Yes / No; true for Yes.
    virtual bool askYesNo(const QString &text, const QString &caption, Icon icon = Icon::Question) = 0;
    // OK / Cancel; true for OK.
    virtual bool askOkCancel(const QString &text, const QString &caption, Icon icon = Icon::Question) = 0;
};

} // namespace selvin
