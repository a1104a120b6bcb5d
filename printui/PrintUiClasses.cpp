#include "printui/PrintUiClasses.h"

#include "printui/AnimatedGCODEPreviewControls.h"
#include "printui/GCODEModelsWidget.h"
#include "printui/MultiPrintPanel.h"
#include "printui/PreviewScreenLinks.h"
#include "sui/Engine.h"

PreviewScreenLinks& previewScreenLinks()
{
    static PreviewScreenLinks links;
    return links;
}

void registerPrintUiClasses()
{
    // The registry answers with the first class of a name: an earlier stand-in keeps its place.
    if (!sui::Engine::isClassRegistered("GCODEModelsWidget"))
        sui::Engine::registerClass<GCODEModelsWidget>("GCODEModelsWidget");
    if (!sui::Engine::isClassRegistered("AnimatedGCODEPreviewControls"))
        sui::Engine::registerClass<AnimatedGCODEPreviewControls>("AnimatedGCODEPreviewControls");
    if (!sui::Engine::isClassRegistered("MultiPrintPanel"))
        sui::Engine::registerClass<MultiPrintPanel>("MultiPrintPanel");
}
