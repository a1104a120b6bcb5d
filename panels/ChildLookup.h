#pragma once

#include <initializer_list>
#include <memory>

#include "sui/Container.h"

// Finding a window's parts: a direct child of a (possibly absent) container, by name, as the class
// the window expects; null when the parent, the child or its class is not there.
namespace panels {

template <class T = sui::Widget>
std::shared_ptr<T> sharedChild(const sui::Container* parent, const char* name)
{
    return parent ? std::dynamic_pointer_cast<T>(parent->findWidgetByName(name)) : nullptr;
}

template <class T = sui::Widget>
T* child(const sui::Container* parent, const char* name)
{
    return parent ? dynamic_cast<T*>(parent->findWidgetByName(name).get()) : nullptr;
}

// The widget at the end of a path of names, each a direct child of the one before; null when a
// step is missing or the last one is not a T.
template <class T = sui::Widget>
std::shared_ptr<T> sharedAt(const sui::Widget* from, std::initializer_list<const char*> path)
{
    std::shared_ptr<sui::Widget> found;
    const sui::Widget* at = from;
    for (const char* name : path) {
        const auto* container = dynamic_cast<const sui::Container*>(at);
        found = container ? container->findWidgetByName(name) : nullptr;
        if (!found)
            return nullptr;
        at = found.get();
    }
    return std::dynamic_pointer_cast<T>(found);
}

template <class T = sui::Widget>
T* at(const sui::Widget* from, std::initializer_list<const char*> path)
{
    return sharedAt<T>(from, path).get();
}

}  // namespace panels
