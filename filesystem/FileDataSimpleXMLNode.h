#pragma once

// Simple XML: a narrow subset of XML used by animation files, curve texts,
// save-game records and editor files. Elements carry a name, attributes (kept
// in the order each name was first set), a text and child elements; there
// are no comments, CDATA sections or character references. Names are ASCII
// letters, digits, '_', '[' and ']'. CSimpleXMLParser reads the text form;
// this element writes it, indented to a stream or compact into a String.
//
// A tree belongs to one thread at a time: elements are held through
// unsafe-guardian handles and take no locks.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/IByteWriter.h"
#include "core/Memory.h"
#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "core/String.h"

#include <cstdint>

class CFileDataSimpleXMLNode : public CRefCountedObject
{
public:
    using Handle = Ptr<CFileDataSimpleXMLNode, PtrGuardianMultiThreadsUnsafe>;
    using AttributeMap = AVLtree<TConstKeyPair<String, String>, String, TaggedAllocator<MEMTAG_XML>>;

    // An element with the given name (empty without one), empty text, no
    // attributes and no children, count 0.
    CFileDataSimpleXMLNode() = default;
    explicit CFileDataSimpleXMLNode(const String& name) : m_name(name) {}

    // Drops the attributes and, after clearing each of them, the children;
    // the name and the text stay.
    void Clear() override;
    const char* GetClassName() const override { return "CFileDataSimpleXMLNode"; }

    const String& GetName() const { return m_name; }
    void SetName(const String& name) { m_name = name; }
    // The element's text content (not escaped); empty when it has none.
    const String& GetTextContent() const { return m_text; }
    void SetTextContent(const String& text) { m_text = text; }

    // Adds or replaces the attribute; a new name goes to the end of the
    // attribute order, a replaced one keeps its place.
    void SetAttribute(const String& name, const String& value);
    // The value of name, or fallback when the element has no such attribute.
    String GetAttribute(const String& name, const String& fallback = String()) const;
    bool HasAttribute(const String& name) const { return m_attributes.Contains(name); }
    // Every attribute name once, in the order it was first set.
    const TDynArray<String, TaggedAllocator<MEMTAG_XML>>& GetAttributeOrder() const { return m_attributeOrder; }

    // Appends child unless that very element is already a child (false then,
    // nothing added). A null handle is refused too.
    bool AddChild(const Handle& child);
    const TDynArray<Handle, TaggedAllocator<MEMTAG_XML>>& GetChildren() const { return m_children; }

    // Writes the element and its subtree as indented text: each level two
    // blanks deeper, text on a line of its own, attribute values and text
    // escaped, names as they are. An element without text and children ends
    // with " />". No declaration. Write errors are not checked; returns true.
    bool WriteIndented(IByteWriter& writer, const String& indent) const;

    // The element and its subtree on one line, with no blank outside
    // attribute separators. Never cut: the result holds the whole tree.
    String ToCompactString() const;

    // Appends the compact form to buffer at position: the start tag when
    // start is set ("/>" closes it when end is set and the element has no
    // text and no children), the escaped text when text is set, every child
    // whole, and the end tag when end is set. False at the first piece that
    // does not fit; what was appended before stays.
    bool WriteCompact(char* buffer, uint32_t size, uint32_t& position, bool start, bool text, bool end) const;

private:
    String m_name;
    String m_text;
    AttributeMap m_attributes;
    TDynArray<String, TaggedAllocator<MEMTAG_XML>> m_attributeOrder;
    TDynArray<Handle, TaggedAllocator<MEMTAG_XML>> m_children;
};
