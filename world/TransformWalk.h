#pragma once
// Depth-first walk of a node and its subtree in sibling order, without
// recursion (hierarchies may be deep and job threads have small stacks).
// Private to the transform code.

#include "world/TransformManager.h"

// visit(node) runs for root first and then for each descendant, parents
// before children; it answers whether to descend into the node's children.
template <typename TLinks, typename TVisit>
void WalkSubtree(const TLinks& links, uint32_t root, TVisit&& visit)
{
    constexpr uint32_t none = CTransformManager::NO_NODE;
    if (!visit(root))
        return;
    uint32_t node = links[root].firstChild;
    while (node != none)
    {
        if (visit(node) && links[node].firstChild != none)
        {
            node = links[node].firstChild;
            continue;
        }
        while (node != root && links[node].nextSibling == none)
            node = links[node].parent;
        if (node == root)
            return;
        node = links[node].nextSibling;
    }
}
