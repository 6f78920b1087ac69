#pragma once
// The anchor of the level benchmarks' llvmpipe figures: what one full-screen
// textured quad costs at 1024 x 768 (F), the renderer's "blit" copy of a
// 1024 x 768 RGBA8 texture onto a 1024 x 768 target, on SDL's offscreen
// driver with LP_NUM_THREADS=4 (the level runs' thread count). Measured once
// per process: a read-back after 0 and after 40 quads, each quad flushed to
// the rasteriser on its own, the difference over 40; wall and processor
// (all the process's threads) milliseconds.

struct SQuadCost
{
    double wallMs = 0.0;
    double cpuMs = 0.0;
};

// Zero costs when OpenGL or the shader cache is not there.
const SQuadCost& FullScreenQuadCost();
