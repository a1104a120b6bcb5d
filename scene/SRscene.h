#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "core/FontFileRef.h"
#include "core/LongWork.h"
#include "core/filesystem.h"
#include "formats3d/ISRscene.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModel.h"
#include "model/SR3DsceneModelGroup.h"
#include "model/snapPoint.h"
#include "model/touchObject.h"
#include "model/undoRedoManager.h"
#include "scene/MeshFileRead.h"
#include "scene/SplitPlaneDisplayObject.h"
#include "scene/StretchTool.h"
#include "scene/editBox3D.h"
#include "shapes/IShapeScene.h"

struct SDL_RWops;
class CIwMaterial;
class CIwTexture;
class CloudEntry;
class ISceneScreen;
class PrintBedButtonThumbnail;
class SRautoshape;
class SR3DSplit;
class SR3Dmesh;
class gizmo;
class grid3d;
namespace sui {
class PictureSignature;
}

// One open scene document: the content of one tab of the 3D view. It owns the model list, the undo
// history, the edit box around the selection, its materials, the camera with its view animation,
// the current tool, the state of a pointer gesture, the backdrop of a model-kit scene and where the
// document is stored. The 3D view creates it, hands it the application-wide services (mesh pool, bed
// grid, gizmo, marker sphere) and calls it every frame; the main screen calls it for commands.
// Main thread only; not copied.
class SRscene : public ISRscene, public IShapeScene {
public:
    // The scene's current editing tool.
    enum EDTOOLS : int32_t {
        TOOL_SELECT = 0, TOOL_ALIGN = 1, TOOL_MIRROR = 2, TOOL_SUPPORT = 3, TOOL_SCULPT = 4, TOOL_KNIFE = 5,
        TOOL_STRETCH = 6, TOOL_STRETCHING = 7, TOOL_DICE = 8, TOOL_BOOLEAN = 9
    };
    // Where the document is stored.
    enum STORAGE : int32_t { STORAGE_NONE = 0, STORAGE_DISK = 1, STORAGE_CLOUD = 2 };

    // The projection's reference distance, shared by the view, picking and dragging.
    static constexpr float kReferenceDistance = -800.0f;
    static constexpr float kDefaultDistance = -200.0f;

    // A camera as the view animation interpolates it.
    struct CameraPose {
        CIwFVec3 angles;  // pitch, yaw, roll
        CIwFVec3 camera;  // offset x, offset y, distance
        CIwFVec3 pan;
    };
    // A pillar of the support tool, drawn from start − halfSize to end + halfSize.
    struct Support {
        CIwFVec3 start;
        CIwFVec3 end;
        CIwFVec3 halfSize { 2, 0, 2 };
        int32_t spare = 0;
    };

    // Document and services
    SR3DmeshPool* pool = nullptr;
    SR3DsceneModelGroup models;
    undoRedoManager undoHistory;
    int16_t sceneId = 0;
    ISceneScreen* screen = nullptr;
    grid3d* grid = nullptr;
    gizmo* axisGizmo = nullptr;
    SR3Dmesh* markerSphere = nullptr;
    float bedMargin = 3.0f;
    bool keyGridSnap = true;
    uint32_t createColour = 0xfffca01f;
    uint32_t lineColour = 0xff8c7c16;
    CIwFVec3 pasteOffset { 10, 0, 10 };
    // The print-profile text a scene file carried; written back with the scene.
    std::string profileText;

    // Materials
    std::shared_ptr<CIwMaterial> modelMaterial;
    std::shared_ptr<CIwMaterial> drawMaterial;
    std::shared_ptr<CIwMaterial> snapMaterial;
    std::shared_ptr<CIwMaterial> environmentMaterial;

    // Environment: the backdrop of a model-kit scene
    SR3DsceneModel environment;
    std::shared_ptr<CIwTexture> environmentTexture;
    // The last imported image's texture, which the model material may still point at.
    std::shared_ptr<CIwTexture> imageTexture;
    bool environmentShown = false;

