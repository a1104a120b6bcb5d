#pragma once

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

}  // namespace panels
