// What each pass of the sample level's frame costs on llvmpipe at 1024 x 768
// (SDL's "offscreen" driver, the default window size and quality), found by
// switching the pass off with its console variable and subtracting. Each
// case runs the program twice with the level loaded from a command file,
// for 40 and 100 frames; the difference divides out start-up and the load.
// llvmpipe draws with LP_NUM_THREADS=4 (the four-core goal: 30 frames a
// second, 33.3 ms a frame). Counters: processor ms a frame (all threads,
// the child's rusage) and wall ms a frame.
//
// Run by hand, pinned: taskset -c 6 build/bench/bench_render_scene
//   --benchmark_filter=LevelPass
//
// Figures: one core (taskset -c 6; core 7 was two-thirds busy), load average
// 10-16 from sanitizer builds and tests on the other cores and a niced
// process sharing core 6, so processor time is the figure to read; wall
// time tracked it within 1% but where noted. Three runs of the full frame
// gave 304, 326 and 317 ms: differences under about 25 ms are noise.
// Processor ms a frame:
//
//   case switched off                        frame   pass  share
//   none (full frame)                        304.4      -      -
//   opaque meshes (G-buffer and compose,
//     which draws the opaques again)         122.9  181.5    60%
//   shadows                                  304.6    ~0     ~0%
//   lights (and with the sun its shadows)    300.2   ~4     ~1%
//   ambient occlusion                        301.4   ~3     ~1%
//   post-processing (bloom, depth of field;
//     plain tone mapping stays)              280.2   ~24    ~8%
//   particles                                331.1   (noise)
//   2D (HUD)                                 332.2   (noise)
//   every pass above off (what stays:        86.3  (the rest; wall 116)
//     clears, target copies, translucents,
//     sun shafts, plain tone mapping, blits,
//     present, the program's own ~4 ms)
//   not a pass: r_anisotropy 0 (two runs)    270.6,  ~65    ~20%
//     (anisotropic filtering; its default 3) 230.8  (35-87)
//
// Whole frame 304-326 ms of processor: 3.1-3.3 frames a second on one core;
// on 4 cores at best 76-81 ms, 12-13 frames a second. The opaque meshes
// alone are 181 ms, 45 ms on 4 cores, more than the 33.3 ms budget, so the
// shadow-map sizes, light volumes and the occlusion and bloom resolutions
// cannot bring the frame to the goal: they sum to under a tenth of it.
// With the opaques off the other switches together save a further 37 ms
// (123 -> 86), close to the sum of their single figures (31 ms).
// Anisotropic filtering at its lowest, the largest saving found, still
// leaves 231-271 ms (58-68 ms on 4 cores, 15-17 frames a second); it is
// most likely part of the opaque meshes' textured cost, not added to it.
// A profile (perf, one core) put 82% of the samples in llvmpipe's compiled
// shaders, 9% in the rest of its driver, under 1% in the program itself.
// "corv -benchmark" on the same core and driver: average 4.73, minimum
// 2.33, maximum 7.03 frames a second.
//
// Goals, in units of F (one full-screen textured quad at 1024 x 768 on the
// same llvmpipe context with 4 threads; 0.40-0.72 ms wall on the shared
// machine, 1.3-2.1 ms of processor): every pass off at most 3 F, the
// default-quality frame at most 15 F, and "corv -benchmark" at the lowest
// preset at least 30 frames a second with 4 llvmpipe threads.
// Figures on cores 11-14 (LP_NUM_THREADS=4) under a load average of 24-29
// on the other cores, old program (CORV_BENCH_PROGRAM) and new by turns.
// The level now runs past its loading screen (d_auto_start_level 1); the
// case table's differences of 40- and 100-frame runs moved by 2-3x between
// runs of the same program (the full frame 20-105 ms wall), so the per-pass
// table below is timed inside the frame instead: a glFinish before and
// after each marked pass (a measuring build, not committed), ms of wall a
// level frame; before under a heavier load (F = 0.72 ms) than after (F =
// 0.47 ms), so the passes nothing changed also moved (mirror, tone map):
//
//   every switchable pass off               before          after
//   mirror (forced by the level, 512^2)      6.8 (9.4 F)     4.4 (9.3 F)
//   compose: the screen-space water, 1 draw  9.2 (13 F)      1.8 (3.8 F)
//   translucents (half-size depth 2.5)       4.3 (6.0 F)     1.1 (2.4 F)
//   post-processing: plain tone mapping      4.6 (6.4 F)     3.0 (6.4 F)
//   G-buffer (sky) and deferred lighting     1.9 (2.6 F)     1.2 (2.6 F)
//   clears and the depth copy                2.0 (2.8 F)     1.3 (2.8 F)
//   scene -> back buffer blit, present       4.5 (6.3 F)     3.2 (6.8 F)
//   the frame                               33   (46 F)     16   (34 F)
//
//   lowest preset                            before          after
//   G-buffer (water normals 10.9 before)    26.2            7.0
//   compose (water 12.9 before)             31.8           10.7
//   deferred lighting (sun cascades)        28.9           11.2
//   the frame                               ~99             ~31
//   (the same build with and without the water clip, one load: G-buffer
//   14.8 -> 8.8, compose 20.3 -> 13.4)
//
// Where the cost was: with every pass off 87% of the samples are in the 4
// llvmpipe threads (their compiled fragment code), so the frame is raster-
// bound. The screen-space water draws its whole 100,008-index patch twice
// (normals, compose) although its stencil keeps only the pixels its masks
// marked; its draws are now clipped to the masks' screen rectangle. The
// half-size depth was drawn every frame for the offscreen runs; it is drawn
// only when one exists.
// "corv -benchmark" (6 s flight, LP_NUM_THREADS=4, cores 11-14), old and
// new by turns, two rounds: lowest preset 18.8 / 27.0 -> 29.0 / 32.1
// frames a second; default quality 13.4 / 13.3 -> 13.1 / 13.4.
// The anchor was wrong until here: the 40 quads were queued together, and
// llvmpipe drops the queued work of a tile that a later opaque draw covers
// whole, so the 40 cost about one and F read 0.47-0.83 ms. Each quad is now
// flushed on its own (FullScreenQuad.cpp): F = 2.47 and 3.05 ms wall on
// cores 7-10 (4 cores, LP_NUM_THREADS=4), 3.6-4.1 ms on two cores. The F
// figures above are therefore about five times too large; below, F =
// 2.75 ms (the mean of the two tries).
//
// Cuts since (old = main before them, new = after, by turns, cores 7-10,
// the glFinish-at-each-marker build, ms of wall a level frame, two runs
// each with every pass off):
//   - the mirror pass drew its 512 x 512 reflection whenever the level's
//     mirror was on; it now draws only while a surface that shows it
//     (ALLOW_MIRROR) is composed, and then only the part of its target
//     those surfaces' screen rectangle reads (flipped, two texels wider);
//   - the scene was tone-mapped into the scene target and copied whole to
//     the back buffer; with one view and a back buffer of the scene
//     target's size and format the two trade places for the frame, and
//     the copy is left out.
//
//   every switchable pass off               old             new
//   mirror (forced by the level, 512^2)      5.1-5.8 (2.0 F) not drawn
//   post-processing: plain tone mapping      3.9-4.1 (1.5 F) 4.3-4.8 (1.6 F)
//   scene -> back buffer copy (and overlay)  2.8-3.1 (1.1 F) none (0.4-1.5
//                                                            ms left: the
//                                                            render job's
//                                                            own work)
//   present (copy to the window, swap)       1.7-2.2 (0.7 F) 2.3-2.5 (0.9 F)
//   compose: the screen-space water          1.4     (0.5 F) 1.4-1.6 (0.6 F)
//   G-buffer (sky) and deferred lighting     1.0-1.2 (0.4 F) 1.0-1.2 (0.4 F)
//   translucents (not switchable: the
//     variable is read by nothing)           0.7-0.8 (0.3 F) 0.8-0.9 (0.3 F)
//   clears, binding, the render job's gaps   ~1.5    (0.5 F) ~1.6    (0.6 F)
//   the frame                               17.7-19.1 (6.7 F) 12.8-13.6 (4.8 F)
//
//   lowest preset, the frame                48.1 (17 F)     45.0 (16 F)
//     (its mirror 2.3 -> 0.6 ms)
//   default quality, the frame             149  (54 F)     131  (48 F)
//     (its mirror 7.3 -> 0.7 ms)
//
// Pictures: screenshots of the start view at frame 200 with
// CORV_FIXED_FRAME=0.02 are byte for byte the same, old and new, at
// default quality and at the lowest preset; the level's goldens hold.
//
// "corv -benchmark" (cores 7-10, LP_NUM_THREADS=4, lowest preset from a
// profile's config.cfg), old and new by turns, four rounds; the first was
// disturbed for both (load average 12):
//   lowest preset    old 26.4, 33.2, 42.2, 47.3   new 26.2, 47.6, 53.3, 52.8
//   default quality  old  7.6, 15.2, 15.3, 18.8   new  8.0, 17.8, 19.3, 20.3
//
// Goals: the lowest preset's 30 frames a second is met (47-53 in the
// undisturbed rounds). Every pass off at 3 F: not met, 4.8 F. What is left
// is one full-screen pass of tone mapping (a 10-bit source; an 8-bit
// source, no pow and point sampling each saved nothing measurable), the
// present's copy into the window (the back buffer is a texture the HUD's
// refraction and the held frame read), the water over its masks' rectangle
// and the sky. The default frame at 15 F: not met, 48 F. Its largest
// passes, default quality (F = 2.75 ms):
//   compose 38 ms (14 F) and G-buffer 33 ms (12 F): the opaque meshes
//     twice; anisotropic filtering (r_anisotropy 3, 8 probes a lookup in
//     llvmpipe's shaders) is most of it: with r_anisotropy 0 the G-buffer
//     took 10 ms instead of 34 and the compose 17 instead of 38 (two
//     cores);
//   deferred lighting 19 ms (7 F): the sun's cascades 4.6, a spot
//     light's shadow map 1.6, the light volumes;
//   post-processing 16.5 ms (6 F): the lens flares 3.9, of which their
//     glow mask and overlay 2.3 ms (measured while those two drew into the
//     back buffer before the scene's copy painted over them; they now draw
//     into the scene target, and the sample level's flare is its lamp's);
//   ambient occlusion 14 ms (5 F); the HUD 5 ms (2 F).
//
// Next cuts (old = main before them, new = after; cores 4-7, LP_NUM_THREADS
// =4, load average 5-7 from other work; F = 0.99-1.04 ms, measured between
// the runs on a quieter machine than the 2.75 ms above, which had made the
// frame look smaller in F than it was):
//   - a clear of a bound view goes through the bound framebuffer: Mesa bound
//     the view's own framebuffer for the call, so llvmpipe finished the work
//     queued so far and cleared in a pass of its own;
//   - tone mapping fetches its scene texel (every pixel sits on the centre
//     of its own) instead of filtering, and without post-processing at a
//     gamma of 1 it is drawn with the copy program, colour writes only: the
//     power function per channel was about half of the pass;
//   - the case rows above ran under the frame limiter (r_max_fps 120): the
//     frame with every pass off read 8.3 ms whatever it cost; it is off now.
//
//   every switchable pass off, glFinish at   old             new
//   each marker, ms of wall (two runs)
//   tone mapping                             1.69-1.74 (1.7 F) 1.22-1.27 (1.2 F)
//   compose: the screen-space water          1.17-1.18 (1.2 F) 1.20      (1.2 F)
//   clears outside the passes (the scene     0.79-0.80 (0.8 F) 0.83-0.87 (0.8 F)
//     colour and depth, the lit target;
//     a glFinish per clear stops the fold)
//   translucents (the lamp's glow, text)     0.69      (0.7 F) 0.71      (0.7 F)
//   present (copy into the window, swap)     0.65-0.69 (0.7 F) 0.68-0.73 (0.7 F)
//   G-buffer (sky) and its depth copy        0.57      (0.6 F) 0.58-0.60 (0.6 F)
//   deferred lighting (its target's clear)   0.28      (0.3 F) 0.28      (0.3 F)
//   occlusion queries                        0.15      (0.1 F) 0.15      (0.1 F)
//   the depth copy, the program's own work   0.46      (0.5 F) 0.46-0.49 (0.5 F)
//   the frame, glFinish at each marker       6.46-6.56 (6.5 F) 6.19-6.25 (6.2 F)
//   the frame as it runs (no glFinish; 750   median 6.63       median 5.78
//     frames after 150, seven rounds by      (6.4 F)           (5.6 F)
//     turns: old 6.00 6.69 5.85 7.40 8.17
//     6.62 6.63, new 5.29 6.62 5.47 6.57
//     5.63 5.78 6.05)
//
// "corv -benchmark", three rounds by turns: lowest preset old 46.8, 55.5,
// 47.2, new 48.9, 46.1, 59.9 frames a second; default quality old 22.9,
// 19.3, 21.8, new 23.1, 22.6, 21.7: within the noise (the default frame
// keeps the tone-mapping program: post-processing is on).
// The idle main menu on the offscreen driver (llvmpipe, 4 threads): 16-19
// ms of processor a frame old and new (800- minus 200-frame runs, two
// rounds), at the limiter's 120 frames a second: the menu's frame has no
// tone mapping.
// Every pass off at 3 F: not met, 5.6 F. One full-screen pass each for the
// tone map (1.2 F), the water (1.2 F) and the present's flipped copy into
// the window (0.7 F) already make 3 F. Leaving the copy out would need the
// last pass to draw into the window's framebuffer, whose rows run bottom-up
// where every target's run top-down: each program reading gl_FragCoord
// (the tone map among them), the winding, viewports and scissors would
// need the flip, and the HUD's refraction and the held frame read the back
// buffer as a texture; not done.
//
// Every pass off, the passes that stay (old = main at 8d4dd20b, new = the
// two cuts below; cores 12-14 with LP_NUM_THREADS=4, four llvmpipe threads
// on three cores, load average 5-8 from other work; F = 1.15-1.28 ms,
// median 1.245, taken before, between and after the runs on the same
// cores):
//   - the screen-space water's compose tests the stencil bit its masks
//     set in the G-buffer pass (equal on bits 3 and 1). With the opaque
//     meshes off the masks are not drawn, yet its 100,008-index patch was
//     transformed, binned and tested every frame for no pixel. The
//     renderer keeps the stencil bits records may have set since the
//     frame's clear, and the G-buffer and compose passes leave out a
//     record whose equality test asks for a bit nothing set;
//   - the plain tone map's copy (no post-processing, gamma 1) reads each
//     texel at its centre: it samples through the point preset, one texel
//     read instead of a bilinear four.
//
//   every switchable pass off, glFinish at   old (5 runs)      new (5 runs)
//   each marker, ms of wall, median (range)
//   compose: the screen-space water          1.22 (1.0 F)      0.01 (0 F)
//   tone mapping (the copy)                  1.83 (1.5 F)      1.22 (1.0 F)
//                                            (1.39-2.25)       (0.99-1.42)
//   clears outside the passes (scene colour  0.93 (0.7 F)      0.88 (0.7 F)
//     and depth, the lit target)
//   translucents (the lamp's glow, text)     0.68 (0.5 F)      0.68 (0.5 F)
//   G-buffer: the weapon's normals (not the  0.59 (0.5 F)      0.59 (0.5 F)
//     sky: no record in bucket 8) and the
//     depth copy                             0.12 (0.1 F)      0.13 (0.1 F)
//   deferred lighting (its target's clear)   0.32 (0.3 F)      0.32 (0.3 F)
//   present (copy into the window, swap)     0.94 (0.8 F)      0.95 (0.8 F)
//   occlusion queries, the compose's depth   0.42 (0.3 F)      0.39 (0.3 F)
//     copy, the frame's own gaps
//   the frame, glFinish at each marker       7.04 (5.7 F)      5.17 (4.2 F)
//                                            (5.83-8.28)       (4.51-5.85)
//   the frame as it runs (no glFinish; 750   median 6.10       median 3.96
//     frames after 150, seven rounds by      (4.9 F)           (3.2 F)
//     turns: old 6.27 7.41 5.44 6.83 6.10
//     5.53 5.86, new 4.29 4.89 3.72 3.84
//     3.63 3.96 4.65)
//
// Pictures: the start view at frame 200 (CORV_FIXED_FRAME=0.02), every
// pass off and at default quality, old and new: the same but for the
// lightning arc (x 796-845, y 303-324), which differs between two runs of
// one program.
// Looked at and kept: the clears are one pass of memory each (the scene
// colour carries the alpha of 1 the copy keeps; moved into the copy's own
// tile commands it saved nothing measurable, five rounds by turns); every
// translucent draw is a few hundred microseconds at the cost of a glFinish
// alone; the weapon's normals draw because its depth and stencil hide the
// translucents behind it. Measured, not cut: the two depth copies (one
// after the G-buffer, one after the compose; the every-pass-off frame
// reads neither, its picture is the same without them): 0.1 F each with a
// glFinish, frame 5.23 -> 4.72 ms median of five with both left out; a copy
// made only when a draw reads it needs every reader of the copy (the
// translucents bind it whether or not a program reads it) to say so.
// Every pass off at 3 F: 3.2 F as the frame runs (4.2 F with a glFinish at
// each marker), of which the present's copy into the window is 0.8 F.
// A third cut: without a sun or ambient light, deferred lighting's clear
// of the light target is made by the first pass that draws into the target
// or reads it (the lights, a compose that draws a record, the tone map);
// with every pass off none does, and the clear (0.3 F) is left out. Later
// the same hour on a busier machine (load average 8-10, F = 1.58-1.94 ms,
// median 1.76), by turns, five rounds, the frame as it runs, ms:
//   old (main)            10.01  8.23  8.50 10.23  8.65   median 8.65 (4.9 F)
//   water + copy cuts      6.42  5.72  5.56  6.03  6.06   median 6.03 (3.4 F)
//   and the light clear    5.00  5.38  4.69  5.26  5.56   median 5.26 (3.0 F)
// (glFinish at each marker, three runs: the light target's clear 0.44-0.48
// ms -> not drawn; the frame's other rows within their spread.)
//
// With main's present (the back buffer drawn in the window's framebuffer)
// merged: this benchmark's own every-pass-off case (LevelPass/11, 600
// frames, the program given by CORV_BENCH_PROGRAM), by turns, cores 12-14,
// load average 7-8, F = 1.72-2.05 ms (median 1.82), ms of wall a frame:
//   old (main at 8d4dd20b)   8.78 8.86 8.65 7.76 7.83   median 8.65 (4.8 F)
//   merged                   3.47 4.40 3.74 4.96        median 4.07 (2.2 F)
// Every pass off at 3 F: met.
//
// The idle main menu, offscreen, 1024 x 768, LP_NUM_THREADS=4 on cores 4-7,
// frame limiter at 120 (800- minus 200-frame runs, fresh home: the first
// run's "New profile" dialog over the page). Its frame draws no scene
// target: a clear of the back buffer, the HUD bucket, the present's copy;
// 74 draws. Counted per draw (samples passed, a measuring build): the
// page's and the dialog's frame sprites and the dialog's full-screen dim
// 1.30 M pixels, and the two windows' inside fills 0.41 M (half a screen)
// in a transparent colour, blended for no change; the buttons' inside
// fills and the like another 0.16 M (1.95 M in all). Those fills are now
// left out by the drawer (a rectangle whose corners all have zero alpha in
// a list that alpha-blends): 54 draws, 1.38 M pixels shaded (-29%).
// Screenshots of both the dialog
// and the main page (a profile present) are byte for byte the same.
// Processor ms a frame, all threads, four rounds by turns (load 5-7):
//   dialog over the page    old 16.4 18.2 15.4 18.0   new 12.8 12.5 15.4 15.1
//                           (median 17.2)             (median 14.0)
//   the main page alone     old  7.2  9.5  6.8 12.2   new  7.6  7.8  8.6 10.3
//                           (median 8.3)              (median 8.2, noise)
//   dialog, three more      old 13.5 15.6 14.5        new 13.3 13.5 12.5
//   rounds (load 4-5)       (median 14.5)             (median 13.3)
// 82% of the samples are llvmpipe's compiled fragment code, 11% the rest
// of its driver, 2% the program: what is left is pixels that show (the
// frame sprites and the dim, about two screens of blending) and the
// present's flipped copy (1 F).
//
// The default-quality frame, pass by pass (old = main at febbc71e, new =
// with the cut below; cores 9-12, LP_NUM_THREADS=4, load average 4-7 from
// other work; a glFinish before and after each marked pass, a measuring
// build not committed; ms of wall a level frame, the mean of three runs by
// turns; F = 1.02-1.13 ms, taken before and after the runs, 1.07 below):
//   - a view of one texel (1 x 1, one level, not a cube) is sampled
//     through its anisotropic sampler's twin without anisotropy: every
//     filter reads that texel, but llvmpipe's anisotropic path takes its
//     probes anyway, and the sample level's materials read the 1 x 1
//     default diffuse and specular textures through the anisotropic
//     presets over most of the screen;
//   - the occlusion upsample's four taps (half a half-size texel along
//     each diagonal) are the 2 x 2 texels one gather returns: one gather
//     per texture instead of four lookups. Four rounds by turns with a
//     glFinish per draw: 2.61, 2.05, 1.98, 2.03 -> 1.95, 1.86, 1.79, 1.79
//     ms (0.2 F; the first round was disturbed for both). Not in the
//     table below, which was measured before it.
//
//   default quality, pass                   old             new
//   compose (opaque meshes again, the        19.2 (17.9 F)   17.8 (16.6 F)
//     water, the weapon)
//     its opaque bucket                      14.9 (13.9 F)   14.0 (13.1 F)
//     the weapon's                            2.6  (2.4 F)    2.2  (2.1 F)
//   G-buffer (opaque meshes, the water's     15.3 (14.3 F)   16.0 (14.9 F)
//     normals, the sky)
//     its opaque bucket                      12.1 (11.3 F)   12.6 (11.8 F)
//   deferred lighting                        10.1  (9.5 F)   10.4  (9.7 F)
//     the sun's full-screen pass (cascade     ~5.3 (~5 F)     ~5.3
//     pick, 3 x 3 compares, ambient cube)
//     the sun's three cascades (with the      3.3  (3.1 F)    3.5  (3.2 F)
//     2048^2 clear)
//     the spot light's shadow map             1.1  (1.0 F)    1.2  (1.1 F)
//   ambient occlusion (depth downsample       7.2  (6.7 F)    7.4  (6.9 F)
//     1.0, occlusion and blurs 4.0, the
//     full-size upsample 2.1)
//   post-processing (tone map ~3.3, glow      7.1  (6.6 F)    7.5  (7.0 F)
//     source and blurs, lens flares 1.3)
//   translucents                             1.4  (1.3 F)    1.5  (1.4 F)
//   mirror, HUD, occlusion queries, present  2.7  (2.5 F)    2.8  (2.6 F)
//   the frame                               64.0 (60 F)     60.4 (56 F)
//
// "corv -benchmark" at default quality (same cores), three rounds by
// turns: old 22.6, 25.0, 22.2, new 24.5, 24.9, 25.8 frames a second.
// Pictures: start-view screenshots at frame 200 (CORV_FIXED_FRAME=0.02)
// old and new are the same outside the lamp's corner, where two runs of
// the same program already differ (the rain and the lamp's flare).
//
// The default frame at 15 F: not met, 56 F. What stands between:
//   - anisotropic filtering (r_anisotropy 3, the default the player gets):
//     with r_anisotropy 0 the G-buffer took 7.1 ms instead of 14.3 and the
//     compose 9.9 instead of 17.6, about 15 ms (14 F) of the frame. The
//     samplers that filter anisotropically are the materials' own (their
//     diffuse, normal and specular maps, all with mips); every full-screen,
//     lookup, shadow, light-buffer and G-buffer read binds a linear or
//     point preset or fetches texels;
//   - the rest is one pass after another at full size, each a few F in
//     llvmpipe's shaders: the G-buffer's and compose's own shading without
//     anisotropy (about 3 F and 6 F), the sun (about 5 F), ambient
//     occlusion's four passes (about 7 F), the tone map (about 3 F);
//   - looked at and kept: the opaque buckets are sorted near first and the
//     compose tests depth equal without writes, so each pixel shades once;
//     the sun's pass skips the sky through the stencil; cascades draw only
//     the casters their frusta hold;
//   - tried, no measurable saving: the sun's shadow read once after the
//     cascade is chosen (not inside the loop), by texel fetches instead of
//     point sampling, (four rounds by turns: within the noise), and not
//     sampling the diffuse texture in the G-buffer's normals program (the
//     compiler already drops it);
//   - measured, not cut: the shadow casters' program writes its depth (the
//     depth and slope biases), which turns llvmpipe's early depth test off;
//     without the write the three cascades took 3.1-3.3 ms instead of
//     3.9-4.0 (about 0.7 F). The same biases as rasterizer state (a
//     polygon offset per cascade) would keep the picture; it needs the
//     rasterizer presets to carry per-cascade biases the renderer does not
//     have today.
//
// The present's copy (old = main at 8d4dd20b, new = with the cut below;
// cores 4-7, LP_NUM_THREADS=4, load average 6-8 from other work, five
// rounds by turns, the order swapped each round): the back buffer was a
// texture that every present blitted flipped into the window, a full-
// screen pass on llvmpipe. Counted with a measuring build over 300-frame
// runs, neither the sample level's frames (every pass off and default
// quality) nor the idle menu's read the back buffer (no shader view, copy
// or map of it) or draw it with a depth target: all their draws and
// clears of it could land in the window. They now do (the GL back-end
// draws the back buffer bound alone in the window's framebuffer, rows
// bottom-up, and copies its image flipped into the texture only when
// something reads it); the present only swaps. A frame that reads it (the
// HUD's refraction copy, the held frame, a screenshot) pays one flipped
// copy at that read instead, the old cost.
//   every pass off, this case (wall ms a frame; F = 0.97-1.07 ms, median
//   1.01, taken at the start of each round):
//     old 5.79 6.50 5.76 6.30 5.89 (median 5.89 = 5.8 F)
//     new 5.37 4.36 5.79 4.99 4.02 (median 4.99 = 4.9 F)
//     processor ms a frame: old median 15.9 (15.8-17.3), new 12.0 (9.0-13.4)
//   the idle main menu, offscreen, 1024 x 768 (the "New profile" dialog,
//   processor ms a frame, 800- minus 200-frame runs, limiter at 120):
//     old 12.45 17.33 14.28 12.50 12.97 (median 13.0)
//     new 10.27 10.42 10.95  8.92  9.38 (median 10.3)
//   three more rounds with the final build (a frame that draws the back
//   buffer with a depth target keeps it in its texture: no such draw in
//   these frames), a busier stretch (F = 1.21-1.69 ms, median 1.29):
//     every pass off old 7.47 6.93 8.24 (median 7.47 = 5.8 F)
//                    new 6.61 6.19 5.98 (median 6.19 = 4.8 F)
//     idle menu      old 18.40 17.05 13.97 (median 17.1)
//                    new 12.28 11.57 13.17 (median 12.3)
// Screenshots at frame 200 (CORV_FIXED_FRAME=0.02): the menu with its
// dialog is byte for byte the same; the level's start view with its HUD and
// with every pass off are the same outside the lamp's corner, where two
// runs of one program already differ as much (rain, lightning).
// Every pass off at 3 F: still not met, 4.9 F; the tone map and the water
// are a full screen each (about 1.2 F each).
//
// The default-quality frame again (old = main at 8d4dd20b, new = with the
// cut below; cores 8-11, LP_NUM_THREADS=4, load average 4-8 from other
// work; a glFinish before and after each marked pass and bucket, the
// measuring build of the table above; ms of wall a level frame, six runs
// by turns, medians; F = 1.22-1.40 ms in this stretch, 1.30 below):
//   - the occlusion blur's taps all fall on texel centres (a target of the
//     source's size, a whole-texel step), where a filtered lookup gives the
//     texel back: the blur now point-samples, which llvmpipe does at a
//     fraction of the filtered cost (the occlusion's three half-size draws
//     3.28-3.63 -> 2.38-2.47 ms, three runs by turns with a glFinish per
//     draw); a texel fetch instead saved half as much (2.83-2.96), and
//     fetching the occlusion pass's own twelve point-sampled taps cost more
//     (3.50-3.90): llvmpipe's fetch is not cheaper than its point lookup,
//     only than its filtered one;
//   - the half-size depth's four clamped texel reads are one gather at the
//     corner they share (0.73-0.81 -> 0.50-0.61 ms a draw).
//
//   default quality, pass                   old             new
//   compose (opaque meshes, water, weapon)   18.2 (14.0 F)   18.0 (13.9 F)
//     its opaque bucket                      14.4 (11.0 F)   14.2 (10.9 F)
//     the weapon's                            2.3  (1.7 F)    2.2  (1.7 F)
//   G-buffer                                 16.1 (12.4 F)   16.1 (12.4 F)
//     its opaque bucket                      12.9  (9.9 F)   12.8  (9.8 F)
//   deferred lighting                        10.0  (7.7 F)   10.4  (8.0 F)
//     the sun's three cascades                3.2  (2.5 F)    3.4  (2.6 F)
//     the spot light's shadow map             1.0  (0.8 F)    1.1  (0.8 F)
//   ambient occlusion                         6.9  (5.3 F)    5.6  (4.3 F)
//   post-processing                           6.9  (5.3 F)    7.2  (5.5 F)
//     lens flares                             1.3  (1.0 F)    1.3  (1.0 F)
//   translucents                              1.4  (1.1 F)    1.5  (1.1 F)
//   mirror, HUD, occlusion queries, present   3.5  (2.7 F)    3.9  (3.0 F)
//   the frame                                64.0 (49 F)     64.1 (49 F)
// (the six runs of each: frame old 55.7 58.5 66.0 67.9 61.9 72.2, new 57.6
// 61.2 67.0 70.9 67.3 58.0; ambient occlusion old 5.85 6.21 7.06 7.40 6.71
// 7.98, new 4.98 5.35 5.82 6.35 6.00 5.00: 1.3 ms, 1.0 F. The frame's
// spread between runs of one program, 15 ms under the other helpers'
// changing load, is far larger than the cut.)
// "corv -benchmark" at default quality, six rounds by turns: old 18.75,
// 22.55, 19.76, 16.36, 24.59, 17.26 (median 19.3), new 18.43, 20.22,
// 15.56, 17.29, 26.24, 25.38 (median 19.3) frames a second: noise.
// Pictures: start-view screenshots at frame 200 (CORV_FIXED_FRAME=0.02)
// old and new differ only in the lamp's corner (356 pixels, x 625-1023,
// y 311-476), where two runs of the old program differ as much (339).
//
// Looked at, measured, not cut (the picture would change or nothing was
// saved):
//   - anisotropic filtering: AnisotropyBench.cpp measures llvmpipe's cost
//     a lookup. With r_anisotropy 3 (8 probes at most) a full-screen quad
//     of a mipmapped 256^2 texture costs 2.4-2.6 F magnified, 3.5-3.9 F
//     at one texel a pixel and 11.5-12.7 F at 1 x 8 texels a pixel,
//     against 1.0-1.2 F trilinear whatever the footprint: a constant 2.5x
//     and a part growing with the footprint's anisotropy. The picture differs
//     from trilinear by up to 27 (of 255) even magnified, 149 facing, with
//     or without mips, so no footprint and no single-level texture may be
//     filtered without it. The level's opaque materials that still filter
//     anisotropically all have real mip chains of noise (tiles, plaster
//     and their normal maps, the sky, the grass, the weapon's sleeve and
//     gunmetal); the only one-colour texture they bind, the 1 x 1 default,
//     was already filtered without it. The G-buffer reads only the normal
//     map (its diffuse read feeds nothing without an alpha test and is
//     compiled out) and the compose the diffuse: no texture is read twice.
//     r_anisotropy 0 on the new program, two runs by turns with two at
//     the default (F = 1.40 then): the frame 71.9, 78.6 -> 48.3, 48.9 ms;
//     the G-buffer 19.1 -> 6.1 (its opaque bucket 15.3 -> 2.5), the
//     compose 21.7 -> 9.1 (opaque 17.2 -> 5.8, weapon 2.7 -> 1.6): about
//     26 ms (19 F) of the frame, the figure of the filtering the player
//     asked for;
//   - the shadow casters' depth write (their biases): declared
//     layout(depth_greater) (the biases only push away from the light),
//     llvmpipe (Mesa 22.3) still tests depth after the shader: cascades
//     2.7-3.8 ms with and 2.8-3.3 without the declaration, three runs by
//     turns. Without the write at all (the ceiling of moving the biases to
//     rasterizer state) 3.2-3.9 -> 2.9-3.4 ms, about 0.5 F. Not done here:
//     the constant bias would move to the vertex stage (a clip-space z
//     offset, exact for the orthographic cascades and the perspective
//     spots alike) and the slope bias to a polygon offset of the casters'
//     rasterizer state, whose factor differs per cascade and per light and
//     follows six console variables; the renderer has no biased twins of
//     its rasterizer presets yet;
//   - the sun's full-screen pass (4.3-5.3 ms, 3.5 F): without the shadow
//     read 2.2-2.6 ms; without the ambient cube or the specular term no
//     change; its nine shadow compares as four gathers, or as texel
//     fetches: no saving (fetches with their size query cost more, 6.0-6.9
//     ms). The cascade loop leaves at the first cascade that holds the
//     pixel, and whole 4 x 4 blocks do, so only the chosen cascade is
//     read; the sky is kept out by the stencil;
//   - the lighting's and the tone map's own reads by point lookups instead
//     of texel fetches: no change (sun 4.3-5.3 vs 4.4-4.6, tone map
//     2.4-2.9 vs 2.3-2.6);
//   - ambient occlusion: the resolutions it is given (half-size occlusion and
//     blurs, full-size upsample over the stencil) are what is drawn; the
//     twelve taps and the blur's five are our shaders' choice of picture;
//   - post-processing: the glow source's four filtered taps average 2 x 2
//     texels each (filtering needed); the glow blurs' offsets are fractions
//     of texels; the passes drawn are the ones the tone map reads.
//
// The default frame at 15 F: not met, 49 F (37 F with r_anisotropy 0).
// What stands between: anisotropic filtering, 11-19 F of it (more as the
// machine is busier), the cost of the picture the player chose; the
// G-buffer's and compose's own shading without it (about 2 F and 5 F);
// the sun (3.5 F); ambient occlusion (4.3 F); the tone map and glow
// (about 4 F); the shadow maps (3.4 F, of which the depth write 0.5 F).
//
// All of this turn's cuts together (old = main at 8d4dd20b, new = main with
// the present's, the water's, the tone-map copy's, the light target's and
// the occlusion cuts; cores 4-7, LP_NUM_THREADS=4, a quiet machine, five
// rounds by turns, F taken before and after each round: 0.95-1.19 ms,
// median 1.07):
//   every switchable pass off (LevelPass/11/600, ms of wall a frame):
//     old 4.61 5.11 6.13 5.73 4.32 (median 5.11, 4.8 F)
//     new 2.84 2.41 2.24 2.41 2.31 (median 2.41, 2.2 F): the 3 F goal is met
//   "corv -benchmark" (6 s flight, frames a second), three rounds by turns
//   while a test suite ran on seven other cores (F 0.98-1.37):
//     lowest preset    old 46.7, 56.6, 69.5   new 63.8, 70.6, 77.1
//     default quality  old 20.6, 28.8, 27.6   new 22.6, 27.6, 28.1
//   The full frame's 40/100-frame difference (LevelPass/0/60) read 16-81
//   ms in the same rounds, old and new alike: too noisy to quote; the
//   default frame's figure is the per-pass table above (49 F with a
//   glFinish at each marker) and "-benchmark"'s 28 frames a second (about
//   36 ms, 33 F, flight and all). The start view at default quality as it
//   runs (no glFinish; a 750- minus a 150-frame run, r_max_fps 0, four
//   rounds by turns, F 1.00-1.11, median 1.05): old 59.7, 51.1, 53.3, 56.4
//   (median 54.8 ms, 52 F), new 58.6, 48.9, 49.9, 53.2 (median 51.5 ms,
//   49 F): the 15 F goal is not met (see the default frame's section).
#include "bench/program/ProgramChild.h"
#include "bench/render_scene/FullScreenQuad.h"
#include "tests/core/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct SPassCase
{
    const char* pass;
    // Console lines run before the level is loaded; empty for the full frame.
    const char* lines;
};

