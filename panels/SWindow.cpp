#include "panels/SWindow.h"

#include "graphics/SDLwindow.h"
#include "panels/ChildLookup.h"
#include "sui/Engine.h"
#include "sui/TextLabel.h"

SWindow::SWindow()
{
    setBorderless(true);
    gravity = sui::Center;
    alignment = sui::Center;
}

SWindow::~SWindow()
{
    closeButton.reset();
    captionBar.reset();
}

void SWindow::open()
{
    sui::Screen::open();
    if (sui::Screen::getWindow() && sui::Screen::getWindow()->getSDLWindow())
        SDL_SetWindowHitTest(sui::Screen::getWindow()->getSDLWindow(), &SWindow::sdlWinHitTest, this);
}

SDL_HitTestResult SWindow::sdlWinHitTest(SDL_Window*, const SDL_Point* point, void* data)
{
    auto* self = static_cast<SWindow*>(data);
    // Without a drag region (a window opened before init, or a frame without a caption bar)
    // nothing drags: the window still takes every click.
    if (!self || !point || !self->captionBar)
        return SDL_HITTEST_NORMAL;
    float bottom = self->captionBar->screenPos.y + self->captionBar->size.y;
    if (static_cast<float>(point->y) >= bottom)
        return SDL_HITTEST_NORMAL;
    // The close button must get its click instead of starting a drag.
    if (self->closeButton && self->closeButton->hitTest(point->x, point->y))
        return SDL_HITTEST_NORMAL;
    return SDL_HITTEST_DRAGGABLE;
}

void SWindow::init()
{
    captionBar = panels::sharedChild<sui::Container>(this, "captionBar");
    closeButton = panels::sharedChild(captionBar.get(), "closeButton");
    caption = panels::child<sui::TextLabel>(captionBar.get(), "caption");
    if (auto header = panels::sharedChild<sui::Container>(this, "header"))
        captionBar = header;
    if (closeButton)
        closeButton->addListener(sui::EventCode::Release, &SWindow::onCloseButtonClick, this);
    else
        SDL_Log("SWindow: the frame has no close button");
}

void SWindow::init(sui::WidgetsMap& templates, const std::shared_ptr<sui::Widget>& body)
{
    // The window's own look comes from the "SWindow" template (nothing when it is absent).
    auto frame = templates.find("SWindow");
    if (frame != templates.end() && frame->second)
        frameStyle.take(*this, frame->second);

    // A caption bar as wide as the body, above it.
    auto barTemplate = templates.find("SWindowCaptionBar");
    std::shared_ptr<sui::Widget> bar = barTemplate != templates.end() && barTemplate->second ? barTemplate->second->clone() : nullptr;
    if (bar) {
        if (body) {
            bar->width = body->width;
            bar->widthUnit = body->widthUnit;
        }
        addChild(bar);
        barStyle.take(*bar, barTemplate->second);
        standardBar = bar;
    } else {
        SDL_Log("SWindow: no caption bar template");
    }
    if (body)
        addChild(body);

    // Find the frame's parts.
    init();

    // The caption shows the window's title.
    showTitleInCaption();
}

void SWindow::FollowedStyle::take(sui::Widget& target, const std::shared_ptr<sui::Widget>& from)
{
    source = from;
    background = from->backgroundColor;
    border = from->borderColor;
    text = from->color;
    target.copyStyleFrom(from.get());
}

bool SWindow::FollowedStyle::follow(sui::Widget& target)
{
    std::shared_ptr<sui::Widget> from = source.lock();
    if (!from || (from->backgroundColor == background && from->borderColor == border && from->color == text))
        return false;
    take(target, from);
    return true;
}

bool SWindow::followTheme()
{
    bool changed = frameStyle.follow(*this);
    if (std::shared_ptr<sui::Widget> bar = standardBar.lock())
        changed = barStyle.follow(*bar) || changed;
    return changed;
}

void SWindow::update()
{
    followTheme();
    sui::Screen::update();
}

void SWindow::draw()
{
    if (followTheme())
        invalidate();
    sui::Screen::draw();
}

void SWindow::showTitleInCaption()
{
    // A title key follows language changes; otherwise the plain title.
    if (!caption)
        return;
    if (!titleKey.empty())
        caption->setTextKey(titleKey.c_str());
    else
        caption->setText(title.c_str());
}

void SWindow::init(sui::WidgetsMap& templates, const char* bodyTemplateName)
{
    init(templates, templates[bodyTemplateName ? bodyTemplateName : ""]);
}

void SWindow::registerCloseButton(const std::shared_ptr<sui::Widget>& widget)
{
    if (widget)
        widget->addListener(sui::EventCode::Action, &SWindow::onRegisteredCloseAction, this);
}

void SWindow::onRegisteredCloseAction(sui::Event& event)
{
    if (auto* self = static_cast<SWindow*>(event.data))
        self->close();
}

void SWindow::onCloseButtonClick(sui::Event& event)
{
    auto* self = static_cast<SWindow*>(event.data);
    if (!self)
        return;
    // Only a press that began on the button and ends on it closes the window.
    sui::Widget* pressed = sui::engine().pressedWidget.get();
    if (!pressed || pressed != event.source)
        return;
    // The window's own listeners may keep it open.
    sui::WindowEvent closing(sui::EventCode::WindowClose);
    self->dispatch(closing, sui::Event::AtTarget);
    // Only the native window goes; the object is reused at the next opening.
    if (!closing.cancel)
        self->close();
}

void SWindow::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<SWindow*>(target);
    if (!t || t == this)
        return;
    // A screen's native window is never shared: the copy takes the container and the window
    // settings, and opens a window of its own.
    sui::Container::_copyTo(t);
    t->title = title;
    t->titleKey = titleKey;
    t->windowFlags = windowFlags;
    t->fixedWindowWidth = fixedWindowWidth;
    t->fixedWindowHeight = fixedWindowHeight;
    t->windowWidth = windowWidth;
    t->windowHeight = windowHeight;
    t->icon = icon;
    t->windowMenu = windowMenu;
    t->captionBar = captionBar;
    t->closeButton = closeButton;
    t->caption = caption;
}

std::shared_ptr<sui::Widget> SWindow::_clone() const
{
    auto copy = std::make_shared<SWindow>();
    _copyTo(copy.get());
    return copy;
}
