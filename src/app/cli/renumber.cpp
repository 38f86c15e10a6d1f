#include "tablesupport.h"

#include "tables/renumber.h"

namespace selvin::cli {

Command renumberCommand()
{
    return {QStringLiteral("renumber"), QStringLiteral("renumber a table's ClassID and ClassName"),
            QStringLiteral("selvin-cli [--root DIR] renumber --table item|monster|skill\n"),
            [](Context &context, const QStringList &) { return refuse(context, QStringLiteral("renumber")); }};
}

} // namespace selvin::cli
