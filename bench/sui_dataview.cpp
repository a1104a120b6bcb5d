// The data view drawing a frame while its rows scroll, for listings of growing size. Only the rows
// in view are made, placed and drawn, so the time per frame should not grow with the listing: read
// the 100000-item result as a ratio to the 1000-item one.
#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>
#include <vector>

#include "bench/BenchWindow.h"
#include "sui/Container.h"
#include "sui/DataView.h"

namespace {

class NumberView : public sui::DataView<int> {
public:
    void initChild(sui::Widget* item, int, int index) override
    {
        item->userData = reinterpret_cast<void*>(static_cast<intptr_t>(index));
    }
};

std::shared_ptr<sui::Container> cell()
{
    auto c = std::make_shared<sui::Container>();
    c->width = 96.0f;
    c->height = 96.0f;
    c->backgroundColor = CIwColour { 31, 160, 252, 255 };
    return c;
}

void BM_ScrollFrame(benchmark::State& state)
{
    BenchWindow window(400, 600);
    auto view = std::make_shared<NumberView>();
    view->gridItemTemplate = cell();
    view->listItemTemplate = cell();
    std::vector<int> items(static_cast<size_t>(state.range(0)));
    std::iota(items.begin(), items.end(), 0);
    view->setItems(items.begin(), items.end());
    window.show(view);
    window.screen->layout();
    float y = 0.0f;
    for (auto _ : state) {
        // One row further each frame, back to the top at the end.
        y -= 96.0f;
        if (y < view->scrollMin.y)
            y = 0.0f;
        view->setScrollY(y);
        window.screen->Widget::draw(CIwFVec2(0.0f, 0.0f), 1.0f);
    }
    state.counters["columns"] = view->columns;
}
BENCHMARK(BM_ScrollFrame)->Arg(1000)->Arg(100000);

}  // namespace
