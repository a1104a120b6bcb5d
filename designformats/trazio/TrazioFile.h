#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "designformats/trazio/Scene.h"
#include "geometry2d/BezierPath.h"

class PointAction;

void writeFooter(char* buffer, int& position);

// A 2D cutting design (.trazio, .trazio3) or an imported GST plotter file: the header of the
// file it came from and its scene with the shape tree.
class TrazioFile {
public:
    // Failure codes left in the position by OpenFromStream.
    enum : int { kBadHeader = -1, kBadVersion3 = -2, kTruncated = -3, kDamaged = -4 };

    TrazioFile() = default;

    const std::string& header() const { return m_header; }
    Scene& scene() { return m_scene; }
    bool loaded() const { return m_loaded; }
    int endPosition() const { return m_endPosition; }
    int version() const { return m_version; }

    // True for a design or GST file of at least 16 bytes; keeps its first 13 bytes as the header.
    bool identify(const char* path);
    static bool ExtractThumbnail(const std::vector<char>& file, std::vector<char>& thumbnail);
    // False, and the error logged, when the file cannot be read or its content does not parse.
    bool OpenFromFile(const char* path);
    bool OpenFromStream(const char* data, int& position, int length, PointAction& visitor);
    void WatermarkUnapply(const char* data, int& position, int length);
    void WatermarkApply(char*, int&, int) {}

    // Written to a temporary file beside the target and renamed into place; false on failure.
    bool SaveToFile(const char* path);
    void SaveToStream(char* data, int& position, int& size, int version);

    void getBBox(PointAction& visitor);
    int shapeCount();

    // --- Editing. Each operation is a walk of the shape tree with the visitor set up for it.
    // Unless noted, an operation does nothing while no design is loaded; operations taking the
    // visitor by value work on their own copy.

    // Selection. Codes 10 and 20 record one flag per top-level shape in selectionFlags.
    void getSelections(PointAction& v, int code);
    void setSelections(PointAction v, std::vector<int> flags);
    void setUndoSelections(PointAction v, std::vector<int> flags);
    void getUndoSelections(PointAction& v);
    void setSelect(PointAction v, bool value);
    // A selected, visible top-level shape exists; loaded or not.
    bool selection();
    // Selects the shape under `point` (in the coordinates the list is drawn in).
    void touch(PointAction& v, CIwFVec2 point, CIwFVec2 contourPoint);
    // Whether `point` lies on a selected shape.
    bool oldtouch(PointAction& v, CIwFVec2 point);
    // Selects the shapes whose bounds lie strictly inside the rectangle.
    void touchRectangle(PointAction& v, Parallelogram rect);

    // Styles of the selected shapes. setStyle runs loaded or not.
    void setStyle(PointAction& v, ShapeProperties& style);
    void setUndoStyles(PointAction v, std::vector<ShapeProperties> styles);
    std::vector<ShapeProperties> getUndoStyles(PointAction v);

    // Structure; these run loaded or not, except the deselecting pass of deleteShapes.
    void groupShapes(PointAction& v);
    void ungroupShapes(PointAction& v);
    void duplicateShapes(PointAction& v, float dx, float dy);
    // Hides the selected shapes, then deselects every shape.
    void deleteShapes(PointAction& v);
    // Sets the hidden flag of the selected shapes: false brings deleted shapes back.
    void undoDelete(PointAction v, bool value);
    // Removes hidden top-level shapes from index `from` on; the count left.
    int purgeShapes(int from);
    void append(PointAction& v, const Shape& s);
    void append(PointAction& v, const ShapeA& list);

    // Transforms. Code 2 transforms the selected shapes by m, code 13 through the edit box.
    void transform(PointAction& v, CIwFMat m, int code);
    // The top-level list's matrix, m applied first; loaded or not.
    void multMatrix(PointAction& v, Matrix3x3 m);
    void setMatrix(PointAction& v, Matrix3x3 m);

    // Drawing (main thread, GL current).
    void draw(PointAction v);
    void drawBBoxes(PointAction v);

    // Paths and outputs.
    // One selected polygon shape for the whole path (red line, no fill), appended to the list.
    void createShapeFromBezierPath(BezierPath& path, std::string name);
    // One such shape per contour.
    void createShapesFromBezierPath(BezierPath& path, std::string name);
    void setOffsetPath(BezierPath& path);
    // The outline of the visitor's collected path grown (offset above 0) or shrunk (below 0) by
    // |offset|, by drawing it off screen with an outline of that width and tracing the picture.
    // Main thread, GL current. Empty for an empty path or one too large to draw.
    BezierPath offsetPath(PointAction& v, float offset);
    // Leaves the path of the last selected path-bearing shape in the visitor's collected path.
    void getBezierPathSelections(PointAction& v);
    // One shape with the weld of the collected path's contours.
    void weld(PointAction& v);
    // Plotter text of the whole design moved by `offset`, clipped to the visitor's box (the
    // cutting area), left in the visitor's gpglText.
    void createGPGL(PointAction& v, CIwFVec2 offset);
    // Collects the design's paths and returns nothing: no STL text is made from them.
    std::string asSTLfile();
    // Writes the cookie-cutter walls of every path of the design as ASCII STL; false when the
    // design is not loaded, has no path, or the file cannot be written.
    bool asSTLfile2(std::string path);

private:
    bool openVersion5(DesignReader& in, int& position, int length);
    void openGst(const char* data, int length, PointAction& visitor);
    void finishRead(int& position, PointAction& visitor);
    void pass(PointAction& v) { m_scene.draw_gl(v); }
    void collectAll(std::vector<BezierPath>& paths);

    std::string m_header;
    Scene m_scene;
    bool m_loaded { false };
    int m_endPosition { 0 };
    int m_version { 0 };
};
