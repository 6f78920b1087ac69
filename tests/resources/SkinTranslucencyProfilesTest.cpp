/*
 * Checks the table that folds skin profiles into a fixed number of records and hands each one back
 * as a position between 0 and 1. FindOrAdd reuses a record that is close enough or takes a new
 * one, and a new one marks the table as changed. TakeUpload or Upload then passes the whole table
 * on and clears that mark. Record 0 holds the default profile and also serves when the table is
 * full.
 */
#include "resources/SkinTranslucencyProfiles.h"

#include <map>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using ParamMap = std::map<String, Vec4>;

// The other fields keep their defaults, so two such profiles can differ in red alone.
SSkinProfile Red(float red)
{
    SSkinProfile p;
    p.subdermal[0] = red;
    return p;
}

float Position(uint32_t record)
{
    // The factor is 1/1023, which puts record 0 at 0.0 and the last record, 1023, at 1.0.
    return static_cast<float>(record) * 0.0009775171f;
}

TEST(SkinTranslucencyProfiles, DefaultIsRecordZero)
{
    CSkinTranslucencyProfiles table;
    // A new table already counts one use of the default record, so the first request for it gives
    // two.
    EXPECT_EQ(table.GetUseCount(0), 1u);
    EXPECT_EQ(table.FindOrAdd(SSkinProfile{}), 0.0f);
    EXPECT_EQ(table.GetUseCount(0), 2u);
    EXPECT_FLOAT_EQ(table.GetRecord(0).power, 0.57f);
}

TEST(SkinTranslucencyProfiles, ToleranceMatching)
{
    struct SCase
    {
        float first;
        float second;
        bool shared;
    };
    const SCase cases[] = {{0.5f, 0.5005f, true}, {0.5f, 0.502f, false}, {0.25f, 0.25f, true}};
    for (const SCase& c : cases)
    {
        // A fresh table for each case, so the first profile lands in record 1 every time.
        CSkinTranslucencyProfiles table;
        float a = table.FindOrAdd(Red(c.first));
        float b = table.FindOrAdd(Red(c.second));
        EXPECT_EQ(a, Position(1));
        EXPECT_EQ(b, c.shared ? Position(1) : Position(2)) << c.second;
    }
    {
        // A reuse only counts a use: the stored values stay those uploaded,
        // so profiles each a little off the one before do not chain into one
        // record.
        CSkinTranslucencyProfiles table;
        table.FindOrAdd(Red(0.5f));
        std::vector<uint8_t> payload;
        // Taking the upload clears the change mark; without this step the IsDirty check below
        // could not show that a reuse leaves it alone.
        ASSERT_TRUE(table.TakeUpload(false, payload));
        EXPECT_EQ(table.FindOrAdd(Red(0.5008f)), Position(1));
        EXPECT_EQ(table.GetRecord(1).subdermal[0], 0.5f);
        EXPECT_EQ(table.GetUseCount(1), 2u);
        EXPECT_FALSE(table.IsDirty());
        // 0.5016 is 0.0016 away from the stored 0.5, which is too far. Had the reuse moved the
        // record to 0.5008, the distance would be 0.0008 and this would wrongly match.
        EXPECT_EQ(table.FindOrAdd(Red(0.5016f)), Position(2));
        EXPECT_EQ(table.GetRecord(1).subdermal[0], 0.5f);
    }
    CSkinTranslucencyProfiles table;
    SSkinProfile power;
    // The tolerance holds for the power as well: 0.0015 off the default is enough for a new
    // record.
    power.power = 0.57f + 0.0015f;
    EXPECT_EQ(table.FindOrAdd(power), Position(1));
}

TEST(SkinTranslucencyProfiles, FullTableFallsBackToDefault)
{
    CSkinTranslucencyProfiles table;
    // Fills all records after the default one, with reds a whole unit apart so that none are
    // merged.
    for (uint32_t i = 1; i < CSkinTranslucencyProfiles::kRecordCount; ++i)
        ASSERT_EQ(table.FindOrAdd(Red(static_cast<float>(i))), Position(i));
    EXPECT_FLOAT_EQ(Position(1023), 1.0f);
    std::vector<uint8_t> payload;
    ASSERT_TRUE(table.TakeUpload(false, payload));
    EXPECT_FALSE(table.IsDirty());
    uint32_t before = table.GetUseCount(0);
    // With no record left, the profile gets the default's position and counts as a use of record
    // 0. Nothing stored changes, so no upload becomes due.
    EXPECT_EQ(table.FindOrAdd(Red(5000.0f)), 0.0f);
    EXPECT_EQ(table.GetUseCount(0), before + 1);
    EXPECT_FALSE(table.IsDirty());
    EXPECT_FALSE(table.TakeUpload(false, payload));
}