    // View and camera
    int32_t viewport[4] = { 0, 0, 0, 0 };  // x, y, width, height
    float pitch = 0.8f;
    float yaw = 0.0f;
    float roll = 0.0f;
    CIwFVec2 cameraOffset;
    float cameraDistance = kDefaultDistance;
    CIwFVec3 pan;
    CIwFMat viewMatrix;
    CIwFMat pitchMatrix;
    CIwFMat yawMatrix;
    CIwFMat panMatrix;
    bool orthographic = false;
    int32_t viewCode = 0;
    // 100 × the absolute zoom last set, 0 after a relative zoom, −1 while the zoom follows the viewport.
    int32_t zoomPercent = 0;
    float fitDistance = 0.0f;
    int32_t tweenState = 0;
    uint64_t tweenStart = 0;
    uint64_t tweenEnd = 0;
    CameraPose tweenFrom;
    CameraPose tweenTo;
    bool tweenOrthographic = false;

    // Display options
    bool wireframeShown = false;
    bool solidShown = true;
    bool snapsHidden = false;
    bool printMode = false;
    int32_t printBed = 0;

    // Tool and sculpt state
    int32_t tool = TOOL_SELECT;
    int32_t editMode = 1;  // the dynamic tool bar's panel: 1 dimensions, 3 rotation, 4 scale
    float brushRadius = 10.0f;
    float brushStrength = 0.01f;
    bool brushMirrored = false;
    int32_t sculptMesh = -1;
    std::vector<bool> sculptedVertices;
    std::vector<uint32_t> sculptIndices;
    std::vector<Support> supports;
    Support newSupport;
    // The cutting plane's preview, and the stretch tool's plane, distance and saved selection.
    std::unique_ptr<SplitPlaneDisplayObject> splitPlane;
    StretchToolGeometry stretchGeometry;

    // Pointer and gesture state
    int32_t touchId = 0;
    CIwFVec2 pointer;  // relative to the viewport centre, y up
    CIwFVec2 pressPointer;  // the pointer of the last press, from where a handle drag starts
    CIwFVec3 touchPoint;
    CIwFVec3 lastTouchPoint;
    CIwFVec3 dropPoint;
    CIwFVec3 dragPlaneNormal;
    CIwFVec3 dragPlanePoint;
    int32_t dragPlaneView = 0;
    CIwFVec3 dragBase;
    CIwFVec3 dragAccum;
    CIwFVec3 dragSnapped;
    touchObject touchRecord;
    // Set when the models changed under the pointer: the view picks again at its next frame.
    bool pickStale = true;
    // Counts the changes of the models made known to the view; a kept picture of an earlier count
    // is out of date.
    uint64_t modelChanges = 0;
    bool shiftHeld = false;
    bool verticalDragKey = false;
    bool useEngineFont = true;
    FontFileRef textFont;
    std::shared_ptr<CloudEntry> pendingFontEntry;
    bool draggingModels = false;
    bool rotatingView = false;
    bool hoverIsRotateHandle = false;
    bool placing = false;
    bool copyMade = false;
    // A press on a model may drag it from the scene's first gesture on: a freshly added model is
    // moved by the first drag, as every later one is.
    bool dragReady = true;
    bool touchReady = true;
    int32_t editHandle = 0;
    snapPoint snapRefA;
    snapPoint snapRefB;
    bool editBoxShown = false;

    // Storage
    int32_t storageKind = STORAGE_NONE;
    filesystem::path storagePath;
    std::shared_ptr<CloudEntry> cloudEntry;
    std::shared_ptr<CloudEntry> cloudParent;
    std::string autosaveStamp;
    std::string autosavePath;

    // Colours of the selection saved before a colour preview
    std::vector<uint32_t> savedColours;

    editBox3D editBox;

    // The edit box draws with the 3D view's handle shapes.
    SRscene(short id, ISceneScreen* screen, SRautoshape& handleShapes);
    ~SRscene() override;
    SRscene(const SRscene&) = delete;
    SRscene& operator=(const SRscene&) = delete;

    // The defaults of a fresh document; the constructor calls it.
    void init(SR3DmeshPool* pool, grid3d* grid, gizmo* axisGizmo, ISceneScreen* screen);

    void setViewport(int x, int y, int width, int height);
    // The graphics layer's current viewport.
    static void getViewport(int& x, int& y, int& width, int& height);
    // ORs `bit` into flags[mesh] for every pool mesh the scene's models use, children included.
    void clearModelsList(std::vector<unsigned int>& flags, unsigned int bit);
    static void eraseModelMeshesList(const SR3DsceneModel& model, std::vector<unsigned int>& flags, unsigned int bit);

