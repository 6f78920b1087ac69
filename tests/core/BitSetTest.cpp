/*
 * Checks two bit sets against hand-worked words. CBitSet uses 32-bit words that it either owns or
 * borrows from the caller, and the tests follow its bits through resizing, copying, combining,
 * saving and loading. Saving and loading go through two in-memory streams that can be closed or
 * run out early, which makes each failure repeatable. CBitSet64 uses 64-bit words, and its atomic
 * operations are checked first for the value they return and then with several threads changing
 * the same words.
 */
#include "core/BitSet.h"
#include "core/BitSet64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
// In-memory streams: the writer keeps what it was given (up to an optional
// limit), the reader serves a fixed byte string.
class CLimitedWriter : public IByteWriter
{
public:
    bool open = true;
    // Total bytes accepted over the writer's life, not per call. It has to be set before writing
    // starts.
    size_t limit = SIZE_MAX;
    std::vector<uint8_t> bytes;

    bool IsOpen() const override { return open; }
    uint32_t Write(const void* buffer, uint32_t count) override
    {
        // Each write is clipped to the room left, so the stored size never passes the limit and
        // the subtraction can't wrap.
        const size_t room = limit - bytes.size();
        const uint32_t n = count < room ? count : uint32_t(room);
        const uint8_t* p = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        // A full stream shows itself as a short count; the caller has to compare it with what it
        // asked for.
        return n;
    }
};

// Serves its bytes once, front to back. At the end it returns fewer bytes than asked, then zero.
class CFixedReader : public IByteReader
{
public:
    explicit CFixedReader(std::vector<uint8_t> data, bool isOpen = true) : m_data(std::move(data)), m_open(isOpen) {}

    bool IsOpen() const override { return m_open; }
    uint32_t Read(void* buffer, uint32_t count) override
    {
        // The position advances only by what was copied, so it never passes the size.
        const size_t left = m_data.size() - m_position;
        const uint32_t n = count < left ? count : uint32_t(left);
        std::memcpy(buffer, m_data.data() + m_position, n);
        m_position += n;
        return n;
    }

private:
    std::vector<uint8_t> m_data;
    size_t m_position = 0;
    bool m_open;
};

// Spells words as little-endian bytes whatever the host's order: 33 becomes 33, 0, 0, 0.
std::vector<uint8_t> WordBytes(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(w >> (8 * i)));
    return out;
}
} // namespace

TEST(CBitSet, StorageGrowsInWordsAndNeverShrinks)
{
    CBitSet set(40);
    EXPECT_EQ(set.GetBitCount(), 40u);
    // 40 bits need two 32-bit words, hence 8 bytes; 65 bits below need a third.
    EXPECT_EQ(set.GetStorageBytes(), 8u);
    EXPECT_TRUE(set.OwnsStorage());
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_FALSE(set.Test(i));

    set.Resize(33);
    EXPECT_EQ(set.GetStorageBytes(), 8u);
    set.Resize(65);
    EXPECT_EQ(set.GetStorageBytes(), 12u);
    // The word added by growing must be zeroed.
    EXPECT_EQ(set.GetWords()[2], 0u);

    CBitSet empty;
    EXPECT_EQ(empty.GetStorageBytes(), 0u);
    EXPECT_EQ(empty.GetWords(), nullptr);
}

TEST(CBitSet, BitsBeyondTheCountSurviveShrinking)
{
    CBitSet set(40);
    set.Set(35);
    set.Set(3);
    // Bit 35 sits in the second word, which the smaller count no longer covers. Shrinking changes
    // only the count, so growing back uncovers the bit again.
    set.Resize(10);
    set.Resize(40);
    EXPECT_TRUE(set.Test(35));
    EXPECT_TRUE(set.Test(3));
    set.Unset(35);
    EXPECT_FALSE(set.Test(35));
    // 35 and 3 share the same position in their words, so clearing one in the wrong word would
    // show here.
    EXPECT_EQ(set.GetWords()[0], 1u << 3);
}

TEST(CBitSet, SetAllAndClearAllCoverTheWholeStorage)
{
    CBitSet set(10);
    set.SetAll();
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_TRUE(set.Test(i));
    // Whole words are filled, including bits 10 to 31 beyond the count. A later Resize within the
    // word would find them set.
    EXPECT_EQ(set.GetWords()[0], 0xFFFFFFFFu);
    set.ClearAll();
    EXPECT_EQ(set.GetWords()[0], 0u);
    CBitSet empty;
    // An empty set has a null word pointer, so both calls must do nothing.
    empty.SetAll();
    empty.ClearAll();
}

