// What an idle game costs: the program runs to its main menu and stays there
// for a number of frames (120 frames are a second at the default r_max_fps
// of 120) with no input; the counters give the processor time it used per
// second of that run and the largest resident size it reached. The goal is
// a small fraction of one core (the frame loop sleeps out each frame, and
// threads waiting for jobs sleep) and under 250 MB on the dummy driver.
//
// Figures on the 8-core development machine while other builds ran, dummy
// driver, start to the menu and 1 frame (Arg 1) and 10 s at the menu (Arg
// 1200), before and after the waits for jobs stopped spinning and the null
// device stopped filling bytes nothing reads:
//   start-up to the menu: 9.5-11.3 s wall, 4.2-4.6 s processor, 510 MB peak
//     -> 4.3-4.5 s wall, 1.1 s processor, 135 MB peak
//   idle at the menu (10 s, measured from /proc): 0.64-0.68 cores, 476-510 MB
//     -> 0.18-0.20 cores, 136 MB
// Later, under a load average of 25-30 (Arg 1, start to the menu, one frame
// and the shutdown): 3.4 s wall, 180.5 MB peak -> 1.8 s wall, 137.5 MB peak
// after the shader cache's pool stayed in its mapped file and the null
// device stopped copying every program's code (the copies were the largest
// start-up item in a profile: about a fifth of the samples, in creating the
// default resource set's and the renderers' shaders). The crash reporter no
// longer reads debug information at start-up.
// The rest of the idle cost is the frame loop itself at 120 frames a second:
// every frame wakes the job workers for its world, visibility and render
// jobs, and the thread switches dominate the profile.
//
// IdleStartScreen reads the processor share at the start screen alone (10 s
// after 10 s of start-up), Arg 0 the dummy driver, Arg 1 the offscreen
// driver (OpenGL on llvmpipe, 1024 x 768). Goal: below 0.05 cores on both.
// Figures on the same machine under the other developers' load, before and
// after a frame whose scene shows nothing stopped running the 3D passes and
// post-processing over it (and, for the peaks, after the GL back-end stopped
// zeroing a copy of each buffer it creates without data):
//   dummy: 0.17-0.25 cores -> 0.17-0.25 cores (the null device draws
//     nothing either way), 2.2 ms of processor a frame at 100-120 frames a
//     second, 173 MB peak.
//   offscreen: 14.7 frames a second, 90 ms of processor a frame, 1.3 cores
//     (2.5 cores on a quieter machine), 527-536 MB peak -> 80 frames a
//     second, 17 ms of processor a frame, 1.35-1.6 cores, 418 MB peak.
// Not met. What is left on the offscreen driver is the three whole-target
// operations every frame keeps: the clear of the scene target and its depth,
// the final blit onto the back buffer and the present's copy to the window,
// each spread by llvmpipe over its 8 raster threads; leaving one out at a
// time (a measurement, not a change) gave 1.47 cores in all, 0.89 without
// the blit, 1.17 without the present, 0.21 without all three. On both
// drivers the 0.2 cores left are the frame loop's job hand-offs (occluder,
// visibility, render-list, sound and render jobs, about a dozen thread
// wake-ups a frame at 120 frames a second).
// Then the start screen's culling and gathering jobs, which have nothing to
// cull (no object in the grids) or gather, ran on the main thread instead of
// waking workers, an empty grid's query made no gather job, an empty list's
// entity job ran in place, and an empty physics world stopped stepping its
// back-end; two wake-ups a frame are left (the sound and render jobs).
// Dummy driver, the run pinned to 5 of the 8 cores while a sanitizer run
// held the other 3 (perf stat over 6 s of the menu): futex calls 27,000 ->
// 2,100 a run, context switches 15,500 -> 3,800, 0.13-0.14 -> 0.047-0.056
// cores; this benchmark 0.21 -> 0.06-0.07 cores under that load, and
// 0.10-0.11 (perf stat 0.103-0.105, with the same 3,800 switches) later
// under a load average of 14, so the share still moves with the machine's
// load while the hand-off counts do not. What is
// left is the frame's own work at 120 frames a second (the menu's drawing
// and text layout about half of it, the scripts' frame calls, the input
// pump) and the sound device's mixing thread.
// On a quiet machine (nothing else running): dummy 0.042-0.049 cores (goal
// met), offscreen 3.2 cores with llvmpipe's 8 raster threads (5.3 in a
// plain run outside the benchmark; 1.0 with LP_NUM_THREADS=1, so about one
// core of raster work and the rest llvmpipe's spreading of it).
// Then a frame with neither a scene nor an overlay stopped clearing the
// scene target and copying its black onto the back buffer (it clears the
// back buffer instead): offscreen, old and new program by turns under a
// load average of 18-20, 51-59 -> 37-43 ms of processor a frame. Left per
// frame: the back buffer's clear, the start screen's full-screen picture
// and text, and the present's copy to the window; a frame at 120 frames a
// second on llvmpipe cannot cost 0.4 ms (5% of a core), so the offscreen
// goal is out of reach while every frame is drawn.
//
// The benchmark now reads processor time per menu frame, not a share of
// wall time, so that a busy machine neither hides nor fakes the figure: two
// runs to the main menu that differ only in the frames spent there (120 and
// 120 + 1200 at the default r_max_fps of 120), the difference of their
// processor time (all threads, the child's rusage) divided by the frames
// between them; start-up and shutdown cancel out. Arg 0 the dummy driver
// (null GPU back-end), Arg 1 the offscreen driver (OpenGL on llvmpipe,
// 1024 x 768). Goal on the dummy driver: below 400 microseconds of processor
// a menu frame (5% of a core at 120 frames a second).
// Then a text line keeps its glyph shapes and is only placed again, glyph
// look-ups are constant-time, the UI's skin and the frame's variable reads
// take no handle lock, a button keeps its fitted caption while caption,
// room and font stay, and a script call formats its name only for an
// error. Dummy driver, cores 11-14, load average 24-29 elsewhere, the
// program before all of it and after by turns (CORV_BENCH_PROGRAM):
// 640, 689, 673 -> 651, 584, 595 microseconds of processor a menu frame (earlier
// rounds 588 -> 537 and 723-739 -> 642). Not met (goal 400). A profile of
// the menu (perf, 8 s at the menu) gives the main thread 74% of the
// process's samples: drawing the menu's windows 30% of it (the buttons'
// text and bevels, the Animatix-hosted windows), the world's tick 23% (the
// scripts' per-frame calls, the job hand-offs, the views), the menu
// scripts' stack queries (each "Top" and "Size" a script call, several a
// frame) 7%, the render hand-off 6%, input and its script calls 9%; the
// three job threads 19% (the render job and the sound update, real work
// each frame) and the mixer 7%. What is left is spread over the whole
// frame with no single cause above a tenth of it; the next cuts are the
// menu stack kept on the native side and a menu frame whose windows did not
// change drawn from its last records.
// The same program measured again later with cores 13-14 to itself and a
// load average of 13-20 elsewhere, four runs: 494, 394, 453, 477
// microseconds of processor a menu frame (median 465); the figure moves by a
// quarter with the rest of the machine's load while the program does not.
// A profile then (perf with call stacks, 4 s at the menu): main thread 68%
// of the samples, a job thread 21%, the mixer 10%; drawing the windows 22%
// (the buttons 12%, their text 9%, most of it placing the cached shapes'
// glyphs), the world's tick 17% (the world scripts' frame call 7%, the
// physics step and its listeners 3%, the job hand-offs 3%), task switches
// 18% (the frame's pacing sleep, the render and sound jobs' wake-ups), the
// render job 10%, the mixer decoding a streamed Vorbis sound 7%.
// Then text lines find their kept shapes through a view of their text (no
// key copied, no conversion buffer allocated per line), buttons convert
// their bevel colours once per colour and draw without taking handles of
// their skin, caption, font or colour names, the menu stack's "Size" and
// "Top" are asked of the script once while no other script runs between,
// and the world's sound update runs on the ticking thread when there is no
// post-tick work to run beside it (no worker woken for it). Cores 11-12,
// the program before (main at dff591cd) and after by turns, four runs each:
// 354, 592, 571, 379 -> 503, 561, 521, 449 microseconds of processor a menu
// frame (medians 475 -> 512): on this machine, shared with seven other
// builds and test runs, one binary's figure moves by half between runs, so
// processor time cannot tell these cuts apart. Instructions do (callgrind,
// all threads, the difference of a 720- and a 120-frame run over the 600
// frames between): 679,000 and 677,000 -> 647,000 and 627,000 instructions
// a menu frame (-6%; the text cut alone 704,000 -> 651,000 in medians of
// two, the stack answers and the buttons' handles within the counts' own
// spread of about 2%; the sound job's saving is the worker's wake-up,
// which user-space counts do not see). Not met (goal 400). Where a menu
// frame's instructions go now (callgrind): the menu's windows about
// 240,000 (two windows, each drawing its content twice for the skin's
// echo: about 19 button draws of 7,000 instructions and 25 text lines a
// frame), then the render job (the menu's background video among it), the
// mixer's Vorbis decoding and the world scripts' frame call. The next cut is the one the profile has
// pointed at since the start: a window whose state did not change giving
// its last draw records again, which needs every control's state (focus
// pulse, hover zoom, caret, the frame's animation) to mark its window
// changed.
// Then a window's echo became a copy of its content's draw records (moved
// by the echo's offset rounded to whole pixels, faded by its factor, laid
// beneath the content) instead of a second drawing of every control; a
// per-draw constant block that its buffer holds already is not uploaded
// again; and
// the menu stack's kept answers went (no change in the counts with or
// without them). Cores 1-2, load average 4-8 elsewhere, the program before
// (main at febbc71e) and after by turns, 19 runs each over four rounds
// (this benchmark and the same two runs under perf stat): medians 398 ->
// 379 microseconds of processor a menu frame (means 401 -> 378; single
// runs 301-498 -> 253-486, so one run says little). Instructions
// (callgrind as above): 669,000 and 649,000 -> 596,000 and 588,000 a menu
// frame; without the mixer, whose decoding of the menu music follows the
// wall clock rather than the frames (116,000-130,000 in these runs),
// 547,000 and 532,000 -> 465,000 and 462,000 (-14%). The windows' drawing
// fell from 222,000 to 151,000 and the render job's playback of the
// frame's records from 178,000 to 152,000. Met on the medians of this
// quieter stretch (goal 400); the last stop's medians were 475-512 under
// heavier load, so the margin is smaller than the machine's spread.
// Then each draw record's binds and draw take the device layer's lock once
// between them (about 75 records a frame, a dozen calls each; 306 -> 125
// lock pairs a frame), and the sound engine finds the categories it sets
// each frame through handles resolved when they load rather than by name.
// Instructions (callgrind as above, one run each; the program before at
// 081ce23c, after the first cut, after both): 590,000 -> 561,000 ->
// 530,000 a menu frame; without the mixer 462,000 -> 440,000 -> 415,000.
// The parts themselves: the records' playback 75,000 -> 63,000, the
// category volumes 9,900 -> 1,750; the rest of the totals' fall is the
// runs' own spread (the render job's video among it).
// What is left: the records' playback (the state the device layer checks
// per call), the mixer, the windows' buttons and text, and the world's
// tick (the world scripts' frame call, the views, the sound update).
// Then a missed slot read through the script API stopped formatting the
// index error it throws away (the menu frame asks for absent level records
// several times a frame), the renderer's camera sets and the world
// camera's projections are kept while what they are made from stays (a
// still camera: every menu frame), a text line placed again where it was
// copies its last glyph vertices (two kept per shape: a caption and its
// shadow place one shape twice), and the input's key repeat asks the
// menus for their stack only when an arrow or delete repeats. Instructions
// (callgrind as above, all threads, one run each; the program before at
// 8d4dd20b): 521,000 -> 488,000-500,000 a menu frame; without the mixer and
// the menu video's decoding, which follow the wall clock rather than the
// frames, 407,000 -> 356,000-359,000 (-12%). The parts: the windows'
// drawing 145,000 -> 126,000 (the text placing 46,000 -> 16,000), the
// render job 142,000 -> 120,000 (the camera sets 20,000 -> 0), the world's
// tick 46,000 -> 36,000 (the camera's view 11,300 -> 1,000), the input's
// update 12,100 -> 9,700. Processor time by turns on cores 1-2 (the
// program at 8d4dd20b and after the text cuts, 151f240c), this benchmark
// and the same pair of runs under perf stat, 14 runs of each program over
// seven rounds, load average 4-8 elsewhere and, in four of
// the rounds, the test suite on core 0: medians 274 -> 266 microseconds a
// menu frame (means 272 -> 262; single runs 173-386 -> 122-367, so the
// runs' spread is larger than the cut); F (the full-screen quad on the
// same cores, 4 llvmpipe threads) 3.5-6.2 ms of processor, 1.8-3.2 ms of
// wall time in the same stretch. Met (goal 400) in this stretch, before
// and after. What is left (callgrind): the windows' drawing 126,000 (about
// 19 buttons' bevels and caption records, the echo's copy 20,000), the
// mixer decoding the menu music 117,000-136,000, the render job's playback
// of about 47 records a frame (a dozen device calls each, the shaders
// changing on nearly every record as text and fills alternate), the
// world's tick and the menus' stack calls (Tick, UpdateQueuedEvents, Size,
// Top: 23,000). The one cut left above a tenth of the frame is a window
// giving its last draw records again while nothing in it changed; it needs
// every control's state (focus pulse, hover zoom, caret, the frame's
// animation) to mark its window changed.
// Measured once more with every cut of this turn on main (old = 8d4dd20b),
// by a second method: the processor time of each second of a 1,320-frame
// run (perf stat -I 1000, all threads, cores 1-2, a quiet machine), the
// median of the seconds from 3 to 9.5 divided by the 120 frames a second
// of the limiter, so start-up and shutdown are outside it. The seconds of
// one run range up to two to one (13-59 ms of processor a second): the
// menu's video and music cost what their content costs at that moment,
// which is what made the difference of two runs above read 96-454
// microseconds a frame for either program. Four rounds by turns:
//   old 353, 421, 354, 112 (median 354) microseconds a menu frame
//   new 225, 368, 280, 279 (median 280): every run under the goal of 400.
// The same difference-of-two-runs method while a test suite ran on seven
// other cores and the llvmpipe benchmarks on four more, six rounds by
// turns: old median 422 (379-482), new median 390 (364-416).
// The benchmark now reads the two screens a user idles at on the dummy
// driver, each as the difference of a 240- and a 1,440-frame run: Args {0,
// 1200, 0} a new user's first screen (an empty home: the main menu with
// the "New profile" prompt over it) and {0, 1200, 1} the main menu of a
// profile (made once by typing a name into that prompt; every run starts
// from a copy of that home); {1, 1200, 0} the first screen on the
// offscreen driver.
// Then a window whose content did not change gives the content's last draw
// records again instead of drawing it (ui/UIWindow_kept.cpp): the window's
// own part (placement, alpha, activity, skin, screen, pointer, highlight,
// layout, element tree) compares whole each frame, every element's kept
// state reports its changes through one choke point, and every element
// drawn answers whether its last draw holds (the clocks: the caret's blink,
// fades, pulses, the hover zoom; outside variables; public settings). The
// echo is copied from the given records, and kept with them while its
// whole-pixel offset stays. Over 400 frames the first screen's two
// windows draw their contents 57 times in 774 (where the caret turns), the
// main menu's window 16 in 400 (its first layouts); the screenshots of
// both at three frames under CORV_FIXED_FRAME are byte for byte the old
// program's, and every drawing test's golden passes unchanged.
// Instructions of the UI's frame pass (callgrind collecting inside the
// forms manager's Update, main thread, the difference of a 720- and a
// 120-frame run over the 600 frames between; the kept vertices' copy
// counted apart, since callgrind counts each byte a rep movsb moves):
//   first screen: 121,700 -> 52,500 a frame (and 2,700 -> 34,000 bytes
//     copied); main menu with a profile: 74,700 -> 25,800 (1,800 ->
//     23,200 bytes copied).
// Processor time by turns, the program before (main at 4e6f1c67) and
// after, cores 13-14, a load average of 30-59 elsewhere (other helpers'
// builds, sanitizer and llvmpipe test runs); this benchmark, eight rounds
// of three pairs of runs each (two rounds of the main menu lost: under
// that load the offscreen run that makes the profile failed):
//   first screen: old 564, 628, 495, 529, 611, 665, 471, 506 (median 547,
//     mean 559) -> new 493, 495, 519, 536, 523, 470, 511, 496 (median
//     504, mean 505) microseconds a frame;
//   main menu with a profile: old 498, 454, 494, 517, 516, 436 (median
//     496, mean 486) -> new 511, 419, 458, 518, 379, 550, 460 (median 460,
//     mean 471).
// (Earlier rounds of the same turn, before the echo was kept: first screen
// medians 568 -> 498, main menu 515 -> 479.) Not met (goal 400) on this
// machine at that load: the old program's own figure moves by a quarter
// between rounds, and what the cut took off the UI (about 70,000 and
// 49,000 instructions a frame) is a tenth of the frame. What is left of the
// UI's pass: the windows' frames and captions, drawn every frame (the
// caption's text and its echo, at the echo's fractional offset, about
// 14,000 instructions for two windows), the skin digests (5,000) and the
// kept records' copy; the rest of the frame is outside the UI: the mixer
// decoding the menu music, the render job's playback, the world's tick and
// the menu scripts.
// The profile is now made on the dummy driver. The typed name had seemed
// to reach only the offscreen driver's program, but the input's playback
// hands both drivers the same characters: the prompt opens once the main
// menu's show has run for its time on the real clock, so a name typed at
// frame 60 reached the still disabled main menu at the dummy driver's 120
// frames a second and the prompt at the offscreen driver's slower pace
// (and missed it there too on a fast round, the failed rounds above). The
// making run keeps the menus' clocks on a fixed step instead.
// Then the whole idle frame measured (dummy driver, null back-end). Where
// the processor time goes (perf, 6 s of the first screen, cores 13-14):
// the main thread 74% of the samples (its own code 56%, the kernel's
// thread switches and the pacing sleep 10%), the render job's worker 17%
// (the job 10%, its wake-up and sleep 6.5%), the mixer 9% (Vorbis decoding
// 5%). The script interpreter alone takes 12% (about ten calls a frame,
// some 30,000 instructions: each call runs cache-cold after the frame's
// sleep), the world's tick 20% (its three script calls 7%, the sound update
// 3.7%), the UI's pass 14%, the menus 6%, input 5%, the 2D animations 5%.
// Instructions a frame (callgrind, all threads, the difference of a 720-
// and a 120-frame run over the 600 frames between; the mixer and the menu
// video follow the wall clock and so move between runs, at callgrind's
// pace of about 70 frames a second):
//   first screen: main thread 185,200 -> 172,000-173,400 (the menus' update
//     18,800 -> 14,000, input 14,400 -> 9,700, the UI's pass 85,200 and the
//     world's tick 36,100 -> 34,100-34,300 unchanged), the render job
//     104,000-132,000, the mixer 107,000-153,000;
//   main menu with a profile: main thread 140,000 -> 126,700-131,100 (the
//     menus 18,800 -> 13,800-14,200, input 14,100 -> 9,300-9,900), the
//     render job 77,000-107,000, the mixer 109,000-137,000.
// The cuts: the menu stack's Top and Size answer from its page array
// rather than a call into the scripts, its queued functions are called
// for only when there are any, and the input asks the scripts whether a
// move is allowed only when a move is held: script calls 10.1 -> 4.9 a
// frame (the stack's Size was asked twice). Processor time by turns, the
// program before (main at 31ab2790) and after, cores 13-14, a load
// average of 6-11 elsewhere (the test suite on other cores in some
// rounds), six rounds each:
//   first screen: old 458, 479, 381, 441, 503, 590 (median 468) -> new
//     370, 472, 571, 413, 487, 536 (median 479) microseconds a frame;
//   main menu with a profile: old 474, 502, 457, 510, 445, 549 (median
//     488) -> new 458, 441, 465, 595, 509, 502 (median 484).
// The cut is within the runs' spread. Not met (goal 400): what is left is
// spread over the whole frame, no part of the main thread's own work above
// a fifth of it, and the fixed costs of a frame's wake-ups (the main
// thread's pacing sleep, the render job's worker, which the frame keeps on
// a worker beside the next frame's simulation, and the mixer's thread every
// 21 ms) are about a sixth of the time. The parts: the UI's pass 85,000
// and 50,000 instructions (the kept records' copy counted by the byte, the
// windows' captions and their echo at the echo's fractional offset 14,000
// and 7,000, the skin digests 5,000 and 2,500), the world's tick 34,000
// (the world scripts' Update and PostPhysics, which walk every sample
// level script's hook even at the main menu, 12,000; the sound update
// 4,800; the sun's cascades 3,900 for a camera that did not move), the 2D
// animations 14,000 and 6,700 (the window frames' objects evaluated every
// frame), the stack's Tick (the menus' one script call left) 2,800, the
// world's three and the input's IsPlayerActive, the render job's playback
// of about 45 records, and the mixer decoding the menu music a real
// device plays.
// Then the frame's render job runs in place before the main loop's sleep
// while that sleep is more than twice what the last job took (no worker
// woken: on this machine a bare sleep and wake-up alone costs a thread
// some 35 microseconds of processor), and with no level named the world's
// frame steps run only the world object's own update, not every level
// part's PostPhysics, Update and PausedUpdate. Measured by a steadier
// method: the processor time of all the program's threads (their
// schedstat) between its 4th and 12th second at the menu, over the 960
// frames between, so start-up is outside it; cores 13-14, the program
// before (main merged, 6b339c41) and after by turns. The figure follows
// the rest of the machine's load far more than either program:
//   load average 19-26: first screen old 560, 556, 502 -> after the render
//     job's cut alone 538, 473, 465; both cuts, load falling to 4: old
//     460, 455, 555, 448 (median 457) -> new 433, 336, 355, 364 (median
//     359) microseconds a frame;
//   quiet (load average 4): first screen old 313, 294, 201, 348 (median
//     303) -> new 325, 258, 262, 302 (median 282); main menu with a
//     profile old 335, 399, 365, 393 (median 379) -> new 322, 389, 255,
//     311 (median 317). This benchmark itself right after, one run of
//     three pairs each, load average 2-4: first screen old 296 -> new 155,
//     main menu old 262 -> new 137 (the difference of two runs: one
//     run's figure says little, as above).
// By thread, first screen under load: main 364-428 -> 316-454 (it now
// plays the records, some 60 microseconds), the render job's worker 67-93
// -> 0, the mixer 39-58 either way. Met (goal 400) on a quiet machine by
// both programs; under a load average of 20 the old one reads 450-560 and
// the new one 360-510. What is left: the main thread's own work, cache-cold
// after each sleep (the UI's pass, the world's tick without the parts'
// script steps: the world object's Update and its CameraDependentUpdate
// call, the sound update; the input's IsPlayerActive script call, the
// menus' Tick), the records' playback now on the main thread, its one
// wake-up a frame, and the mixer's thread decoding the menu music every
// 21 ms.
// The same benchmark on the merged program, cores 13-14, a load average of
// 1-4, four runs: first screen 210, 331, 180, 389 (median 270), main menu
// 402, 269, 379, 410 (median 390) microseconds a frame. Met on the
// medians; single runs still cross the goal. (An hour before, on the same
// machine at a load average of 0.2, the program before the last two cuts
// read 610-705 for both screens: the machine's own state moves the figure
// by more than the cuts, which is why the comparisons above are by turns.)
#include "bench/program/ProgramChild.h"
#include "tests/core/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The frames of the short run and the extra frames of the long one: 240
// and 1,440 frames at the menu in all.
constexpr long kShortFrames = 240;