TEST(SkinTranslucencyProfiles, FillFromMaterial)
{
    ParamMap params;
    params[String("fAlphaTest")] = Vec4(0.1f, 0.2f, 0.3f, 0.4f);
    params[String("vSkinSubdermalColor")] = Vec4(0.7f, 0.6f, 0.5f, 1.0f);
    params[String("fSpecularPowerMultiplier")] = Vec4(0.9f, 0.0f, 0.0f, 0.0f);

    SSkinProfile none;
    // Neither keyword is present, so translucency and subdermal colour stay zero although the
    // parameters exist; the power is taken without a keyword.
    CSkinTranslucencyProfiles::FillFromMaterial(none, params, String("USE_WIND"));
    EXPECT_EQ(none.translucency, 0.0f);
    EXPECT_EQ(none.subdermal[0], 0.0f);
    EXPECT_EQ(none.power, 0.9f);

    SSkinProfile all;
    CSkinTranslucencyProfiles::FillFromMaterial(all, params, String("USE_TRANSLUCENCY,USE_SKIN_SUBDERMAL_COLOR"));
    // The translucency comes from the third component of fAlphaTest, not the first.
    EXPECT_EQ(all.translucency, 0.3f);
    EXPECT_EQ(all.subdermal[0], 0.7f);
    EXPECT_EQ(all.subdermal[2], 0.5f);

    ParamMap empty;
    SSkinProfile plain;
    CSkinTranslucencyProfiles::FillFromMaterial(plain, empty, String("USE_TRANSLUCENCY,USE_SKIN_SUBDERMAL_COLOR"));
    CSkinTranslucencyProfiles table;
    // Keywords without their parameters leave the defaults in place, so the profile matches record
    // 0.
    EXPECT_EQ(table.FindOrAdd(plain), 0.0f);
}

float RecordFloat(const std::vector<uint8_t>& payload, uint32_t record, uint32_t field)
{
    float value;
    // Skips the 6-byte header, a u16 handle and a u32 size; each record is 8 floats. Field 3 of
    // record 1 is at 6 + 32 + 12 = 50.
    std::memcpy(&value, payload.data() + 6 + record * 32 + field * 4, 4);
    return value;
}

TEST(SkinTranslucencyProfiles, UploadLayoutAndPowerMapping)
{
    CSkinTranslucencyProfiles table;
    table.SetBufferHandle(0x1234);
    SSkinProfile strong = Red(0.25f);
    strong.power = 1.0f;
    strong.translucency = 0.75f;
    table.FindOrAdd(strong);

    std::vector<uint8_t> payload;
    ASSERT_TRUE(table.TakeUpload(false, payload));
    // The full table is sent whatever was added: 1024 records of 32 bytes are 0x8000, plus 6 bytes
    // of header.
    ASSERT_EQ(payload.size(), 0x8006u);
    uint16_t handle;
    uint32_t size;
    std::memcpy(&handle, payload.data(), 2);
    std::memcpy(&size, payload.data() + 2, 4);
    EXPECT_EQ(handle, 0x1234);
    EXPECT_EQ(size, 0x8000u);
    EXPECT_NEAR(RecordFloat(payload, 0, 3), std::exp2(5.985f), 1e-3f);
    // The power is mapped, not copied: the default 0.57 becomes about 63.3 and 1.0 becomes exactly
    // 200.
    EXPECT_NEAR(RecordFloat(payload, 0, 3), 63.3f, 0.05f);
    EXPECT_EQ(RecordFloat(payload, 1, 0), 0.25f);
    EXPECT_EQ(RecordFloat(payload, 1, 3), 200.0f);
    EXPECT_EQ(RecordFloat(payload, 1, 4), 0.75f);
    for (uint32_t field = 5; field < 8; ++field)
        EXPECT_EQ(RecordFloat(payload, 1, field), 0.0f);
    // Record 2 has not been handed out and goes up as zeros, not as a copy of the default.
    for (uint32_t field = 0; field < 8; ++field)
        EXPECT_EQ(RecordFloat(payload, 2, field), 0.0f);

    EXPECT_FALSE(table.TakeUpload(false, payload));
    // Forcing hands out the table even though nothing changed since the last upload.
    EXPECT_TRUE(table.TakeUpload(true, payload));
}

TEST(SkinTranslucencyProfiles, ConcurrentAddsAndUploads)
{
    CSkinTranslucencyProfiles table;
    std::thread adder([&] {
        for (int i = 1; i <= 500; ++i)
            table.FindOrAdd(Red(static_cast<float>(i)));
    });
    std::vector<uint8_t> payload;
    // Forced, so that each round reads the table while the other thread may be adding, instead of
    // returning early when nothing is new.
    for (int i = 0; i < 200; ++i)
        table.TakeUpload(true, payload);
    // The counts are read only after the join, when all 500 additions are done. One use per record
    // shows that none was lost or doubled.
    adder.join();
    for (uint32_t i = 1; i <= 500; ++i)
        EXPECT_EQ(table.GetUseCount(i), 1u);
}
}

#include "support/FakeRenderer.h"

namespace
{
TEST(SkinTranslucencyProfiles, RendererBufferAndCommand)
{
    CFakeRenderer renderer;
    CSkinTranslucencyProfiles table;
    table.FindOrAdd(SSkinProfile{{0.5f, 0.0f, 0.0f}, 0.5f, 0.5f});
    // Without a buffer the upload sends nothing and must keep the change mark, or the profile
    // would not be sent once the buffer exists.
    table.Upload(false, renderer);
    EXPECT_TRUE(renderer.GetCommands().empty()) << "no buffer yet";
    EXPECT_TRUE(table.IsDirty()) << "the change waits for the buffer";
    table.CreateGPU(renderer);
    uint16_t handle = table.GetBufferHandle();
    EXPECT_NE(handle, 0);
    table.Upload(false, renderer);
    // The second call finds no change, so a single command is expected below.
    table.Upload(false, renderer);
    auto commands = renderer.GetCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, 17u);
    EXPECT_EQ(commands[0].payload.size(), 0x8006u);
    // A forced upload sends the table again although it is unchanged.
    table.Upload(true, renderer);
    EXPECT_EQ(renderer.GetCommands().size(), 2u);
    table.ReleaseGPU(renderer);
    // The handle returns to 0, the value that stands for having no buffer.
    EXPECT_EQ(table.GetBufferHandle(), 0);
    EXPECT_EQ(renderer.CountCalls("ReleaseConstantBuffer"), 1u);
}
}
