/*
 * Splits a String into pieces and sorts an array of Strings in place. Splitting searches the
 * text's buffer and builds each piece from a pointer and a length. Sorting is a heap sort:
 * SiftDown first builds a min-heap, then repairs it after each removal, with Greater as the one
 * comparison.
 */
#include "core/StringOps.h"

#include "core/TextPrimitives.h"

#include <utility>

int32_t SplitString(const String& text, const String& separator, TDynArray<String>& pieces)
{
    const CStringBuffer& buffer = text.GetBuffer();
    int32_t step = separator.Length();
    int32_t from = 0;
    int32_t count = 0;
    // from advances by step, so a zero step is kept out of the loop.
    if (step > 0)
    {
        for (int32_t at = buffer.Find(separator.GetBuffer(), 0); at >= 0;
             at = buffer.Find(separator.GetBuffer(), from))
        {
            pieces.PushBack(String(text.GetText() + from, at - from));
            ++count;
            from = at + step;
        }
    }
    pieces.PushBack(String(text.GetText() + from, text.Length() - from));
    return count + 1;
}

namespace
{
bool Greater(const String& a, const String& b)
{
    return StringCompare(a.GetText(), b.GetText(), false) > 0;
}

// Restores the min-heap below root (children of i are 2i+1 and 2i+2).
void SiftDown(String* heap, int64_t root, int64_t count)
{
    for (;;)
    {
        int64_t child = root * 2 + 1;
        if (child >= count)
            return;
        // Takes the smaller child, because the one that moves up becomes the parent of the other.
        if (child + 1 < count && Greater(heap[child], heap[child + 1]))
            ++child;
        if (!Greater(heap[root], heap[child]))
            return;
        std::swap(heap[root], heap[child]);
        root = child;
    }
}
}  // namespace

void SortStrings(String* first, String* last)
{
    if (!first || last - first < 2)
        return;
    int64_t count = last - first;
    // Entries from count / 2 on have no children, so building starts at the last parent: with 5
    // strings that is index 1, whose children are 3 and 4.
    for (int64_t i = count / 2 - 1; i >= 0; --i)
        SiftDown(first, i, count);
    // Each round moves the smallest left to the end: descending, then reversed.
    for (int64_t end = count - 1; end > 0; --end)
    {
        std::swap(first[0], first[end]);
        // end is passed as the count, which shuts the strings already placed out of the heap.
        SiftDown(first, 0, end);
    }
    for (int64_t i = 0, j = count - 1; i < j; ++i, --j)
        std::swap(first[i], first[j]);
}