std::string Scratch(const char* what)
{
    return (fs::temp_directory_path() / ("corv-bench-" + std::string(what) + "-" + std::to_string(getpid()))).string();
}

// A home whose user made a profile (typed its name into the first screen's
// prompt and pressed Enter), made once on the dummy driver with the menus'
// clocks on a fixed step: the prompt opens when the main menu's show has
// run for its time, so typing at a frame count of the real clock would
// reach the prompt on a slow frame rate and the disabled main menu on a
// fast one (where the characters go unheard). Empty when it could not be
// made.
const std::string& ProfileHome()
{
    // Made first, so it goes last: the folder is removed when the program
    // ends.
    static const CTempFolder folder;
    static const std::string home = [] {
        const std::string made = folder.Path().string();
        const std::string lock = Scratch("profile-lock");
        const fs::path written = fs::path(made) / "Documents" / "Corvane" / "profiles.cfg";
        setenv("CORV_PLAY_INPUT", "30 text tester; 40 key enter down; 41 key enter up", 1);
        setenv("CORV_FIXED_FRAME", "0.05", 1);
        std::error_code error;
        SProgramChild run;
        run.autoQuitFrames = 60;
        run.lock = lock.c_str();
        run.home = made.c_str();
        const bool ready = RunProgramChild(run).cpuSeconds >= 0.0 && fs::exists(written, error);
        unsetenv("CORV_PLAY_INPUT");
        unsetenv("CORV_FIXED_FRAME");
        return ready ? made : std::string();
    }();
    return home;
}

