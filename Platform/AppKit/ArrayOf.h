// Iterating an NSArray of one known class with typed elements:
// `for (NSView* view : arrayOf<NSView>(subviews))`. Platform/AppKit only.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"

template <class T>
class ArrayOf {
public:
    explicit ArrayOf(const NSArray* array) : m_array(array) {}

    class Iterator {
    public:
        Iterator(const NSArray* array, NSUInteger index) : m_array(array), m_index(index) {}
        // The cast is not checked at run time, so the caller must be sure that each element is a
        // T.
        T* operator*() const { return static_cast<T*>(m_array->objectAtIndex(m_index)); }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_index != other.m_index; }

    private:
        const NSArray* m_array;
        NSUInteger m_index;
    };

    Iterator begin() const { return Iterator(m_array, 0); }
    // A null array ends at index 0, where begin() starts, so the loop body never runs. A range-for
    // calls this once, which fixes the count for the whole loop.
    Iterator end() const { return Iterator(m_array, m_array ? m_array->count() : 0); }

private:
    const NSArray* m_array;
};

template <class T>
ArrayOf<T> arrayOf(const NSArray* array)
{
    return ArrayOf<T>(array);
}
