// Prints each image file given as one job on the default printer, as the print command does,
// and reports per file: seconds to load it, seconds until its job was spooled (rendered and
// handed to the scheduler), and the CPU seconds of both.
//   bench_print_job FILE...

#include "formats/imageio/image_io.h"
#include "formats/imageio/lzw_install.h"
#include "output/print_to_canvas.h"
#include "platform/printer/printer.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
double CpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}
double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    IEInstallProgramLzwRoutines();
    for (int i = 1; i < argc; ++i) {
        TImageIO io;
        double wall = WallSeconds(), cpu = CpuSeconds();
        io.LoadFromFile(argv[i]);
        if (io.Aborting) {
            std::fprintf(stderr, "%s: cannot load\n", argv[i]);
            return 1;
        }
        const double loadWall = WallSeconds() - wall, loadCpu = CpuSeconds() - cpu;
        wall = WallSeconds();
        cpu = CpuSeconds();
        try {
            Printer().BeginDoc(QStringLiteral("bench"));
            PrintToCanvas(io, nullptr, TPrintPlacement());
            Printer().EndDoc();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
            return 1;
        }
        std::printf("%s load %.3f cpu %.3f print %.3f cpu %.3f\n", argv[i], loadWall, loadCpu, WallSeconds() - wall,
                    CpuSeconds() - cpu);
    }
    return 0;
}
