// Frame times of the document view on a 600 dpi A4 page (4960 × 7016, 24 bits): one full
// repaint of a 1600 × 1000 viewport at each zoom, and a pan of 100 pixels, which blits the
// window and paints only the strip that came into sight. A smooth pan needs well under 16 ms.
//   build-bench/bench/view/bench_view_paint --benchmark_min_time=2

#include "platform/view/image_view.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kPageWidth = 4960, kPageHeight = 7016;
constexpr int kViewportWidth = 1600, kViewportHeight = 1000;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_view_paint";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// One shown view of the page, its viewport exactly kViewportWidth × kViewportHeight.
std::unique_ptr<TImageView> PageView()
{
    App();
    auto view = std::make_unique<TImageView>();
    TIEBitmap& page = view->IEBitmap();
    page.Allocate(kPageWidth, kPageHeight, ipf24RGB);
    for (int y = 0; y < kPageHeight; ++y) {
        uint8_t* row = page.ScanLine(y);
        for (int x = 0; x < kPageWidth; ++x) {
            row[3 * x] = uint8_t(x);
            row[3 * x + 1] = uint8_t(y);
            row[3 * x + 2] = uint8_t((x ^ y) >> 3);
        }
    }
    view->resize(kViewportWidth, kViewportHeight);
    view->show();
    QApplication::processEvents();
    view->resize(2 * kViewportWidth - view->viewport()->width(), 2 * kViewportHeight - view->viewport()->height());
    view->Update();
    QApplication::processEvents();
    return view;
}

// zoom 0 stands for fit to window.
void BM_FullFrame(benchmark::State& state)
{
    auto view = PageView();
    if (state.range(0) == 0) view->Fit();
    else view->SetZoom(double(state.range(0)));
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    QImage frame(view->viewport()->size(), QImage::Format_RGB32);
    view->viewport()->render(&frame);  // builds the reduced copies once, as the first paint does
    for (auto _ : state) {
        view->viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["viewport_w"] = view->viewport()->width();
    state.counters["viewport_h"] = view->viewport()->height();
}
BENCHMARK(BM_FullFrame)->ArgName("zoom")->Arg(100)->Arg(50)->Arg(25)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

// Pans by 100 pixels down and back up, each step drawn on screen as the event loop does (the
// page is taller than the window at both zooms).
void BM_Scroll100(benchmark::State& state)
{
    auto view = PageView();
    view->SetZoom(double(state.range(0)));
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    int step = 100;
    for (auto _ : state) {
        bar->setValue(bar->value() + step);
        step = -step;
        QApplication::processEvents();
    }
    state.counters["scroll_range"] = bar->maximum();
}
BENCHMARK(BM_Scroll100)->ArgName("zoom")->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

} // namespace
