#pragma once

#include <string>

class ISRscene;

// Writes the visible models of a scene (or only its selected ones) as one OFF file: the scene's
// world-space triangle soup turned Z-up, three vertices of its own per triangle. ".off" is
// appended unless the path ends with it. True when the whole file was written and put in
// place; a failed flattening shows "NoMemory" and writes nothing, a failed write leaves any
// earlier file at the path as it was.
bool OFFexport(std::string path, ISRscene* scene, bool selectedOnly);