    // Fits the edit box to the model, then refreshes the align tools.
    void editBoxSelectModel(SR3DsceneModel& model);
    // Fits the edit box to the selection, then refreshes the align tools.
    void editBoxSelectSelection(bool reset);
    // Enables the align tools for two or more selected models, and leaves the align buttons when
    // fewer are left.
    void updateAlignButton();
    // The per-frame refresh of the edit box before it is drawn: the single selected model, and the
    // scaled box of that model or the box of the whole selection.
    void refreshEditBoxFrame();
    // Leaves the align buttons for the default tool when fewer than two models are selected.
    void cancelEditTools();

    void scaleSelections(CIwFVec3 scale, CIwFVec3 centre, bool absolute);

    // Intake: wraps the pool meshes [first, last) into one new selected group model.
    void importModelsToScene(SR3DmeshPool* from, unsigned first, unsigned last, std::vector<snapPoint>& snapPoints,
                             unsigned snapFirst, unsigned snapLast, float scale, bool stack, bool noFootprint,
                             bool keepPosition, bool atPointer, bool recordUndo);
    // The long part of that, which touches nothing of a scene and so may run on a worker: the
    // group over the meshes [first, last) of `from`, scaled, moved by `shift` and, unless
    // `noFootprint`, with the footprints of its parts and its own (seconds for a million
    // triangles).
    static SR3DsceneModel makeImportGroup(SR3DmeshPool* from, unsigned first, unsigned last, unsigned colour,
                                          float scale, const CIwFVec3& shift, bool noFootprint);
    // The rest, on the main thread: the group made by makeImportGroup (its meshes in `from`) is
    // stacked, given its connectors and joins the models, selected.
    void addImportGroup(SR3DsceneModel group, SR3DmeshPool* from, std::vector<snapPoint>& snapPoints,
                        unsigned snapFirst, unsigned snapLast, bool stack, bool recordUndo, bool atPointer);
    // Where a new model goes: under the view's centre.
    CIwFVec3 importShift() const { return { -pan.x, 0, -pan.z }; }

    // Frame
    // The picking pass: draws models in colours 256 + i, the cube faces (when given) and the edit box
    // handles in their ids, reads the pixel at (x, y) (window pixels, origin bottom left) into
    // touchId and updates the hovered handle and the touch record. 0 in print mode.
    int touch(int x, int y, const std::function<void()>& drawCubeFaces = {});
    // The read-back alone.
    void getTouchMesh(int x, int y);
    // Draws the frame: models, bed or backdrop, edit box, connectors and supports.
    void render(int x, int y);
    // Adds what `render` draws from besides the camera: the models (placement, colours, flags,
    // meshes and the changes announced on them), the bed or backdrop, the edit box, the tools drawn
    // over them. A picture taken at another sum shows another scene. It reads the state itself, so
    // a change made by any road counts without telling the view.
    void addDrawnState(sui::PictureSignature& signature) const;
    // A window position relative to the viewport's centre.
    CIwFVec2 viewportPointer(int x, int y) const;
    // The overlay's pixel scale: 0.5, or in orthographic view the zoom's.
    float overlayScale() const;
    // Where the shown models lie in the last frame drawn: the box round them in pixels from the
    // viewport's centre (x to the right, y upwards), clipped to the viewport; false when no model
    // shows in it.
    bool shownModelsBox(CIwFVec2& low, CIwFVec2& high) const;

    // Pointer gestures
    // Sets the drag plane for what is under the pointer, then touchPoint and dropPoint on it.
    void getTouchPoint(CIwFVec3 offset, bool vertical);
    // A press: the index of the touched model, or -1.
    int touchStart();
    // The first move of a drag that entered the view without a press here (a model brought in
    // from the library): the edit box fits the selection and the touch point becomes the last one.
    void resetTouch(unsigned int ignored);
    // One move of the selection by the touch point's change; Alt copies the selection first.
    void dragSelected(CIwFVec3 delta, bool copy);
    void dragCopy(CIwFVec3 ignored);
    // True when a handle drag takes this move.
    bool dragEditControls(const CIwFVec3& ignored);
    // Orbits the view: x turns the yaw, y the pitch (radians).
    void dragRotate(CIwFVec2 d);
    // The end of a gesture: a click selects, a drag becomes one undo step.
    int onRelease(int id, bool click);
    // Whether the pointer is on one of the selection's edit-box handles (not the static controls).
    bool onSelectionHandle() const;
    // Selects the models inside a rubber band given in window pixels.
    int selectBox(const CIwFVec2& a, const CIwFVec2& b);
    // A model dragged in from the library follows the pointer from now on.
    void startDrag();
    // A keyboard move: its own undo step.
    bool translateUndoSelections(CIwFVec3 delta, CIwFVec3 centre, float limit);
    // The touched model's index when touchId names one of the list, else -1.
    int touchedModel() const;

