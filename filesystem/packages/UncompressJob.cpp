#include "filesystem/packages/UncompressJob.h"

#include "core/QNSys.h"
#include "filesystem/packages/InflateStream.h"

namespace Packages
{

UncompressJob::UncompressJob(uint8_t* output, uint32_t outputSize, std::atomic<uint32_t>* progress,
                             std::atomic<bool>* failed, int32_t blockCount, uint32_t packedSize)
    : m_output(output),
      m_outputSize(outputSize),
      m_input(new uint8_t[packedSize != 0 ? packedSize : 1]),
      m_progress(progress),
      m_failed(failed),
      m_blockCount(blockCount),
      m_blocks(new SBlock[blockCount > 0 ? blockCount : 1])
{
}

UncompressJob::~UncompressJob() = default;

uint8_t* UncompressJob::GetBlockDestination(int32_t index) const
{
    return m_input.get() + size_t(index) * kInflateStep;
}

void UncompressJob::PublishBlock(uint32_t length)
{
    const int32_t index = m_publishedBlocks.load();
    m_blocks[index] = SBlock{GetBlockDestination(index), length};
    m_publishedBlocks.fetch_add(1);
}

void UncompressJob::MarkInputFailed()
{
    m_inputFailed.store(true);
}

bool UncompressJob::WaitForBlock(int32_t index) const
{
    // The reader delivers blocks continuously; spin, and yield now and then
    // so that a slow disk does not starve other threads.
    for (uint32_t spins = 0; m_publishedBlocks.load() <= index; ++spins)
    {
        if (m_inputFailed.load())
            return m_publishedBlocks.load() > index;
        QNSys::CpuPause();
        if ((spins & 1023) == 1023)
            QNSys::Sleep(0);
    }
    return true;
}

bool UncompressJob::Finish(bool ok)
{
    if (!ok && m_failed != nullptr)
        m_failed->store(true);
    return ok;
}

bool UncompressJob::Run()
{
    CInflateStream stream(m_output, m_outputSize);
    auto onProgress = [this](uint32_t made) {
        if (m_progress != nullptr)
            m_progress->fetch_add(made);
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