TEST(CBitSet, SaveAndLoadRoundTrip)
{
    CBitSet set(33);
    set.Set(0);
    set.Set(31);
    set.Set(32);
    CLimitedWriter writer;
    ASSERT_TRUE(set.Save(writer));
    // The bit count comes first, then the words: bits 0 and 31 give 0x80000001, and bit 32 is the
    // lowest of the second word.
    EXPECT_EQ(writer.bytes, WordBytes({33, 0x80000001u, 1}));

    CBitSet loaded;
    CFixedReader reader(writer.bytes);
    ASSERT_TRUE(loaded.Load(reader));
    EXPECT_EQ(loaded.GetBitCount(), 33u);
    for (uint32_t i = 0; i < 33; ++i)
        EXPECT_EQ(loaded.Test(i), set.Test(i)) << i;

    CBitSet none;
    CLimitedWriter emptyWriter;
    ASSERT_TRUE(none.Save(emptyWriter));
    // With no bits, the count is the entire output.
    EXPECT_EQ(emptyWriter.bytes, WordBytes({0}));
    CFixedReader emptyReader(emptyWriter.bytes);
    CBitSet loadedNone(5);
    // Loading replaces the old count of 5.
    EXPECT_TRUE(loadedNone.Load(emptyReader));
    EXPECT_EQ(loadedNone.GetBitCount(), 0u);
}

TEST(CBitSet, ShortOrClosedStreamsFail)
{
    CBitSet set(33);
    set.Set(1);

    CLimitedWriter closedWriter;
    closedWriter.open = false;
    EXPECT_FALSE(set.Save(closedWriter));
    EXPECT_TRUE(closedWriter.bytes.empty());

    CLimitedWriter fullAfterCount;
    // The set needs 12 bytes: 4 for the count and 8 for its words. A limit of 8 loses the second
    // word, and the limit of 2 below cuts the count itself.
    fullAfterCount.limit = 8;
    EXPECT_FALSE(set.Save(fullAfterCount));
    CLimitedWriter fullInCount;
    fullInCount.limit = 2;
    EXPECT_FALSE(set.Save(fullInCount));

    // The count and one word of a 33-bit set: the second word is missing.
    CBitSet target;
    CFixedReader truncated(WordBytes({33, 0xABCDu}));
    EXPECT_FALSE(target.Load(truncated));
    // A failed load isn't undone: the new count and the words read so far stay in the target.
    EXPECT_EQ(target.GetBitCount(), 33u);
    EXPECT_EQ(target.GetWords()[0], 0xABCDu);

    // Only two of the count's four bytes.
    CFixedReader noCount({1, 0});
    EXPECT_FALSE(target.Load(noCount));
    // These bytes would make a complete one-bit set; the closed stream is the only reason to fail.
    CFixedReader closedReader(WordBytes({1, 1}), false);
    EXPECT_FALSE(target.Load(closedReader));
}

TEST(CBitSet, ExternalWords)
{
    uint32_t words[2] = {0, 0};
    {
        CBitSet set(words, 40);
        EXPECT_FALSE(set.OwnsStorage());
        EXPECT_EQ(set.GetStorageBytes(), 8u);
        set.Set(33);
        set.Set(2);
        // Bit 33 is bit 1 of the second word, and bit 2 has the value 4 in the first. Both writes
        // go straight to the caller's array.
        EXPECT_EQ(words[1], 2u);
        EXPECT_EQ(words[0], 4u);
        set.ClearAll();
        set.Set(5);
    }
    EXPECT_EQ(words[0], 32u); // the destructor leaves foreign words alone

    CBitSet set(words, 40);
    // Clear lets go of the borrowed words without touching them, so the 32 left by bit 5 remains.
    set.Clear();
    EXPECT_TRUE(set.OwnsStorage());
    EXPECT_EQ(set.GetBitCount(), 0u);
    EXPECT_EQ(words[0], 32u);

    // Growing a wrapped set moves its bits into storage of its own.
    CBitSet grown(words, 40);
    grown.Resize(100);
    EXPECT_TRUE(grown.OwnsStorage());
    // 100 bits take four words. The caller's array has two, so bit 99 can only live in the new
    // storage.
    EXPECT_EQ(grown.GetStorageBytes(), 16u);
    EXPECT_TRUE(grown.Test(5));
    grown.Set(99);
    EXPECT_EQ(words[1], 0u);
}

TEST(CBitSet, AssignAndCopies)
{
    CBitSet a(70);
    a.Set(1);
    a.Set(69);
    CBitSet b;
    b.Assign(a);
    EXPECT_EQ(b.GetBitCount(), 70u);
    EXPECT_TRUE(b.Test(1));
    EXPECT_TRUE(b.Test(69));
    // Different addresses show that the words were copied, not shared.
    EXPECT_NE(b.GetWords(), a.GetWords());

    uint32_t words[1] = {0x10};
    const CBitSet wrapped(words, 32);
    CBitSet copy(wrapped);
    // Copying a set that borrows its words yields one that owns them, so setting bit 0 doesn't
    // reach the caller's array.
    EXPECT_TRUE(copy.OwnsStorage());
    EXPECT_TRUE(copy.Test(4));
    copy.Set(0);
    EXPECT_EQ(words[0], 0x10u);

    CBitSet moved(std::move(copy));
    EXPECT_TRUE(moved.Test(0));
    // The source is read after the move on purpose: it must be left as an empty set.
    EXPECT_EQ(copy.GetBitCount(), 0u);
    // Assignment also replaces the size, here 70 bits with 32.
    b = moved;
    EXPECT_EQ(b.GetBitCount(), 32u);
    EXPECT_TRUE(b.Test(4));
}

