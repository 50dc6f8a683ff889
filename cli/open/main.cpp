// numerak-open FILE...: hands files to the running Numerak, which opens each in a new tab, and
// starts Numerak first when no copy runs. Without a file it only starts Numerak.
// Exit 0 when every file was handed over, 1 otherwise (stderr says which and why), 2 on bad usage.

#include "cli/open/hand_off.h"
#include "platform/shell/installed_program.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
const QString ProgramName = QStringLiteral("numerak");

void PrintError(const QString& line)
{
    std::fprintf(stderr, "numerak-open: %s\n", line.toLocal8Bit().constData());
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList files = application.arguments().mid(1);
    if (!files.isEmpty() && (files.first() == QLatin1String("-h") || files.first() == QLatin1String("--help"))) {
        std::printf("usage: numerak-open [--] [FILE...]\n"
                    "Opens each file in a new tab of the running Numerak, starting Numerak when none runs.\n");
        return 0;
    }
    if (!files.isEmpty() && files.first() == QLatin1String("--")) files.removeFirst();
    else if (!files.isEmpty() && files.first().startsWith(QLatin1Char('-'))) {
        PrintError(QStringLiteral("unknown option %1 (try --help)").arg(files.first()));
        return 2;
    }

    THandOffOptions options;
    options.Program = FindInstalledProgram(QCoreApplication::applicationDirPath(), ProgramName);
    if (options.Program.isEmpty()) {
        PrintError(QStringLiteral("%1 is neither beside this tool nor on the PATH").arg(ProgramName));
        return 1;
    }
    if (files.isEmpty()) {
        QString error;
        if (StartProgram(options.Program, &error)) return 0;
        PrintError(error);
        return 1;
    }

    const THandOffResult result = HandOff(files, options);
    for (const QString& error : result.Errors) PrintError(error);
    return result.Errors.isEmpty() ? 0 : 1;
}
