#pragma once

#include "model/SR3DsceneModel.h"
#include "model/snapPoint.h"

// The one place that says what the scene model's stored flags stand for. The scene-file fields
// keep their stored names (fileFlag15, fileFlag16, fileFlag17, kind1SnapPointRead); the scene
// editor's imports speak of them by meaning:
//
//   connector flag          the model carries connectors       fileFlag15 (model flag bit 15)
//   marker flag, kind 1     a snap connector was attached      kind1SnapPointRead (derived on reading)
//   marker flag, kind 2     a weld connector was attached      fileFlag16 (model flag bit 16)
//   marker flag, kind 3     a body connector was attached      kind3SnapPointRead (run-time)
//   single-mesh flag        made from one mesh by the editor   fileFlag17 (model flag bit 17)
//
// weldedGroup is not among them: it marks a group built from a run of weld-flagged pool meshes.
namespace ModelFlags {

inline bool connector(const SR3DsceneModel& m) { return m.fileFlag15 != 0; }
inline void setConnector(SR3DsceneModel& m, bool on) { m.fileFlag15 = on; }

inline bool singleMesh(const SR3DsceneModel& m) { return m.fileFlag17 != 0; }
inline void setSingleMesh(SR3DsceneModel& m, bool on) { m.fileFlag17 = on; }

// Kinds other than 1, 2 and 3 have no marker flag.
inline bool marker(const SR3DsceneModel& m, int kind)
{
    switch (kind) {
    case snapPoint::KIND_SNAP: return m.kind1SnapPointRead != 0;
    case snapPoint::KIND_WELD: return m.fileFlag16 != 0;
    case snapPoint::KIND_BODY: return m.kind3SnapPointRead != 0;
    default: return false;
    }
}

inline void setMarker(SR3DsceneModel& m, int kind, bool on)
{
    switch (kind) {
    case snapPoint::KIND_SNAP: m.kind1SnapPointRead = on; break;
    case snapPoint::KIND_WELD: m.fileFlag16 = on; break;
    case snapPoint::KIND_BODY: m.kind3SnapPointRead = on; break;
    default: break;
    }
}

}  // namespace ModelFlags