    // Intake
    // The largest uniform scale that fits the box on the bed (margin and brim kept free, the
    // height without margin); 1 for an empty box.
    float calcScalingFactor(bbox3d& box) override;
    BoxFitter boxFitter() override;
    // Stands the pool meshes [first, last) on y = 0 centred on the origin, with their box and snap
    // points, unless keepPosition.
    void recentreMeshes(bbox3d& box, SR3DmeshPool* from, unsigned first, unsigned last,
                        std::vector<snapPoint>& points, unsigned snapFirst, unsigned snapLast, bool keepPosition);
    void resizeMeshes(bbox3d& box, SR3DmeshPool* from, unsigned first, unsigned last, std::vector<snapPoint>& points,
                      unsigned snapFirst, unsigned snapLast, float factor);
    // Reads an OBJ or STL file's meshes into the pool; failures are shown ("NoMemory",
    // "ObjFileError"). The completion callback runs in every case.
    void openOBJ(SR3DmeshPool* into, std::string folder, std::string name, std::vector<snapPoint>& points,
                 bbox3d& box, void (*progress)(void*, float), void* userData, void (*done)(void*), bool singleMesh,
                 bool unused);
    void openSTL(SR3DmeshPool* into, std::string folder, std::string name, std::vector<snapPoint>& points,
                 bbox3d& box, void (*progress)(void*, float), void* userData, void (*done)(void*), bool singleMesh,
                 bool unused);
    // Read a PLY file or a 3MF package's meshes into the pool and grow `box` by them; a file that
    // cannot be read whole adds nothing and is shown ("PlyFileError", "MfFileError").
    void openPLY(SR3DmeshPool* into, const std::string& folder, const std::string& name, bbox3d& box);
    void open3MF(SR3DmeshPool* into, const std::string& folder, const std::string& name, bbox3d& box);
    // Shows what went wrong reading a mesh file, as the open calls above do; nothing for a file
    // read whole.
    void tellMeshFileFailure(const meshfile::Failure& failure, const std::string& name);
    // One OBJ file as one new selected model, centred on the bed.
    void openSingleOBJ(std::string folder, std::string name);
    // Appends the mesh to the pool as a new selected model with one undo step.
    void addModel(const SR3Dmesh& mesh);
    SR3Dmesh createMeshFrom(std::vector<CIwFVec3>& vertices, std::vector<CIwFVec3>& normals,
                            std::vector<uint32_t>& indices, const SR3DsceneModel& source);
    void addModelTo(std::vector<SR3DsceneModel>& target, std::vector<CIwFVec3>& vertices,
                    std::vector<CIwFVec3>& normals, std::vector<uint32_t>& indices, const SR3DsceneModel& source);
    void addModelTo(std::vector<SR3DsceneModel>& target, unsigned meshIndex, const SR3DsceneModel& source);
    // A selected placeholder of 20 x 20 x 20 carrying the display object; no undo step.
    void addDisplayModel(std::shared_ptr<SR3DsceneModelDisplayObject> object);
    // The backdrop of a model-kit scene, drawn instead of the bed.
    void setEnvironment(const std::string& path);
    void setEnvironmentTexture(const std::string& path);
    void removeEnvironment();
    void copy(std::vector<SR3DsceneModel>& clipboard);
    void paste(std::vector<SR3DsceneModel>& clipboard);
    void stackModel(SR3DsceneModel* model);
    void addModelScaleToBed(const SR3Dmesh&, const CIwFVec3&) {}
    // 3D text from the given font, or the UI engine's default font while useEngineFont, else
    // textFont; nothing for an empty text.
    void createText3D(const std::string& text, int style, const FontFileRef* font);
    // Replaces the selected text model: the old one is deleted and the new one put in its place.
    void editText3D(const std::string& text, const std::string& fontName, const std::string& fontPath,
                    const std::string& fontFile, int style);
    // The weight (4) and slant (8) bits taken from the font.
    static int setFontStyleFlags(int style, const FontFileRef& font);

