// The scripts' side of the save service: the rules of the "meta" record
// that every IScriptSaveSystem keeps, and what it hands through.
#include "program/SaveService.h"
#include "support/ScriptServiceContracts.h"

#include "filesystem/FileSystem.h"

#include <gtest/gtest.h>

TEST(SaveServiceScriptSide, KeepsTheMetaValueContractAndHandsTheSetThrough)
{
    CFileSystem files{String()};
    CSaveSystem saves(files, SSaveServices());
    CSaveService::CScriptSide side(saves);
    ExpectMetaValueContract(side);

    EXPECT_TRUE(side.AppendData("x", 1));
    EXPECT_EQ(saves.GetDataUsed(), 1u);
    EXPECT_FALSE(side.HasLoadReader());
    EXPECT_FALSE(side.LoadCreatureState(3));
    EXPECT_EQ(side.GetSqbinCount(), -1);
    side.SetSqbinCount(2);
    EXPECT_EQ(side.GetSqbinCount(), 2);
    // Without a profile the immediate profile save writes nothing, says
    // so, and closes the set.
    SScriptSaveRequest request;
    request.kind = 1;
    request.immediate = true;
    EXPECT_FALSE(side.RequestSave(request));
    EXPECT_FALSE(side.AppendData("x", 1));
}
