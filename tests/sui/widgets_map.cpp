#include <SDL_log.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sui/Container.h"
#include "sui/TextLabel.h"
#include "sui/Widget.h"

namespace {

std::vector<std::string> g_logged;

void collect(void*, int, SDL_LogPriority, const char* message) { g_logged.emplace_back(message); }

// A name the UI file gave a widget of another class is refused and named in the log, never
// handed back as a pointer of the wrong type.
TEST(sui_widgets_map, findWidgetChecksTheClass)
{
    sui::WidgetsMap widgets;
    widgets["panel"] = std::make_shared<sui::Container>();
    widgets["empty"] = nullptr;

    SDL_LogOutputFunction before = nullptr;
    void* data = nullptr;
    SDL_LogGetOutputFunction(&before, &data);
    SDL_LogSetOutputFunction(collect, nullptr);
    EXPECT_EQ(widgets.findWidget<sui::Container>("panel"), widgets["panel"].get());
    EXPECT_EQ(widgets.findWidget<sui::Widget>("panel"), widgets["panel"].get());
    EXPECT_EQ(widgets.findWidget<sui::Container>("absent"), nullptr);
    EXPECT_EQ(widgets.findWidget<sui::Container>("empty"), nullptr);
    EXPECT_TRUE(g_logged.empty());
    EXPECT_EQ(widgets.findWidget<sui::TextLabel>("panel"), nullptr);
    SDL_LogSetOutputFunction(before, data);

    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_NE(g_logged[0].find("\"panel\""), std::string::npos);
    EXPECT_NE(g_logged[0].find("sui::TextLabel"), std::string::npos);
}

}  // namespace