    // A flat relief of an image file as one new selected model, 1/10 unit per pixel, thickest where
    // the image is darkest; one undo step. A missing file does nothing; an unreadable one is
    // reported by the image loader. The meshes go into the scene's own pool.
    void createImageMesh(SR3DmeshPool* into, const std::string& path);
    // The mesh of that relief, decoded and made on a worker while the progress is shown. Null when
    // the file is missing, the picture cannot be read (reported by the image loader's alert, on
    // this thread) or the user cancelled the wait (`cancelled` set, nothing reported).
    struct ImageMeshResult {
        std::shared_ptr<SR3Dmesh> mesh;
        bool cancelled = false;
    };
    static ImageMeshResult makeImageMesh(const std::string& path, uint32_t colour);

    // Edit operations on the selection (the selected, non-deleted top-level models). Each is one
    // undo step unless said otherwise.
    // Selects or deselects every visible model; no undo step.
    void selectAll(bool select);
    // A mirrored copy of the selection beside it along one axis, on the negative side for side −1
    // and the positive side for +1. The copies become the selection.
    void mirrorX(float side);
    void mirrorY(float side);
    void mirrorZ(float side);
    // A copy of the selection scaled by `scale` about `centre` and moved by `offset` (refused
    // beyond 500 from the origin, when the copy stays where it was made).
    void mirror(CIwFVec3 offset, CIwFVec3 scale, CIwFVec3 centre);
    // Lines up two or more selected models with the selection's box along one axis: 0 the
    // minimum, 1 the centre, 2 the maximum.
    void alignX(unsigned mode);
    void alignY(unsigned mode);
    void alignZ(unsigned mode);
    // Mirrors the selected models in place about the origin's plane of one axis.
    void flipX();
    void flipY();
    void flipZ();
    // Copies of the selection moved by `offset`; they become the selection. The creation step stays
    // open so that a following drag joins it; duplicateUndo closes it at once.
    void duplicate(CIwFVec3 offset);
    void duplicateUndo(CIwFVec3 offset);
    void rotateSelectionsX(float angle, CIwFVec3 centre);
    void rotateSelectionsY(float angle, CIwFVec3 centre);
    void rotateSelectionsZ(float angle, CIwFVec3 centre);
    // Stands the selected models on the bed.
    void floorSelections();
    // Moves the selection over the bed's centre, keeping its height.
    void centreSelections();
    // Soft-deletes the selection, copying it into the clipboard when one is given.
    void deleteSelections(std::vector<SR3DsceneModel>* clipboard);
    void group();
    void ungroup();
    // The boolean of the selection: union; the first minus the rest; the rest minus the first;
    // intersection. The sources are replaced by one new model; a failure shows the boolean-failed
    // message and leaves models and selection as they were.
    void boolUnion() { booleanMesh(0); }
    void boolDiffA() { booleanMesh(1); }
    void boolDiffB() { booleanMesh(2); }
    void boolInter() { booleanMesh(3); }
    void booleanMesh(int operation);
    void undo();
    void redo();
    // Saves the selected models' colours before a colour preview, and puts them back.
    void pushSelectedColours();
    void popSelectedColours();
    void changeSelectedColour(unsigned colour);
    // Colours the first selected model green and the others red (the boolean preview).
    void changeSelectedColour2();
    // Edits of the one selected text model; nothing without exactly one. The font is remembered
    // for new texts in any case.
    void changeSelectedTextFont(const FontFileRef& font);
    void changeSelectedText(std::string text);
    // Replaces the style bits under `mask` by `bits`: justification (mask 3), bold 4, italic 8.
    void changeSelectedTextStyle(unsigned mask, unsigned bits);
    // Runs the command of a click released on a mirror arrow or align button of the edit box
    // (touchId 20 to 34); false for every other id.
    bool checkStaticEditControls();

    // Tools
    // Makes `newTool` current: the default tool brings the tool bar back to its select button, a
    // running stretch is committed first when finishStretching, and the tool's hint card is shown
    // (when the user wants hints) or any card removed.
    void setTool(EDTOOLS newTool, bool finishStretching);
    // The current tool's name ("align" … "boolean"; "stretch" for 6 and 7), null for the select tool.
    const char* getToolName() const;
    // Commits a running stretch, so that what is saved, exported or printed is what the user sees
    // and never the preview's half models; true when one was running. Every writer of the scene
    // calls it first.
    bool finishStretch();
    // A primitive shape of the tool bar's shapes palette by its button name ("cubeButton" …
    // "wedgeButton") as a new selected model in the create colour, one undo step; false for any
    // other name.
    bool addPrimitive(const std::string& buttonName);