TEST(CBitSet, AssignAndAndNot)
{
    // Newly visible = visible now AND enabled AND NOT visible before.
    CBitSet before(40), now(40), enabled(64);
    for (uint32_t i : {1u, 2u, 35u})
        before.Set(i);
    for (uint32_t i : {2u, 3u, 4u, 35u, 36u})
        now.Set(i);
    for (uint32_t i : {3u, 36u, 2u, 60u})
        enabled.Set(i);
    CBitSet result;
    // The arguments are before, now, enabled. Masking now with enabled leaves 2, 3 and 36;
    // removing what was set before drops 2.
    result.AssignAndAndNot(before, now, enabled);
    EXPECT_EQ(result.GetBitCount(), 40u);
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(result.Test(i), i == 3 || i == 36) << i;

    // The count is the smaller of a's and b's.
    CBitSet shortA(10);
    result.AssignAndAndNot(shortA, now, enabled);
    EXPECT_EQ(result.GetBitCount(), 10u);

    // In place, as one of the operands.
    CBitSet inPlace = now;
    // The destination is also an operand, so each word has to be read before its result is stored.
    inPlace.AssignAndAndNot(before, inPlace, enabled);
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(inPlace.Test(i), i == 3 || i == 36) << i;

    // Words missing from c count as zero.
    CBitSet narrow(8);
    narrow.SetAll();
    // The narrow set has one word, filled by SetAll. Bit 36 falls in the missing second word and
    // is lost, while bit 3 stays.
    result.AssignAndAndNot(CBitSet(64), now, narrow);
    EXPECT_EQ(result.GetWords()[1], 0u);
    EXPECT_TRUE(result.Test(3));
}

TEST(CBitSet64, ResizeAndSingleBits)
{
    CBitSet64 set;
    set.Resize(65);
    EXPECT_EQ(set.GetWordCount(), 2u);
    set.SetAtomic(64);
    // The atomic calls return the word as it was before the change. Bit 64 is in the second word,
    // so the first is still 0; the next call sees bit 3 as 8, and UnsetAtomic sees 8 + 32 = 40.
    EXPECT_EQ(set.SetAtomic(3), 0u);
    EXPECT_EQ(set.SetAtomic(5), 8u);
    EXPECT_TRUE(set.Test(64));
    EXPECT_EQ(set.UnsetAtomic(3), 40u);
    EXPECT_FALSE(set.Test(3));
    EXPECT_TRUE(set.Test(5));
    EXPECT_EQ(set.SetAtomic(63), 32u);
    EXPECT_TRUE(set.Test(63));

    set.Resize(10);
    // Shrinking keeps both words, so bit 64 is still there when the set grows to four.
    EXPECT_EQ(set.GetWordCount(), 2u);
    set.Resize(200);
    EXPECT_EQ(set.GetWordCount(), 4u);
    EXPECT_TRUE(set.Test(64));
    // These bits lie in the two added words, which must start at zero.
    for (uint32_t i = 128; i < 200; ++i)
        EXPECT_FALSE(set.Test(i));
}

TEST(CBitSet64, ConcurrentSettingLosesNoBit)
{
    // Threads interleave their bits so every word is written by all of them at
    // once; a plain read-modify-write would lose bits.
    constexpr uint32_t kThreads = 8;
    // 128 words of 64 bits. With a stride of 8, each thread owns eight bits in every word.
    constexpr uint32_t kBits = 128 * 64;
    for (int round = 0; round < 4; ++round)
    {
        CBitSet64 set;
        set.Resize(kBits);
        std::vector<std::thread> threads;
        // The thread number is captured by value because the loop goes on changing it; the set is
        // shared by reference.
        for (uint32_t t = 0; t < kThreads; ++t)
            threads.emplace_back([&set, t] {
                for (uint32_t bit = t; bit < kBits; bit += kThreads)
                    set.SetAtomic(bit);
            });
        // Joining makes every thread's writes visible before the plain tests below.
        for (std::thread& th : threads)
            th.join();
        for (uint32_t bit = 0; bit < kBits; ++bit)
            ASSERT_TRUE(set.Test(bit)) << "bit " << bit << " round " << round;

        threads.clear();
        for (uint32_t t = 0; t < kThreads; ++t)
            threads.emplace_back([&set, t] {
                // Unsetting races on the same words, and a lost update would bring back a cleared
                // bit.
                for (uint32_t bit = t; bit < kBits; bit += kThreads)
                    if (bit % 3 == 0)
                        set.UnsetAtomic(bit);
            });
        for (std::thread& th : threads)
            th.join();
        for (uint32_t bit = 0; bit < kBits; ++bit)
            ASSERT_EQ(set.Test(bit), bit % 3 != 0) << "bit " << bit << " round " << round;
    }
}