// The passes and the existing variables that switch them off. Turning off
// the lights also turns off the sun, so its case also drops the sun's
// shadows; the shadow case alone tells them apart.
constexpr SPassCase kCases[] = {
    {"full frame", ""},
    {"G-buffer (opaque meshes)", "r_draw_opaques 0\n"},
    {"shadows", "r_shadows 0\n"},
    {"lights (with the sun's shadows)", "r_draw_lights 0\n"},
    {"ambient occlusion", "r_ssao 0\n"},
    {"post-processing", "pp_enable 0\n"},
    {"particles", "r_draw_particles 0\n"},
    {"2D (HUD)", "r_draw_hud 0\n"},
    {"lens flares", "r_draw_lens_flares 0\n"},
    // No pass reads r_draw_translucents (it is a console variable without
    // a job): this row measures the full frame again.
    {"translucents", "r_draw_translucents 0\n"},
    // Not a pass: the texture filtering quality setting at its lowest, as
    // llvmpipe filters anisotropically in its shaders.
    {"anisotropic filtering (r_anisotropy 0)", "r_anisotropy 0\n"},
    // What stays with every switchable pass off: clears, target copies, the
    // plain tone mapping, the HUD-less 2D and the present.
    {"every pass above off",
     "r_draw_opaques 0\nr_shadows 0\nr_draw_lights 0\nr_ssao 0\npp_enable 0\nr_draw_particles 0\nr_draw_hud 0\n"
     "r_draw_lens_flares 0\nr_draw_translucents 0\n"},
    // Not a pass: the graphics page's lowest quality preset, the values
    // its preset row sets.
    {"lowest quality preset",
     "r_particle_quality 0\nr_shadows_quality 0\npp_quality 0\nr_texture_quality 2\nr_anisotropy 0\n"
     "g_remains_quality 0\ng_physics_quality 0\nr_ssao 0\n"},
};