    // Sculpting: a stroke from sculptStart to sculptFinish is one undo step; every brush
    // application in between pushes (or with invert pulls) the touched mesh around the touched
    // triangle.
    void sculptStart(unsigned unused);
    void sculpt(bool invert);
    void sculptFinish();
    // The brush radius; a radius that is not positive is refused (false).
    bool setBrushRadius(float radius);

    // Plane split (the knife) and the stretch tool
    // Two window points (origin bottom left) as the eye and the two points under them at the
    // camera's target.
    void calcRays(CIwFVec2 a, CIwFVec2 b, CIwFVec3& eye, CIwFVec3& pa, CIwFVec3& pb);
    // Cuts the selection with the plane through the screen line a-b seen from the camera; a stretch
    // cuts instead with the plane through the line that stands along the axis the view looks most
    // along, so the moving side slides square to that axis.
    bool split(CIwFVec2 a, CIwFVec2 b);
    // Cuts the selection with a plane: each selected model is replaced by capped pieces on the two
    // sides (one undo step), or while stretching by the preview of the stretch. False, with nothing
    // changed, when the plane divides nothing.
    bool split(CIwFVec3 normal, CIwFVec3 point);
    bool splitGroup(std::vector<SR3DsceneModel>& first, std::vector<SR3DsceneModel>& second, const CIwFVec3& normal,
                    const CIwFVec3& point, std::vector<SR3DsceneModel>& models, const CIwFMat& transform,
                    const CIwFMat& partTransform, bool top);
    bool split(SR3DsceneModel& first, SR3DsceneModel& second, const CIwFVec3& normal, const CIwFVec3& point,
               SR3DsceneModel& model, const CIwFMat& transform);
    void addSplitGroupPart(std::vector<SR3DsceneModel>& list, SR3DsceneModel& part, const CIwFMat& transform,
                           bool top);
    // Ends a stretch: commits it as one undo step, or with cancel (or a distance of 0) puts the
    // scene back exactly as it was before the cut.
    void stretch(bool cancel);
    void consolidateStretchedModel(SR3DsceneModel& model, CIwFMat parentTransform);
    // v turned by the inverse of the view's rotation.
    static CIwFVec3 inverseViewRotation(const CIwFMat& view, const CIwFVec3& v);

    // Exports
    // The scene, or its selection, as OBJ; ".obj" is added unless the name ends in it in any case.
    // False when the file cannot be written; an earlier file is then left as it was.
    bool exportOBJ(std::string path, bool selectedOnly);
    void exportObjToBuffer(std::ostream& out, bool flag, unsigned int value);
    // Binary STL in the printer's axes (z up), the path used as given. False when the file cannot
    // be written or the triangles cannot be gathered; no partial file is left.
    bool exportSTL(std::string path, bool selectedOnly);
    // The same two exports with the file written on a worker while the progress is shown (the
    // scene is gathered here first): Cancelled leaves an earlier file as it was and asks for no
    // message. OBJ takes ".obj" as exportOBJ does.
    LongWork::Written exportFile(std::string path, bool obj, bool selectedOnly);
    bool exportSTLToBuffer(std::ostream& out, bool bedOnly, unsigned int bed, bool selectedOnly, CIwFVec3 offset);
    bool exportSTLToUnsignedCharVector(std::vector<unsigned char>& out, bool bedOnly, unsigned int bed);
    // Draws the scene off screen and writes a width x height PNG to `out`; with `frame` the camera
    // frames the models (or the selection) without changing the scene's own. The next frame of the
    // view is drawn as before. On a clear ground (a = 0) the ground next to the models takes their
    // colour, still clear, so that the picture scaled down shows no dark rim.
    void renderThumbnail(SDL_RWops* out, int width, int height, bool selectedOnly, bool frame, unsigned int bed,
                         float r, float g, float b, float a);

