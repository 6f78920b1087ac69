#pragma once

#include "core/Memory.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// A growable array whose storage comes from a tagged allocator policy
// (default tag 14). Growth is capacity * 2 + 2 (2, 6, 14, 30, ...). A push
// copies the old elements into the new block before it destroys them, so
// pushing one of the array's own elements is safe. Indexing is not checked:
// an index must be below Count(). No lock: one thread at a time.
template <typename T, typename Alloc = TaggedAllocator<14>>
class TDynArray
{
public:
    TDynArray() = default;

    // The copy's capacity equals the source's count.
    TDynArray(const TDynArray& other) { CopyFrom(other.m_data, other.m_count); }

    TDynArray(TDynArray&& other) noexcept
        : m_data(other.m_data), m_count(other.m_count), m_capacity(other.m_capacity)
    {
        other.m_data = nullptr;
        other.m_count = other.m_capacity = 0;
    }

    TDynArray& operator=(const TDynArray& other)
    {
        if (this != &other)
            Assign(other.m_data, other.m_count);
        return *this;
    }

    TDynArray& operator=(TDynArray&& other) noexcept
    {
        if (this != &other)
        {
            Free();
            std::swap(m_data, other.m_data);
            std::swap(m_count, other.m_count);
            std::swap(m_capacity, other.m_capacity);
        }
        return *this;
    }

    // Destroys the elements in index order, then frees the block.
    ~TDynArray() { Free(); }

    uint32_t Count() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }
    bool Empty() const { return m_count == 0; }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }

    T& operator[](uint32_t index) { return m_data[index]; }
    const T& operator[](uint32_t index) const { return m_data[index]; }
    // The last element; the array must not be empty.
    T& Back() { return m_data[m_count - 1]; }
    const T& Back() const { return m_data[m_count - 1]; }

    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }

    // Appends a copy of value; value may be an element of this array.
    T& PushBack(const T& value)
    {
        if (m_count == m_capacity)
        {
            uint32_t capacity = m_capacity * 2 + 2;
            T* block = Allocate(capacity);
            for (uint32_t i = 0; i < m_count; ++i)
                new (block + i) T(m_data[i]);
            new (block + m_count) T(value);
            DestroyAll();
            Alloc::free(m_data);
            m_data = block;
            m_capacity = capacity;
        }
        else
        {
            new (m_data + m_count) T(value);
        }
        return m_data[m_count++];
    }

    // Removes the last element; the array must not be empty.
    void PopBack() { m_data[--m_count].~T(); }

    // Inserts a copy of value before index (index <= Count()).
    void Insert(uint32_t index, const T& value)
    {
        T copy(value);
        PushBack(copy);
        for (uint32_t i = m_count - 1; i > index; --i)
            m_data[i] = std::move(m_data[i - 1]);
        m_data[index] = std::move(copy);
    }

    // Removes the element at index (index < Count()), keeping the order.
    void RemoveAt(uint32_t index)
    {
        for (uint32_t i = index; i + 1 < m_count; ++i)
            m_data[i] = std::move(m_data[i + 1]);
        PopBack();
    }

    // Destroys the elements and keeps the storage.
    void Clear()
    {
        DestroyAll();
        m_count = 0;
    }

    // Raises the capacity to at least capacity, keeping the elements.
    void Reserve(uint32_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        T* block = Allocate(capacity);
        for (uint32_t i = 0; i < m_count; ++i)
            new (block + i) T(std::move(m_data[i]));
        DestroyAll();
        Alloc::free(m_data);
        m_data = block;
        m_capacity = capacity;
    }

    // Sets the count; new elements are value-initialised (zero for plain types).
    void Resize(uint32_t count)
    {
        Reserve(count);
        while (m_count > count)
            PopBack();
        // In one call rather than element by element: a loop that also
        // writes the count cannot become a fill for byte elements, whose
        // stores may alias it.
        if (m_count < count)
        {
            std::uninitialized_value_construct_n(m_data + m_count, count - m_count);
            m_count = count;
        }
    }

    // Replaces the contents with copies of count elements from source, which
    // must not point into this array.
    void Assign(const T* source, uint32_t count)
    {
        Clear();
        Reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            new (m_data + i) T(source[i]);
        m_count = count;
    }

private:
    static T* Allocate(uint32_t capacity)
    {
        return static_cast<T*>(Alloc::allocate(size_t(capacity) * sizeof(T)));
    }

    void CopyFrom(const T* source, uint32_t count)
    {
        if (count == 0)
            return;
        m_data = Allocate(count);
        for (uint32_t i = 0; i < count; ++i)
            new (m_data + i) T(source[i]);
        m_count = m_capacity = count;
    }

    void DestroyAll()
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (uint32_t i = 0; i < m_count; ++i)
                m_data[i].~T();
    }

    void Free()
    {
        DestroyAll();
        Alloc::free(m_data);
        m_data = nullptr;
        m_count = m_capacity = 0;
    }

    T* m_data = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};
