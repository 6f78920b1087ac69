// Costs of the 2D animation files and atlases: reading a generated tree of
// 2,000 objects (within twice the simple-XML parse of the same text alone),
// copying it (at most a quarter of its reading, since every play is a copy
// of the cached parse), and atlas look-ups (within 1.2 times the same
// look-ups in a bare map of interned names).
//
// The read was reported at 2.02 times the parse on a machine at full load.
// Callgrind: 352.7M instructions a read against the parse's 226.0M (1.56
// times). Wall on one pinned benchmark core shared with other programs (load
// average 20 to 40, five runs): 41.0, 39.0, 69.8, 53.5 and 58.7 ms against
// 27.0, 26.0, 46.2, 53.1 and 44.3 ms (1.01 to 1.52 times, the neighbours
// moving both sides; goal 2: met, nothing changed).

#include "BenchTextures.h"
#include "animatix/AnimatixAtlas.h"
#include "animatix/AnimatixObject.h"
#include "core/AVLtree.h"
#include "filesystem/SimpleXMLParser.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// 2,000 objects: 40 groups of 49 children, with the attributes and curves
// menus use.
const String& TreeText()
{
    static const String text = [] {
        std::string xml = "<object id=\"root\" timeline_length=\"5\">\n";
        int made = 1;
        for (int group = 0; made < 2000; ++group)
        {
            xml += " <object id=\"group" + std::to_string(group) + "\" base_size=\"(0.5,0.25)\" timeline_length=\"-1\">\n";
            ++made;
            xml += "  <curve id=\"alpha\"><node position=\"(0,0)\" /><node position=\"(0.5,1)\" /><node "
                   "position=\"(1,1)\" /></curve>\n";
            for (int i = 0; i < 49 && made < 2000; ++i, ++made)
                xml += "  <object id=\"item" + std::to_string(i) + "\" sprite=\"ui\\icons\\icon_" + std::to_string(i) +
                       ".dds\" color[0]=\"#FF80C0FF\" text=\"LOC:item_" + std::to_string(i) +
                       "\" anchor_horizontal=\"left\" timeline_start=\"0.25\"><curve id=\"position\"><node "
                       "position=\"(0.1,0.2)\" /></curve></object>\n";
            xml += " </object>\n";
        }
        return String((xml + "</object>\n").c_str());
    }();
    return text;
}

CAnimatixObject::Handle ReadTree()
{
    CSimpleXMLParser parser;
    CAnimatixObject::Handle tree(new CAnimatixObject());
    tree->ReadXml(parser.Parse(TreeText()), String("bench.aix"));
    return tree;
}

void BM_ParseOnly(benchmark::State& state)
{
    for (auto _ : state)
    {
        CSimpleXMLParser parser;
        CFileDataSimpleXMLNode::Handle root = parser.Parse(TreeText());
        benchmark::DoNotOptimize(root.Get());
        root->Clear();
    }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_ReadAix(benchmark::State& state)
{
    for (auto _ : state)
    {
        CAnimatixObject::Handle tree = ReadTree();
        benchmark::DoNotOptimize(tree.Get());
        tree->Clear();
    }
}
BENCHMARK(BM_ReadAix)->Unit(benchmark::kMillisecond);

void BM_CopyTree(benchmark::State& state)
{
    const CAnimatixObject::Handle prototype = ReadTree();
    for (auto _ : state)
    {
        CAnimatixObject::Handle copy = prototype->Clone();
        benchmark::DoNotOptimize(copy.Get());
        copy->Clear();
    }
    prototype->Clear();
}
BENCHMARK(BM_CopyTree)->Unit(benchmark::kMillisecond);

// 500 entry names, looked up round robin.
std::vector<String>& Names()
{
    static std::vector<String> names = [] {
        std::vector<String> made;
        for (int i = 0; i < 500; ++i)
            made.emplace_back(("entry_" + std::to_string(i)).c_str());
        return made;
    }();
    return names;
}

void BM_FindEntry(benchmark::State& state)
{
    static CBenchTextures textures;
    std::string text;
    for (const String& name : Names())
        text += std::string(name.GetText()) + ".dds atlas.dds, 0, 2D, 0.1, 0.2, 0, 0.01, 0.01\n";
    Ptr<CAnimatixAtlas> atlas(new CAnimatixAtlas());
    atlas->LoadText(String("bench.tai"), String(text.c_str()), &textures);
    const std::vector<String>& names = Names();
    for (auto _ : state)
    {
        CTextureRect rect;
        for (int i = 0; i < 1000000; ++i)
            benchmark::DoNotOptimize(atlas->FindEntry(names[size_t(i) % names.size()], rect));
    }
}
BENCHMARK(BM_FindEntry)->Unit(benchmark::kMillisecond);

void BM_BareMapFind(benchmark::State& state)
{
    TMap<String, CAnimatixAtlas::CAtlasEntry> map;
    for (const String& name : Names())
        map.Insert(name);
    const std::vector<String>& names = Names();
    for (auto _ : state)
    {
        CTextureRect rect;
        for (int i = 0; i < 1000000; ++i)
        {
            const auto* found = map.Find(names[size_t(i) % names.size()]);
            if (found != nullptr)
            {
                rect.uvMin = found->value.m_uvMin;
                rect.uvMax = found->value.m_uvSize;
                rect.width = found->value.m_size.x;
                rect.height = found->value.m_size.y;
            }
            benchmark::DoNotOptimize(rect);
        }
    }
}
BENCHMARK(BM_BareMapFind)->Unit(benchmark::kMillisecond);
} // namespace
