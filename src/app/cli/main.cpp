#include "common/version.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.value(0) == QStringLiteral("--version")) {
        out << QStringLiteral("selvin-cli ") << selvin::FileVersionText() << Qt::endl;
        return 0;
    }
    out << QStringLiteral("usage: selvin-cli --help | --version") << Qt::endl;
    return args.value(0) == QStringLiteral("--help") ? 0 : 2;
}
