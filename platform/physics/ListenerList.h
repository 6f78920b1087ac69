#pragma once
// Private to the kit layer: the listener lists of worlds, bodies and
// constraints (each listener once, kept in the order added).

#include <algorithm>
#include <vector>

namespace kit
{

template <typename T>
void AddListenerOnce(std::vector<T*>& list, T* listener)
{
    if (listener != nullptr && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

template <typename T>
void RemoveListener(std::vector<T*>& list, T* listener)
{
    auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end())
        list.erase(it);
}

} // namespace kit
