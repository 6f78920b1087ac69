#pragma once

// The shapes of recently drawn lines of text (see ITextShapes), so that text
// drawn again (a menu draws the same captions every frame, wherever its
// animation puts them) is placed instead of laid out again.
//
// Two generations bound it: hits and new shapes go to the current one; when
// it holds kGenerationSize shapes it becomes the previous one and the old
// previous is dropped. A line drawn at least once per kGenerationSize
// different lines therefore stays; a line not drawn again goes.
//
// Not locked: its owner serialises use.

#include "resources/TextLayout.h"

#include <unordered_map>

// Hash and equality over views, so that a look-up needs no owning key.
struct STextShapeKeyHash
{
    using is_transparent = void;
    size_t operator()(const STextShapeKeyView& key) const;
    size_t operator()(const STextShapeKey& key) const { return (*this)(STextShapeKeyView(key)); }
};
struct STextShapeKeyEqual
{
    using is_transparent = void;
    bool operator()(const STextShapeKeyView& a, const STextShapeKeyView& b) const { return a == b; }
};

class CTextShapeCache : public ITextShapes
{
public:
    static constexpr size_t kGenerationSize = 256;

    const STextShape* Find(const STextShapeKeyView& key) override;
    const STextShape& Store(const STextShapeKeyView& key, STextShape shape) override;
    void Clear();

    size_t GetCount() const { return m_current.size() + m_previous.size(); }

private:
    using Map = std::unordered_map<STextShapeKey, STextShape, STextShapeKeyHash, STextShapeKeyEqual>;
    void MakeRoom();

    Map m_current;
    Map m_previous;
};
