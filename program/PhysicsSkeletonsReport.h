#pragma once
// The report's lines on the physics systems' animated skeletons: how many
// the program made, and for each script controller with one its rig's
// bones, its proxy entity, the attachment nodes hung under the proxy and
// the proxy's voice player. Main thread, while the controllers live.

class CAnimatedSkeletonFactory;
class CReportWriter;
class CScriptApi;

// "physics system skeletons made N", then per script controller with a
// skeleton "physics system controller ID: skeleton bones B, proxy
// attached|detached, attachment nodes A of C, handle node yes|no, voice
// player yes|no". Asking for the voice player makes it (as the skeleton's
// first voiced animation event would).
void ReportPhysicsSkeletons(const CAnimatedSkeletonFactory& factory, CScriptApi& api, CReportWriter& out);
