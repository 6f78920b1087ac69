/*
 * Keeps the one installed question function and turns atlas entry names into chooser pairs.
 */
#include "ui/editor/ChooserServices.h"

#include "ui/UIServices.h"

namespace
{
// The local static is built at first use, so installing works even during static initialisation.
FShowQuestion& Question()
{
    static FShowQuestion show;
    return show;
}
} // namespace

void SetQuestionDialog(FShowQuestion show) { Question() = std::move(show); }

const FShowQuestion& GetQuestionDialog() { return Question(); }

void CollectAtlasImageNames(const IUIAtlas& atlas, TDynArray<TPair<String, String>>& list)
{
    TDynArray<String> names;
    atlas.GetEntryNames(names);
    for (uint32_t i = 0; i < names.Count(); ++i)
        list.PushBack(TPair<String, String>(names[i], names[i]));
}