// One run to the main menu and frames there. withProfile: from a copy of
// ProfileHome (the main menu of that profile), else from an empty home
// (the first screen: the main menu under the "New profile" prompt).
SProgramRunCost RunToMenu(const char* driver, long frames, bool withProfile)
{
    const std::string lock = Scratch("idle");
    const std::string home = Scratch("home");
    std::error_code error;
    fs::remove_all(home, error);
    fs::create_directories(home, error);
    if (withProfile)
        fs::copy(ProfileHome(), home, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    SProgramChild run;
    run.videoDriver = driver;
    run.autoQuitFrames = frames;
    run.lock = lock.c_str();
    run.home = home.c_str();
    const SProgramRunCost cost = RunProgramChild(run);
    fs::remove_all(home, error);
    return cost;
}

// range(0): 0 dummy, 1 offscreen; range(1): the frames the long run adds;
// range(2): 0 the first screen, 1 the main menu with a profile.
void IdleMenuFrame(benchmark::State& state)
{
    const char* driver = state.range(0) == 0 ? "dummy" : "offscreen";
    const long extra = long(state.range(1));
    const bool withProfile = state.range(2) != 0;
    state.SetLabel(std::string(driver) + (withProfile ? ", main menu with a profile" : ", first screen"));
    if (withProfile && ProfileHome().empty())
    {
        state.SkipWithError("the profile could not be made");
        return;
    }
    double cpu = 0.0;
    double wall = 0.0;
    double peak = 0.0;
    int64_t runs = 0;
    for (auto _ : state)
    {
        const SProgramRunCost shortRun = RunToMenu(driver, kShortFrames, withProfile);
        const SProgramRunCost longRun = RunToMenu(driver, kShortFrames + extra, withProfile);
        if (shortRun.cpuSeconds < 0.0 || longRun.cpuSeconds < 0.0)
        {
            state.SkipWithError("the program failed");
            break;
        }
        cpu += (longRun.cpuSeconds - shortRun.cpuSeconds) * 1e6 / double(extra);
        wall += (longRun.wallSeconds - shortRun.wallSeconds) * 1e3 / double(extra);
        peak = std::max(peak, longRun.peakMegabytes);
        ++runs;
    }
    state.counters["cpu_us_per_frame"] = runs > 0 ? cpu / double(runs) : 0.0;
    state.counters["wall_ms_per_frame"] = runs > 0 ? wall / double(runs) : 0.0;
    state.counters["peak_rss_mb"] = peak;
}

} // namespace

BENCHMARK(IdleMenuFrame)
    ->Args({0, 1200, 0})
    ->Args({0, 1200, 1})
    ->Args({1, 1200, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