    // Print beds
    // Gives every visible top-level model a bed and a print placement: one bed per model, models
    // mated to a kit's connectors on the kit's bed. A model that would not fit where it stands is
    // printed centred on the bed, standing on it. Returns the number of beds.
    unsigned packModelsInToBeds();
    // True when every visible top-level model of the bed fits the printer; else false with a
    // message key: "below_print_bed", "above_print_area", "outside_print_bed_area" (a model
    // cannot be printed) or "pleaseResize" (a smaller model would fit).
    bool areModelsInsideBed(std::string& message, unsigned bed);
    // Checks one model (groups through their children) placed by `parent`; depth 0 for top-level
    // models, which are placed by their print matrix. Counts fitting top-level models into
    // insideCount and sets it to -1 for a model that cannot be printed.
    void checkModelInsideBed(SR3DsceneModel& model, CIwFMat& parent, int& insideCount, int depth,
                             std::string& message);
    // Whether a box (bed coordinates) lies within the printable volume: status 0 and an empty
    // message, or status 1 and "outside_print_bed_area".
    std::string isBoundingBoxInsideBed(bbox3d box, unsigned& status);
    // The exact check of a round bed over a mesh's vertices placed by `transform`: 0 inside, 1
    // beyond the rim, 2 below the bed or above the build height, with the message key.
    unsigned checkMeshVertsOnBed(SR3Dmesh& mesh, CIwFMat& transform, std::string& message);
    // Renders the models of one bed, where they are printed, as a 256 x 256 PNG into the
    // thumbnail and uploads its texture (GL context current). False when it cannot be decoded
    // or uploaded; the thumbnail is then left empty.
    bool renderBedThumbnail(PrintBedButtonThumbnail& thumbnail, unsigned bed);

    // Storage
    void setDesignScreen(ISceneScreen* mainScreen) { screen = mainScreen; }
    // Stored on disk (saved) or only named (not saved yet); the cloud location is dropped.
    bool setStorage(filesystem::path& path, bool saved);
    // Stored in a cloud library as `entry` in `folder`: a save goes back to that entry. The path
    // becomes the entry's name (given by the caller: entries live in a later folder), which the
    // tab and the save dialogs show. A missing folder or entry leaves the scene unstored.
    void setStorage(std::shared_ptr<CloudEntry> folder, std::shared_ptr<CloudEntry> entry, const std::string& name);
    // As setStorage, but a path without the native extension gets it (the caller's path changes)
    // and then counts as unsaved. True when the scene counts as unsaved.
    bool setStorageFixingExtension(filesystem::path& path, bool unsaved);
    // Writes the recovery copy of the whole scene under the tab's display name into the per-user
    // "autosaves" folder; true when it was written. The file is removed at a normal exit.
    bool autosave(std::string displayName);
    // Where the next autosave under the tab's display name goes: `path` (empty without a data
    // folder) and, when the tab was renamed since the last one, `replaced`, the former copy that
    // the writer removes. Fixes the scene's autosave names and registers the file for removal at
    // a normal exit; the writing is the caller's.
    struct AutosaveTarget {
        std::string path;
        std::string replaced;
    };
    AutosaveTarget autosaveTarget(std::string displayName);
    // Takes the recovery copy `fileName` (in the autosave folder) that the scene was recovered
    // from as its own: it stays the scene's copy until a newer one is whole, and goes at a normal
    // exit as this run's copies do. False when the scene has no autosave folder.
    bool adoptRecoveryCopy(const std::string& fileName);
    // The folder autosaves go to, or empty without a main screen.
    std::string autosaveFolder() const;

    // Camera
    void setSceneMatrix();
    void setProjection();
    static void setLighting();
    void rotateScene(unsigned short view, bool ortho);
    void tweenSceneTo(CIwFVec3 angles, CIwFVec3 camera, CIwFVec3 panTo, bool ortho, unsigned int ms);
    void startTweening(int state, unsigned int ms);
    void tween();
    void zoom(float value, bool relative, bool animate);
    void fitZoomToView();
    void zoomToSelection();
    // Frames the models from index `first` on (what an open or import brought): the camera turns
    // to them and moves back until they fit the view with a margin, never nearer than the
    // default distance. Before the view has a size the request waits for it.
    void frameModels(size_t first);
    // The camera distance at which a sphere of the given radius fits the smaller side of the view
    // with a margin around it, in perspective and orthographic projection alike.
    float fitDistanceFor(float radius) const;
    void centraliseView();
    void panScene(CIwFVec2 delta);
    void toggleWireframe();
    void toggleSolid();
    // The orthographic half-extent per pixel at a camera distance: never narrower than 4 units.
    static float orthographicScale(float distance, int width, int height);

