#pragma once
// The script API's lines of the shutdown report.

#include "script/api/ScriptApi.h"

#include <string>
#include <vector>

class CReportWriter;

// "api: classes C, names N, variables V, constructors K", "api: placeholders
// left P, placeholder calls Q".
void ReportScriptApi(const CScriptApi& api, CReportWriter& out);

class CScriptApiState;

// "system natives: start-up progress reports N (last P)", "file natives:
// value files written W, failed F, read L; writes outside the folder D",
// "resource handles held H".
void ReportScriptSystemNatives(const CScriptApiState& state, CReportWriter& out);

// "sound natives: instances made M, deleted D, held H; audio volumes made
// V, held W; played P, by-id requests I" and "navigation natives: line tests
// L, location tests T, safe positions S (failed F), meta connections C,
// positions not finite R" (what the sound and navigation natives made and asked).
void ReportScriptSoundAndNavigation(const CScriptApiState& state, CReportWriter& out);
// "agent natives: agents made M, deleted D, held H" (the agents the scripts
// made through CAgent.Create and deleted through CAgent.Delete).
void ReportScriptAgents(const CScriptApiState& state, CReportWriter& out);
// "path mover natives: made M, deleted D, held H, active A, bad calls B" (the
// path movers CAnimPathManager's natives made and deleted, those the world
// holds and runs now, and the calls refused for a bad table or number).
void ReportScriptAnimPaths(const CScriptApiState& state, CReportWriter& out);

// "script physics: controllers C, breaks B, water volumes W, traces T, hits
// H" and "script queries: Q, callbacks C; collision phantoms P, left L"
// (what the scripts made and did), "script skinned meshes M, with ragdoll
// R, not made F; skeletons drawn D",
// then per controller the scripts own
// "script controller ID: entities N, resting R, lowest centre at z Z,
// broken" (or "whole").
void ReportScriptPhysics(CScriptApi& api, CReportWriter& out);

// "script entities: light N, flare N, ..." (the entities of each kind the
// scripts' creation natives made, kinds made none of left out; "none").
void ReportScriptEntities(const CScriptApiState& state, CReportWriter& out);

class CWorld;

// "levels loaded by the scripts N, failed F" (q_Level.Loads and Failures),
// "level scripts: steps S1, S2, ..." (q_Level.Steps: the steps of the
// scripts' last LoadMap) and "entities by kind: dummy N, mesh N, ..." (the
// world's registered entities by their lowest kind flag; nothing without a
// world).
void ReportLevelScripts(CWorld* world, CReportWriter& out);

// "render natives: scene setters N; debug shapes list 19 A, list 29 B,
// list 41 C; texts list 41 T" (the calls that reached the scene parameters,
// the line drawer and the fonts) and "developer tools: tweak values V; tree
// windows opened O, open W, items I; windows shown S" (what the debug
// natives keep: the tweakable values, the script tree windows and the items
// of those still open, and the developer windows on screen).
void ReportScriptRender(CScriptApi& api, CReportWriter& out);
