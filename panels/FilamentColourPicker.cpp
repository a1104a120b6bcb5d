/*
 * Recolours the selected models from a palette swatch and shows that colour on the button. init
 * must run once popOutWidget is set, or no release listener is added. The static handler gets the
 * picker back from event.data and passes the released widget to chooseSwatch.
 */
#include "panels/FilamentColourPicker.h"

#include "app/DesignScreen.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"

namespace {

// Models painted fully black lose their shading; the black swatch gives them a dark grey.
constexpr unsigned kOpaqueBlack = 0xff000000u;
constexpr unsigned kShadedBlack = 0xff404040u;

}  // namespace

FilamentColourPicker::~FilamentColourPicker() = default;

void FilamentColourPicker::init(DesignScreen* screen)
{
    designScreen = screen;
    if (popOutWidget)
        popOutWidget->addListener(sui::EventCode::Release, &FilamentColourPicker::onFilamentColourPickerPopOutPress, this);
}

void FilamentColourPicker::onFilamentColourPickerPopOutPress(sui::Event& event)
{
    auto* self = static_cast<FilamentColourPicker*>(event.data);
    if (self && event.source)
        self->chooseSwatch(*event.source);
    event.level = 102;
}

void FilamentColourPicker::chooseSwatch(const sui::Widget& swatch)
{
    if (!popOutWidget)
        return;
    const std::string& palette = popOutWidget->name;
    // The test goes by name and reaches one level down, so a swatch has to sit inside a row; one
    // placed directly under the palette would be ignored.
    if (swatch.name == palette || (swatch.parent && swatch.parent->name == palette))
        return;
    const CIwColour colour = swatch.backgroundColor;
    backgroundColor = colour;
    const unsigned packed = colour.Get();
    SRscene* scene = designScreen ? designScreen->currentScene() : nullptr;
    // Just the models get the substitute: for 0xff000000 the button stays pure black while the
    // selection is painted 0xff404040.
    if (scene)
        scene->changeSelectedColour(packed == kOpaqueBlack ? kShadedBlack : packed);
    sui::Engine::requestUpdate();
}

void FilamentColourPicker::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<FilamentColourPicker*>(target);
    if (!t || t == this)
        return;
    PopOutIcon::_copyTo(t);
    t->designScreen = designScreen;
}

std::shared_ptr<sui::Widget> FilamentColourPicker::_clone() const
{
    return std::make_shared<FilamentColourPicker>(*this);
}
