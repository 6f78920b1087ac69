#pragma once

// The program's version as "major.minor.build", from the build's project version.
const char* GetBuildVersionText();