    // View-relative geometry of pointer drags
    // Sets the drag plane (normal and point) and dragPlaneView for the view angles (pitch, yaw, roll).
    void choosePlane(CIwFVec3 angles);
    // Sets dragBase: the grabbed height above the box's bottom at the pointer.
    void calcDragBase(const bbox3d& box);
    // v turned about y to the world direction nearest to it on screen.
    CIwFVec3 closestAngle(const CIwFVec3& v) const;
    // v restricted to the axis plane that faces the view.
    CIwFVec3 closestPlane(const CIwFVec3& v) const;
    static bool req(float a, float b) { return std::fabs(a - b) < 0.001f; }

    // The view angles as (pitch, yaw, roll).
    CIwFVec3 viewAngles() const { return { pitch, yaw, roll }; }
    // An angle brought into [0, 2π) by one turn at most.
    static float wrapTurn(float a);
    // Milliseconds of the application clock that view animations run on.
    static uint64_t now();

    // ISRscene
    SR3DmeshPool* meshPool() override { return pool; }
    SR3DsceneModelGroup& modelList() override { return models; }
    const std::string& iniText() const override { return profileText; }
    // A running stretch is committed before the scene is written.
    void finishEditing() override { finishStretch(); }
    // A one-button message box with the translation of the key.
    int showErrorDialog(const std::string& key) override;
    // A file that could not be read, or only in part: the text of `key` with the file's name for
    // "%1" and the text of `reasonKey` for "%2". Without a translation table the message is the
    // key, the name and the reason key, so that a headless run still says which file and why.
    int showFileError(const std::string& key, const std::string& fileName, const std::string& reasonKey);

    // IShapeScene
    SR3DsceneModelGroup& rootModels() override { return models; }
    unsigned int currentColour() const override { return createColour; }
    CIwFVec3 bedSize() const override;
    bool appendModels(SR3DmeshPool* from, unsigned int first, bool stack, bool atPointer, bool recordUndo) override;
    void showMessage(const std::string& key) override { showErrorDialog(key); }
    CIwMaterial* displayMaterial() override { return modelMaterial.get(); }
    void keepTexture(std::shared_ptr<CIwTexture> texture) override { imageTexture = std::move(texture); }

private:
    // The radius a round bed leaves for models: its own less the margin and the brim.
    float printableRadius();
    // Whether a footprint (box, and its radius about the centre on round beds) lies on the bed.
    bool footprintOnBed(const bbox3d& box, float radius);
    // Back to the select tool: the tool bar's default button, and the hint card goes.
    void endTool();
    // The halves of one cut mesh: capped models on both sides, or while stretching the near half
    // carrying the far half as its preview.
    void cutInto(SR3DSplit& cut, std::vector<SR3DsceneModel>& nearSide, std::vector<SR3DsceneModel>& farSide,
                 const SR3DsceneModel& source);
    FontFileRef chooseTextFont(const FontFileRef* given) const;
    // A creation step left open (by duplicate) becomes a step of its own before another starts.
    void closeOpenRecord();
    void mirrorAlong(int axis, float side);
    void alignAlong(int axis, unsigned mode);
    void flipAlong(int axis);
    void rotateAlong(int axis, float angle, CIwFVec3 centre);
    // The one selected text model's text, font and style, or false without exactly one.
    bool selectedTextFields(std::string& text, std::string& fontName, std::string& fontFile, int& style) const;
    void editSelectedText(const std::string& text, int style);
    void notifyObjectsChanged();
    // Selects and appends the model and fits the edit box to it; false ("NoMemory" shown) when the
    // list refuses it.
    bool addSelectedModel(SR3DsceneModel& model);
    bool stlBytes(std::vector<unsigned char>& out, bool bedOnly, unsigned int bed, bool selectedOnly, CIwFVec3 offset);
    bbox3d thumbnailBox(bool selectedOnly, unsigned int bed);
    void setOverlayProjection() const;
    void readTouchPixel(int x, int y);
    // Mates the connector pair the drawing pass found for the dropped selection.
    void mateConnectors();
    // Starts the view animation towards `target` from the current camera.
    void startTween(CameraPose target, bool ortho, unsigned int ms, bool shortWay);
    CameraPose currentPose() const;
    // A framing asked for before the view had a size, applied by setViewport.
    bbox3d pendingFrame;
    void applyFrame(bbox3d box, unsigned int ms);
};
