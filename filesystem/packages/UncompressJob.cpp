/*
 * Joins a reader thread and an inflating job thread through a count of published blocks. The
 * reader fills a destination and publishes it; Run waits for each index in turn, feeds the stream
 * and leaves through Finish, which reports failure.
 */
#include "filesystem/packages/UncompressJob.h"

#include "filesystem/packages/InflateStream.h"

namespace Packages
{

UncompressJob::UncompressJob(uint8_t* output, uint32_t outputSize, std::atomic<uint32_t>* progress,
                             std::atomic<bool>* failed, CEventCount* changed, int32_t blockCount,
                             uint32_t packedSize)
    : m_output(output),
      m_outputSize(outputSize),
      m_outputPresent(output, outputSize),
      m_input(new uint8_t[packedSize != 0 ? packedSize : 1]),
      m_progress(progress),
      m_failed(failed),
      m_changed(changed),
      m_blockCount(blockCount),
      m_blocks(new SBlock[blockCount > 0 ? blockCount : 1])
{
}

UncompressJob::~UncompressJob() = default;

uint8_t* UncompressJob::GetBlockDestination(int32_t index) const
{
    return m_input.get() + size_t(index) * kPackedBlock;
}

void UncompressJob::PublishBlock(uint32_t length)
{
    // One thread publishes, so the load and the later add cannot race. The slot is filled before
    // the count rises, since Run reads it as soon as the count passes its index.
    const int32_t index = m_publishedBlocks.load();
    m_blocks[index] = SBlock{GetBlockDestination(index), length};
    m_publishedBlocks.fetch_add(1);
    m_inputChanged.Signal();
}

void UncompressJob::MarkInputFailed()
{
    m_inputFailed.store(true);
    m_inputChanged.Signal();
}

bool UncompressJob::WaitForBlock(int32_t index) const
{
    m_inputChanged.WaitUntil([&] { return m_publishedBlocks.load() > index || m_inputFailed.load(); });
    // The count decides, not the failure flag: blocks published before a failure are still
    // inflated.
    return m_publishedBlocks.load() > index;
}

bool UncompressJob::Finish(bool ok)
{
    // The flag is set before the signal, so a woken waiter finds it.
    if (!ok && m_failed != nullptr)
        m_failed->store(true);
    if (!ok && m_changed != nullptr)
        m_changed->Signal();
    return ok;
}

bool UncompressJob::Run()
{
    CInflateStream stream(m_output, m_outputSize, &m_outputPresent);
    auto onProgress = [this](uint32_t made) {
        if (m_progress != nullptr)
            m_progress->fetch_add(made);
        if (m_changed != nullptr)
            m_changed->Signal();
    };
    for (int32_t i = 0; i < m_blockCount; ++i)
    {
        if (!WaitForBlock(i))
            return Finish(false);
        const SBlock& block = m_blocks[i];
        if (!stream.Feed(block.data, block.length, i + 1 == m_blockCount, onProgress))
            return Finish(false);
    }
    return Finish(stream.IsComplete());
}

} // namespace Packages
