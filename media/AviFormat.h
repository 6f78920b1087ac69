#pragma once

// The records of an AVI file's headers as the segment reader keeps them:
// the main header (56 bytes), a stream header (56 bytes) and the bitmap
// format of a video stream (40 bytes), all little-endian.

#include <cstdint>

struct SAviMainHeader
{
    uint32_t microSecPerFrame;
    uint32_t maxBytesPerSec;
    uint32_t paddingGranularity;
    uint32_t flags;
    uint32_t totalFrames;
    uint32_t initialFrames;
    uint32_t streams;
    uint32_t suggestedBufferSize;
    uint32_t width;
    uint32_t height;
    uint32_t reserved[4];
};
static_assert(sizeof(SAviMainHeader) == 56);

struct SAviStreamHeader
{
    char type[4];
    char handler[4];
    uint32_t flags;
    uint16_t priority;
    uint16_t language;
    uint32_t initialFrames;
    uint32_t scale;
    uint32_t rate;
    uint32_t start;
    uint32_t length;
    uint32_t suggestedBufferSize;
    uint32_t quality;
    uint32_t sampleSize;
    int16_t frame[4];
};
static_assert(sizeof(SAviStreamHeader) == 56);

struct SAviBitmapFormat
{
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t colorsUsed;
    uint32_t colorsImportant;
};
static_assert(sizeof(SAviBitmapFormat) == 40);

// One compressed frame in the reader's ring. A wrapped chunk continues at
// the ring's start after firstPart bytes at data. A chunk whose read failed
// has size 0.
struct SAviChunk
{
    uint32_t number = 0;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t firstPart = 0;
    bool wrapped = false;
};
