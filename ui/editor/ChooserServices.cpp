#include "ui/editor/ChooserServices.h"

#include <strings.h>

#include "ui/UIServices.h"

namespace
{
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
    atlas.ListEntryNames(names);
    for (uint32_t i = 0; i < names.Count(); ++i)
        list.PushBack(TPair<String, String>(names[i], names[i]));
}

bool PairLessNoCase(const TPair<String, String>& a, const TPair<String, String>& b)
{
    const int first = strcasecmp(a.first.GetText(), b.first.GetText());
    if (first != 0)
        return first < 0;
    return strcasecmp(a.second.GetText(), b.second.GetText()) < 0;
}
