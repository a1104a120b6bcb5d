#pragma once

#include <array>
#include <cstdint>
#include <functional>

class DesignScreen;
class GCODEModelsWidget;

// What the G-code preview asks of the main screen: the brim width of the active print profile,
// the main screen's preview widget and the style colours of the 3D view's bed grid. The main
// screen fills these once when it builds its UI; until then the preview draws no brim, the
// playback bar finds the preview it sits in, and a new bed grid keeps the preview's own colours.
struct PreviewScreenLinks {
    std::function<float(DesignScreen*)> brimWidth;
    std::function<GCODEModelsWidget*(DesignScreen*)> previewWidget;
    std::function<std::array<uint32_t, 4>(DesignScreen*)> gridStyle;
};

PreviewScreenLinks& previewScreenLinks();
