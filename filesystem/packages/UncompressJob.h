#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "filesystem/packages/EventCount.h"
#include "filesystem/packages/PresentAhead.h"

namespace Packages
{

// Inflates one packed archive entry while the reader thread is still reading
// its blocks: the reader fills the input buffer block by block and publishes
// each with PublishBlock; Run inflates every block as soon as it is
// published, writes the output in steps of at most kInflateStep and raises
// the progress counter after each step. The reader ends with MarkInputFailed
// when the archive could not deliver every block.
//
// Run ends at once when the input failed or the data turn out corrupt; it
// then sets the failure flag (when given) before returning false. Bytes
// counted in the progress counter are final; on failure the counter stops
// below the size.
//
// Threads: PublishBlock and MarkInputFailed on the reader thread, Run on one
// job thread, the counter and the flag read by any thread.
class UncompressJob
{
public:
    // output has room for outputSize bytes; progress, failed and changed
    // (signalled after every change of the other two) may be null; none of
    // them is owned. The input buffer of packedSize bytes and a table of
    // blockCount blocks are allocated here.
    UncompressJob(uint8_t* output, uint32_t outputSize, std::atomic<uint32_t>* progress,
                  std::atomic<bool>* failed, CEventCount* changed, int32_t blockCount, uint32_t packedSize);
    ~UncompressJob();
    UncompressJob(const UncompressJob&) = delete;
    UncompressJob& operator=(const UncompressJob&) = delete;

    // True when exactly outputSize bytes were inflated from sound data.
    bool Run();
    const char* GetName() const { return "UncompressJob"; }
    uint32_t GetColor() const { return 0xFFFFA07A; }

    // Where the reader puts block index (kPackedBlock each, the last one
    // shorter).
    uint8_t* GetBlockDestination(int32_t index) const;
    // Publishes the next block, which now holds length bytes.
    void PublishBlock(uint32_t length);
    // No more blocks will come.
    void MarkInputFailed();
    // Makes the next stretch of the output present ahead of the inflate, for
    // a thread that has nothing else to do meanwhile; false once every
    // stretch was taken (by Run or a helper). Any thread, while the job
    // lives.
    bool MakeNextOutputPresent() { return m_outputPresent.MakeNextPresent(); }

    int32_t GetBlockCount() const { return m_blockCount; }
    int32_t GetPublishedBlocks() const { return m_publishedBlocks.load(); }

private:
    struct SBlock
    {
        const uint8_t* data;
        uint32_t length;
    };

    // Waits until block index is published; false when input failed first.
    bool WaitForBlock(int32_t index) const;
    bool Finish(bool ok);

    uint8_t* m_output;
    uint32_t m_outputSize;
    CPresentAhead m_outputPresent;
    std::unique_ptr<uint8_t[]> m_input;
    std::atomic<uint32_t>* m_progress;
    std::atomic<bool>* m_failed;
    CEventCount* m_changed;
    int32_t m_blockCount;
    std::unique_ptr<SBlock[]> m_blocks;
    std::atomic<int32_t> m_publishedBlocks{0};
    std::atomic<bool> m_inputFailed{false};
    CEventCount m_inputChanged;
};

} // namespace Packages