SProgramRunCost RunLevel(const SPassCase& pass, long frames)
{
    // One home for every run (what the program keeps there stays warm, as a
    // player's does), removed when the program ends.
    static const CTempFolder folder;
    const std::string home = folder.Path().string();
    const std::string commands = folder / "level.cfg";
    // The level as a player meets it: past the loading screen's key. The
    // frame limiter is off: at its default of 120 frames a second it held
    // every frame under 8.3 ms to 8.3 ms, the frame with every pass off too.
    std::ofstream(commands) << "d_auto_start_level 1\nr_max_fps 0\n" << pass.lines << "map sample\n";
    const std::string lock = "corv-bench-passes-" + std::to_string(getpid());
    const std::string autoexec = "-autoexec:" + commands;
    SProgramChild run;
    run.videoDriver = "offscreen";
    run.autoQuitFrames = frames;
    run.lock = lock.c_str();
    run.home = home.c_str();
    run.argument = autoexec.c_str();
    return RunProgramChild(run);
}

// range(0): the case; range(1): the frames the long run adds to the short
// run's 40.
void LevelPass(benchmark::State& state)
{
    const SPassCase& pass = kCases[state.range(0)];
    const long extra = long(state.range(1));
    state.SetLabel(pass.pass);
    setenv("LP_NUM_THREADS", "4", 1);
    double cpu = 0.0;
    double wall = 0.0;
    int64_t runs = 0;
    for (auto _ : state)
    {
        const SProgramRunCost shortRun = RunLevel(pass, 40);
        const SProgramRunCost longRun = RunLevel(pass, 40 + extra);
        if (shortRun.cpuSeconds < 0.0 || longRun.cpuSeconds < 0.0)
        {
            state.SkipWithError("the program failed");
            break;
        }
        cpu += (longRun.cpuSeconds - shortRun.cpuSeconds) * 1000.0 / double(extra);
        wall += (longRun.wallSeconds - shortRun.wallSeconds) * 1000.0 / double(extra);
        ++runs;
    }
    state.counters["cpu_ms_per_frame"] = runs > 0 ? cpu / double(runs) : 0.0;
    state.counters["wall_ms_per_frame"] = runs > 0 ? wall / double(runs) : 0.0;
    // The frame in units of F, the full-screen quad.
    const SQuadCost& f = FullScreenQuadCost();
    state.counters["cpu_F"] = runs > 0 && f.cpuMs > 0.0 ? cpu / double(runs) / f.cpuMs : 0.0;
    state.counters["wall_F"] = runs > 0 && f.wallMs > 0.0 ? wall / double(runs) / f.wallMs : 0.0;
}

// F itself.
void FullScreenQuad(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FullScreenQuadCost());
    state.counters["F_wall_ms"] = FullScreenQuadCost().wallMs;
    state.counters["F_cpu_ms"] = FullScreenQuadCost().cpuMs;
}

void PassCases(benchmark::internal::Benchmark* bench)
{
    // A frame with every pass off takes a few ms: 60 frames more would be
    // lost in the variance of the load, so that case runs 600 more.
    for (int64_t c = 0; c < int64_t(std::size(kCases)); ++c)
        bench->Args({c, std::strncmp(kCases[c].pass, "every pass", 10) == 0 ? 600 : 60});
}

} // namespace

BENCHMARK(FullScreenQuad)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelPass)->Apply(PassCases)->Iterations(1)->Unit(benchmark::kSecond);
