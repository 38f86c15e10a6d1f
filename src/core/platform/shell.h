#pragma once

#include <QString>

namespace selvin {

// What the desktop does for us: the text editor, the file manager, the program a file belongs to.
// Each call answers whether the desktop accepted the request.
class Shell {
public:
    virtual ~Shell() = default;
    virtual bool openInTextEditor(const QString &path) = 0;
    virtual bool openFolder(const QString &path) = 0;
    virtual bool openWithSystem(const QString &path) = 0;
};

} // namespace selvin
