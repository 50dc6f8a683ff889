// The conversion page against numerak-convert on the same files: PAGES scanned 300 dpi A4
// colour pages (2480 × 3508, LZW TIFF) converted to PNG and to JPEG, once from the page of a
// shown main window (preview, progress and events between files included) and once by
// `numerak-convert --to EXT -j 1`, alternately, ROUNDS times; the best of each is kept, as wall
// time and as CPU time, since the machine is shared. The ratio is page / command line.
//   QT_QPA_PLATFORM=offscreen build-bench/bench/conversion/bench_conversion_page [PAGES] [ROUNDS] [EXT,...]
// EXT,... defaults to png,jpg.

#include "app/application.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "conversion/shell_list_view.h"
#include "conversion/shell_tree_view.h"
#include "formats/imageio/image_io.h"
#include "platform/dialogs/scripted_dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// The page size named in the opening comment.
constexpr int PageWidth = 2480, PageHeight = 3508;

// A scanned letter: slightly uneven paper, lines of dark strokes for text, a photograph.
void MakeScannedPage(TIEBitmap& page)
{
    page.Allocate(PageWidth, PageHeight, ipf24RGB);
    // A fixed seed, so every run produces the same pixels.
    uint32_t noise = 2024;
    for (int y = 0; y < PageHeight; ++y) {
        uint8_t* row = page.ScanLine(y);
        const bool textLine = y > 300 && y < 1900 && (y % 60) < 34;
        for (int x = 0; x < PageWidth; ++x) {
            // A 32-bit linear congruential step that wraps modulo 2^32.
            noise = noise * 1664525u + 1013904223u;
            // The top three bits give a grain of 0 to 7.
            const int grain = int(noise >> 29);  // 0..7
            int r = 246 - grain, g = 244 - grain, b = 236 - grain;
            // Text rows repeat every 60 rows, 34 of which are inked. For example, y = 330 gives
            // 330 % 60 = 30 and is a text row; y = 350 gives 50 and is not.
            if (textLine && x > 200 && x < 2280 && ((x / 7 + y / 11) % 9) < 3 && ((x / 90) % 7) != 6) r = g = b = 30 + grain * 4;
            // The photograph rectangle overrides both the paper and the text.
            if (y > 2100 && y < 3200 && x > 400 && x < 2080) {
                const double u = (x - 400) / 1680.0, v = (y - 2100) / 1100.0;
                r = int(120 + 100 * std::sin(u * 9) * v) + grain;
                g = int(90 + 80 * u + 40 * std::cos(v * 13)) + grain;
                b = int(60 + 150 * v * (1 - u)) + grain;
            }
            // Each pixel is written blue, green, red.
            row[3 * x] = uint8_t(std::clamp(b, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(g, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp(r, 0, 255));
        }
    }
}

// User plus system time, seconds and microseconds summed.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TTiming {
    // Starts high, so the first Keep always replaces it.
    double Wall = 1e9, Cpu = 1e9;
    void Keep(double wall, double cpu)
    {
        Wall = std::min(Wall, wall);
        Cpu = std::min(Cpu, cpu);
    }
};

void EmptyFolder(const std::filesystem::path& folder)
{
    // Each round writes into an empty folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for non-numbers, which is raised to 1.
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const QStringList extensions = QString::fromLocal8Bit(argc > 3 ? argv[3] : "png,jpg").split(QLatin1Char(','));
    // Offscreen unless the caller already chose a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    // Set before any form is created, inside the temporary folder.
    qputenv("NUMERAK_REGISTRY_DIR", (work.path() + "/registry").toLocal8Bit());
    const std::filesystem::path source = work.path().toStdString() + "/scans";
    const std::filesystem::path pageOut = work.path().toStdString() + "/page";
    const std::filesystem::path cliOut = work.path().toStdString() + "/cli";
    std::filesystem::create_directories(source);

    std::printf("making %d pages of %d x %d...\n", pages, PageWidth, PageHeight);
    {
        TImageIO io;
        MakeScannedPage(*io.IEBitmap());
        io.Params.DpiX = io.Params.DpiY = 300;
        io.Params.TiffCompression = 5;
        io.SaveToFile((source / "scan 1.tif").string());
        // Aborting after the save means the page could not be written.
        if (io.Aborting) return std::fprintf(stderr, "cannot write the page\n"), 1;
    }
    QStringList cliArguments;
    // Every page is a copy of the first, so the page is rendered and encoded only once.
    for (int i = 2; i <= pages; ++i)
        std::filesystem::copy_file(source / "scan 1.tif", source / ("scan " + std::to_string(i) + ".tif"));
    for (int i = 1; i <= pages; ++i) cliArguments << QString::fromStdString((source / ("scan " + std::to_string(i) + ".tif")).string());

    TApplication application(argc, argv);
    // The raw pointer is kept after ownership passes to SetDialogs, so that dialogs can be
    // answered and read.
    auto* script = new TScriptedDialogs;
    SetDialogs(std::unique_ptr<TDialogs>(script));
    std::unique_ptr<TForm1> form = StartUp();
    form->resize(1200, 900);
    form->show();
    form->PageControl1->setCurrentWidget(form->TeTabSheet3);
    form->DirTree1->SetPath(QString::fromStdString(source.string()));
    QElapsedTimer listing;
    listing.start();
    while (form->FileList1->Count() < pages && listing.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (form->FileList1->Count() != pages) return std::fprintf(stderr, "the list shows %d files\n", form->FileList1->Count()), 1;

    for (const QString& extension : extensions) {
        TTiming page, cli;
        form->RadioGroup2->setCurrentText(extension);
        for (int round = 0; round < rounds; ++round) {
            EmptyFolder(pageOut);
            form->DirTree2->SetPath(QString::fromStdString(pageOut.string()));
            // Every listed file is selected before each round.
            for (int item = 0; item < pages; ++item) form->FileList1->SetSelected(item, true);
            // Queues the OK answer for a dialog Button2Click shows.
            script->Answer(TModalResult::mrOk);
            QElapsedTimer clock;
            // This process's CPU time covers all its threads.
            double cpu = CpuSeconds(RUSAGE_SELF);
            clock.start();
            form->Button2Click();
            page.Keep(clock.elapsed() / 1000.0, CpuSeconds(RUSAGE_SELF) - cpu);
            // The last message shown must be the completion text; otherwise it is printed and the
            // bench fails.
            if (script->Shown().back().Text != QStringLiteral("Conversion terminée."))
                return std::fprintf(stderr, "%s\n", qPrintable(script->Shown().back().Text)), 1;

            EmptyFolder(cliOut);
            QProcess convert;
            // RUSAGE_CHILDREN counts only children already waited for, so it is read again after
            // waitForFinished.
            cpu = CpuSeconds(RUSAGE_CHILDREN);
            clock.restart();
            convert.start(QStringLiteral(NUMERAK_CONVERT), QStringList{"--to", extension, "-o", QString::fromStdString(cliOut.string()), "-j", "1"} + cliArguments);
            if (!convert.waitForFinished(-1) || convert.exitCode() != 0)
                return std::fprintf(stderr, "numerak-convert failed: %s\n", convert.readAllStandardError().constData()), 1;
            cli.Keep(clock.elapsed() / 1000.0, CpuSeconds(RUSAGE_CHILDREN) - cpu);
        }
        // A ratio above 1 means the page was slower than the command line.
        std::printf("TIFF to %s, %d pages: page %.2f s (CPU %.2f s), numerak-convert %.2f s (CPU %.2f s), ratio %.3f (CPU %.3f)\n",
                    qPrintable(extension), pages, page.Wall, page.Cpu, cli.Wall, cli.Cpu, page.Wall / cli.Wall, page.Cpu / cli.Cpu);
    }
    return 0;
}
