#include "tablesupport.h"

#include "tables/keywordreplace.h"

namespace selvin::cli {

Command replaceNamesCommand()
{
    return {QStringLiteral("replace-names"), QStringLiteral("replace keywords in item or monster names"),
            QStringLiteral("selvin-cli [--root DIR] replace-names --table item|monster --keywords FILE "
                           "--replacements FILE [--move-drop-files]\n"),
            [](Context &context, const QStringList &) { return refuse(context, QStringLiteral("replace-names")); }};
}

} // namespace selvin::cli
