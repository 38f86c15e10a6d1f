#pragma once

#include <QString>

namespace selvin {

// The path of a document shipped with the program (README.md, CHANGELOG.md): beside the
// program in a build, in ../share/doc/selvin from the program's folder once installed, so an
// installed tree works wherever it was put. When neither exists, the path beside the program.
QString documentationFile(const QString &name);
QString documentationFileFor(const QString &programFolder, const QString &name);

} // namespace selvin
