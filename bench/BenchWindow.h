// A headless window for benchmarks that draw: the engine on the repository's resources and a window
// of the given size that one widget fills, laid out and drawn once.
#pragma once

#include <cstdlib>
#include <memory>

#include "graphics/CIwColour.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/Units.h"
#include "sui/Widget.h"
#include "sui/testkit/SuiTestKit.h"

struct BenchWindow {
    BenchWindow(int width, int height) : width(float(width)), height(float(height))
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        fixture = std::make_unique<sui::testkit::EngineFixture>(sui::testkit::resourcesDir());
        screen = std::make_shared<sui::Screen>();
        screen->setWindowWidth(float(width), sui::Unit::Px);
        screen->setWindowHeight(float(height), sui::Unit::Px);
        screen->open();
    }

    // Shows the view filling the window; made after the engine, so its constructor may use it.
    template <class View>
    std::shared_ptr<View> show(std::shared_ptr<View> view)
    {
        view->width = width;
        view->height = height;
        view->backgroundColor = CIwColour { 244, 245, 247, 255 };
        screen->addChild(view);
        sui::engine().addScreen(screen);
        screen->show();
        sui::testkit::runFor(*fixture, 100);
        return view;
    }

    float width;
    float height;
    std::unique_ptr<sui::testkit::EngineFixture> fixture;
    std::shared_ptr<sui::Screen> screen;
};
