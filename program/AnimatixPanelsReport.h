#pragma once
// The shutdown report's line on the world's Animatix panels: how many
// there are, how many hold an object, how many the 2D animation manager has
// prepared, how many play, and which hold a cursor.

class CReportWriter;
class CWorld;
class IAnimatixManager;

// world: null: no panels.
void ReportAnimatixPanels(CWorld* world, IAnimatixManager& manager, CReportWriter& out);
