// The toolkit's own widget classes, registered with the engine in their fixed order. This file sits
// at the top of the toolkit: it knows every widget, and nothing below it knows this file. The
// application registers its own classes the same way, after Engine::init:
//     Engine::registerClass<PrinterTile>("PrinterTile");
// A UI description file then names the class in its "class" member.
#include "sui/Engine.h"

#include "sui/Breadcrumbs.h"
#include "sui/Container.h"
#include "sui/DefaultToolTip.h"
#include "sui/Dialog.h"
#include "sui/DropDown.h"
#include "sui/Image.h"
#include "sui/ImageArray.h"
#include "sui/ImageButton.h"
#include "sui/IpAddressField.h"
#include "sui/MenuBar.h"
#include "sui/MoreButton.h"
#include "sui/MultiStateButton.h"
#include "sui/NumberField.h"
#include "sui/OkCancelButton.h"
#include "sui/Overlay.h"
#include "sui/PagesContainer.h"
#include "sui/ProgressBar.h"
#include "sui/Screen.h"
#include "sui/SelectionList.h"
#include "sui/Slider.h"
#include "sui/SolidScrollbar.h"
#include "sui/SolidScrollbarChannel.h"
#include "sui/TextButton.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"
#include "sui/Widget.h"

namespace sui {

// In their fixed order, "Widget", "Container", ..., "Screen", ... "ListBox"; a new built-in
// class goes at the end.
void Engine::registerBuiltInClasses()
{
    registerClass<Widget>("Widget");
    registerClass<Container>("Container");
    registerClass<Image>("Image");
    registerClass<TextLabel>("TextLabel");
    registerClass<TextButton>("TextButton");
    registerClass<TextField>("TextField");
    registerClass<Overlay>("Overlay");
    registerClass<SolidScrollbar>("SolidScrollbar");
    registerClass<SolidScrollbarChannel>("SolidScrollbarChannel");
    registerClass<Slider>("Slider");
    registerClass<SelectionList>("SelectionList");
    registerClass<DropDown>("DropDown");
    registerClass<ImageArray>("ImageArray");
    registerClass<MultiStateButton>("MultiStateButton");
    registerClass<NumberField>("NumberField");
    registerClass<Breadcrumbs>("Breadcrumbs");
    registerClass<ProgressBar>("ProgressBar");
    registerClass<PagesContainer>("PagesContainer");
    registerClass<DefaultToolTip>("DefaultToolTip");
    registerClass<MoreButton>("MoreButton");
    registerClass<LinkTextButton>("LinkTextButton");
    registerClass<ImageButton>("ImageButton");
    registerClass<Screen>("Screen");
    registerClass<IpAddressField>("IpAddressField");
    registerClass<OkCancelButton>("OkCancelButton");
    registerClass<Dialog>("Dialog");
    registerClass<ListBox>("ListBox");
    // This platform's stand-in for the native menu bar, after the classes every platform has.
    registerClass<MenuBar>("MenuBar");
}

}  // namespace sui
