#include "formats3d/y3d/Y3Dfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <istream>

#include "formats3d/ISRscene.h"
#include "formats3d/y3d/Y3Dfields.h"
#include "model/BoxUtil.h"
#include "model/IFontsProvider.h"
#include "model/ModelFlags.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModel.h"
#include "model/SR3DsceneModelGroup.h"

// The model list of a scene in "SPOL": groups, mesh models, text models, their materials and
// connectors, and the preparation that decides which meshes a file holds.

namespace {

enum HeaderFlags : int32_t {
    kTypeMask = 0x0f,
    kSelected = 1 << 4,
    kVisible = 1 << 5,
    kDeleted = 1 << 6,
    kDefaultPosition = 1 << 7,
    kPrintable = 1 << 8,
    kLaiddown = 1 << 9,
    kWeldedGroup = 1 << 10,
    kTextMeshes = 1 << 11,
    kSnapPoints = 1 << 14,
    kFileFlag15 = 1 << 15,
    kFileFlag16 = 1 << 16,
    kFileFlag17 = 1 << 17,
};

// The largest translation a stored model may have: models beyond it could never be reached on
// the bed, so they are brought back into view.
constexpr float kMaxTranslation = 800.0f;
// A mesh model taller than this in z cannot come from any printer's scene: its box is corrupt.
constexpr float kMaxModelDepth = 1000.0f;
constexpr const char* kNotFinite = "SceneModel corrupt - a value is not a finite number";

bool passesExportFilter(const SR3DsceneModel& model, bool selectedOnly)
{
    return model.visible && !model.deleted && (!selectedOnly || model.selected);
}

int32_t headerFlags(const SR3DsceneModel& model, bool withTextMeshes)
{
    auto bit = [](bool on, int32_t value) { return on ? value : 0; };
    return (model.modelType & kTypeMask) | bit(model.selected, kSelected) | bit(model.visible, kVisible)
        | bit(model.deleted, kDeleted) | bit(model.defaultPosition, kDefaultPosition)
        | bit(model.printable, kPrintable) | bit(model.laiddown, kLaiddown) | bit(model.weldedGroup, kWeldedGroup)
        | bit(withTextMeshes, kTextMeshes) | bit(!model.snapPoints.empty(), kSnapPoints)
        | bit(ModelFlags::connector(model), kFileFlag15)
        | bit(ModelFlags::marker(model, snapPoint::KIND_WELD), kFileFlag16)
        | bit(ModelFlags::singleMesh(model), kFileFlag17);
}

void setFromHeaderFlags(SR3DsceneModel& model, int32_t flags)
{
    auto bit = [flags](int32_t value) { return static_cast<uint8_t>((flags & value) != 0); };
    model.modelType = flags & kTypeMask;
    model.selected = bit(kSelected);
    model.visible = bit(kVisible);
    model.deleted = bit(kDeleted);
    model.defaultPosition = bit(kDefaultPosition);
    model.printable = bit(kPrintable);
    model.laiddown = bit(kLaiddown);
    model.weldedGroup = bit(kWeldedGroup);
    ModelFlags::setConnector(model, bit(kFileFlag15));
    ModelFlags::setMarker(model, snapPoint::KIND_WELD, bit(kFileFlag16));
    ModelFlags::setSingleMesh(model, bit(kFileFlag17));
}

// The stored order of the reserved flags crosses the second and third.
int32_t snapFlags(const snapPoint& p)
{
    return (p.reservedFlags[0] ? 1 : 0) | (p.reservedFlags[2] ? 2 : 0) | (p.reservedFlags[1] ? 4 : 0)
        | (p.reservedFlags[3] ? 8 : 0) | (p.flip ? 16 : 0) | (p.boxMarker ? 32 : 0);
}

void setFromSnapFlags(snapPoint& p, int32_t flags)
{
    p.reservedFlags[0] = flags & 1;
    p.reservedFlags[2] = flags & 2;
    p.reservedFlags[1] = flags & 4;
    p.reservedFlags[3] = flags & 8;
    p.flip = flags & 16;
    p.boxMarker = flags & 32;
}

// The fields a model is placed, drawn and printed by. The reserved ones are only carried
// through to the next save, so whatever they hold harms nothing.
bool finiteHeader(const SR3DsceneModel& model)
{
    return y3d::isFinite(model.modelBox) && y3d::isFinite(model.modelMatrix) && y3d::isFinite(model.scale)
        && y3d::isFinite(model.center) && y3d::isFinite(model.printMatrix);
}

bool finiteConnector(const snapPoint& p)
{
    return y3d::isFinite(p.frame.origin) && y3d::isFinite(p.frame.direction) && y3d::isFinite(p.frame.axis1)
        && y3d::isFinite(p.frame.axis2) && std::isfinite(p.size);
}

float clamped(float v)
{
    return v > kMaxTranslation ? kMaxTranslation : v < -kMaxTranslation ? -kMaxTranslation : v;
}

std::string decimal(float v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
    return text;
}

std::string boxText(const bbox3d& b)
{
    return decimal(b.min.x) + "," + decimal(b.min.y) + "," + decimal(b.min.z) + "," + decimal(b.max.x) + ","
        + decimal(b.max.y) + "," + decimal(b.max.z);
}

// Counts nesting while a model block is read; the depth limit keeps a hostile file from
// exhausting the stack.
class DepthGuard {
public:
    explicit DepthGuard(unsigned& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    unsigned& m_depth;
};

// A count loop over blocks goes on only while the stream is sound, inside its block, and moving:
// a count from the file alone never decides how long reading takes.
class CountLoop {
public:
    CountLoop(BinaryInputStream& in, uint64_t end) : m_in(in), m_end(end) {}

    bool more()
    {
        const std::streamoff here = m_in.stream().tellg();
        if (!m_in.good() || here < 0 || static_cast<uint64_t>(here) >= m_end || here == m_last)
            return false;
        m_last = here;
        return true;
    }

private:
    BinaryInputStream& m_in;
    uint64_t m_end;
    std::streamoff m_last = -1;
};

}  // namespace

uint32_t Y3Dfile::prewireModels(ISRscene* scene, bool selectedOnly)
{
    return prewireModels(scene->meshPool(), scene->modelList(), selectedOnly);
}

uint32_t Y3Dfile::prewireModels(SR3DmeshPool* pool, SR3DsceneModelGroup& group, bool selectedOnly)
{
    // Forget the numbers of any earlier write.
    for (SR3Dmesh& mesh : pool->meshList)
        mesh.exportIndex = -1;
    usedTextures.assign(pool->textures.size(), false);
    // Mark the meshes and textures the written models use.
    for (SR3DsceneModel& model : group.models) {
        uint32_t counter = 0;
        model.exportChildCount = 0;
        prewireSM(model, pool, counter, selectedOnly);
    }
    // Number the marked meshes in pool order: that is the order they are written in.
    uint32_t count = 0;
    for (SR3Dmesh& mesh : pool->meshList)
        if (mesh.exportIndex >= 0)
            mesh.exportIndex = static_cast<int32_t>(count++);
    // Point every mesh model at its mesh's number in the file.
    for (SR3DsceneModel& model : group.models)
        prewireSM2(model, pool);
    return count;
}

void Y3Dfile::prewireSM(SR3DsceneModel& model, SR3DmeshPool* pool, uint32_t& counter, bool selectedOnly)
{
    // A model left out of the file refers to nothing.
    model.exportRef = -1;
    if (!passesExportFilter(model, selectedOnly))
        return;
    // A mesh model marks its mesh and texture as used.
    if (model.modelType == SR3DsceneModel::TYPE_MESH) {
        if (model.meshIndex < 0 || static_cast<size_t>(model.meshIndex) >= pool->meshList.size())
            return;
        pool->meshList[static_cast<size_t>(model.meshIndex)].exportIndex = 1;
        const int32_t texture = model.material.textureIndex;
        if (texture >= 0 && static_cast<size_t>(texture) < usedTextures.size())
            usedTextures[static_cast<size_t>(texture)] = true;
        model.exportRef = 1;
    }
    // A group counts the children that pass the filter; a selected group takes all of them.
    if (model.modelType == SR3DsceneModel::TYPE_GROUP) {
        uint32_t local = 0;
        for (SR3DsceneModel& child : model.children)
            prewireSM(child, pool, local, selectedOnly && !model.selected);
        model.exportChildCount = static_cast<int32_t>(local);
    }
    // Every model written counts once in its parent's list.
    ++counter;
}

void Y3Dfile::prewireSM2(SR3DsceneModel& model, SR3DmeshPool* pool)
{
    // Models under a group left out of this file keep the numbers of an earlier write, so the
    // index is checked again rather than trusted.
    if (model.modelType == SR3DsceneModel::TYPE_MESH && model.exportRef > 0 && model.meshIndex >= 0
        && static_cast<size_t>(model.meshIndex) < pool->meshList.size())
        model.exportRef = pool->meshList[static_cast<size_t>(model.meshIndex)].exportIndex;
    else if (model.modelType == SR3DsceneModel::TYPE_GROUP && model.exportChildCount != 0)
        for (SR3DsceneModel& child : model.children)
            prewireSM2(child, pool);
}

void Y3Dfile::exportSMgroup(BinaryOutputStream& out, SR3DsceneModelGroup& group, const std::string& name,
                            const std::string& description, const std::string& tags, bool selectedOnly)
{
    // The group's block opens with its name, description and tags.
    const long long groupSize = openBlock(out, "SGMG");
    const std::pair<const char*, const std::string*> texts[] = { { "SGNM", &name },
                                                                 { "SGDE", &description },
                                                                 { "SGTG", &tags } };
    for (const auto& [tag, text] : texts) {
        const long long size = openBlock(out, tag);
        writePadded(out, *text);
        out.writeObjectSize(size);
    }
    // The model list's count is known only once the list is written: a zero holds its place.
    const long long listSize = openBlock(out, "SGSM");
    out.write(int32_t(0));
    // Write the models in order.
    uint32_t written = 0;
    for (SR3DsceneModel& model : group.models)
        exportSMmodel(out, model, selectedOnly, written, 0);
    // Fill in the count and close the blocks.
    out.writeObjectSizeAndCount(listSize, written);
    out.writeObjectSize(groupSize);
}

void Y3Dfile::exportSMmodel(BinaryOutputStream& out, SR3DsceneModel& model, bool selectedOnly, uint32_t& written,
                            uint32_t level)
{
    // Only models that pass the export filter are written.
    if (!passesExportFilter(model, selectedOnly))
        return;
    long long size = -1;
    switch (model.modelType) {
    case SR3DsceneModel::TYPE_TEXT:  // Text models carry their letter meshes.
        size = openBlock(out, "SMTX");
        exportSMheader(out, model, true);
        break;
    // Groups write their children in a list of their own; an empty group is left out.
    case SR3DsceneModel::TYPE_GROUP: {
        if (model.groupCount(false) == 0)
            return;
        logEntry("Group level = " + std::to_string(level));
        size = openBlock(out, "SMGP");
        exportSMheader(out, model, false);
        const long long childSize = openBlock(out, "SMGM");
        out.write(int32_t(0));
        uint32_t children = 0;
        for (SR3DsceneModel& child : model.children)
            exportSMmodel(out, child, false, children, level + 1);
        out.writeObjectSizeAndCount(childSize, children);
        break;
    }
    case SR3DsceneModel::TYPE_MESH:  // Mesh models need a mesh in the file.
        if (model.exportRef < 0)
            return;
        size = openBlock(out, "SMSH");
        exportSMheader(out, model, false);
        break;
    default:  // Any other type is not stored.
        return;
    }
    // Close the model's block and count it.
    out.writeObjectSize(size);
    ++written;
}

void Y3Dfile::exportSMheader(BinaryOutputStream& out, SR3DsceneModel& model, bool withTextMeshes)
{
    const long long size = openBlock(out, "SMHD");
    y3d::writeBox(out, model.modelBox);
    y3d::writeMat(out, model.modelMatrix);
    y3d::writeVec3(out, model.reservedVector);
    for (uint32_t value : model.reservedQuad)
        out.write(value);
    y3d::writeVec3(out, model.scale);
    y3d::writeVec3(out, model.center);
    y3d::writeMat(out, model.printMatrix);
    out.write(model.tabRef);
    const int32_t flags = headerFlags(model, withTextMeshes);
    out.write(flags);
    exportMaterial(out, model.material);
    if (model.modelType == SR3DsceneModel::TYPE_MESH) {
        out.write(model.exportRef);
        out.write(model.colour);
    } else if (model.modelType == SR3DsceneModel::TYPE_TEXT) {
        writePadded(out, model.text.text);
        writePadded(out, model.text.font);
        writePadded(out, model.text.fontFile);
        out.write(model.text.alignment);
        if (withTextMeshes) {
            const long long letters = openBlock(out, "SMTM");
            out.write(static_cast<int32_t>(model.text.letters.size()));
            for (SR3Dmesh& letter : model.text.letters)
                exportMesh(out, letter, 0);
            out.writeObjectSize(letters);
        }
    }
    if (flags & kSnapPoints)
        exportSMsnapPoints(out, model.snapPoints);
    out.writeObjectSize(size);
}

void Y3Dfile::exportMaterial(BinaryOutputStream& out, const SR3Dmaterial& material)
{
    const long long size = openBlock(out, "MMAT");
    writePadded(out, material.name);
    out.write(material.diffuse);
    out.write(material.ambient);
    out.write(material.specular);
    out.write(material.emissive);
    out.write(material.shininess);
    out.write(material.textureIndex);
    writePadded(out, material.textureName);
    out.writeObjectSize(size);
}

void Y3Dfile::exportSMsnapPoints(BinaryOutputStream& out, const std::vector<snapPoint>& points)
{
    const long long snapSize = openBlock(out, "SNAP");
    out.write(static_cast<int32_t>(points.size()));
    for (const snapPoint& p : points) {
        const long long size = openBlock(out, "SNPT");
        writePadded(out, p.name);
        writePadded(out, p.groupName);
        writePadded(out, p.uniqueId);
        writePadded(out, p.partnerId);
        y3d::writeVec3(out, p.frame.origin);
        y3d::writeVec3(out, p.frame.direction);
        y3d::writeVec3(out, p.frame.axis1);
        y3d::writeVec3(out, p.frame.axis2);
        out.write(p.kind);
        out.write(p.size);
        out.write(p.reservedInt);
        for (const CIwFVec3& v : p.reservedVectors)
            y3d::writeVec3(out, v);
        out.write(p.colour);
        y3d::writeMat(out, p.reservedMatrix);
        out.write(snapFlags(p));
        out.writeObjectSize(size);
    }
    out.writeObjectSize(snapSize);
}

void Y3Dfile::importSMgroup(BinaryInputStream& in, SR3DsceneModelGroup& group, SR3DmeshPool* pool,
                            uint32_t meshBase, std::string& name, std::string& description, std::string& tags)
{
    // The group's block; a file without one has no models.
    uint64_t groupEnd = 0;
    if (!nextTag("SGMG", in, groupEnd, false)) {
        seekTo(in, groupEnd);
        return;
    }
    // Name, description and tags, each in a block of its own.
    uint64_t end = 0;
    for (auto [tag, text] : { std::pair { "SGNM", &name }, { "SGDE", &description }, { "SGTG", &tags } }) {
        if (nextTag(tag, in, end, false))
            readPadded(in, *text, end);
        seekTo(in, end);
    }
    // The model list.
    if (nextTag("SGSM", in, end, false)) {
        int32_t count = 0;
        in.read(count);
        group.box.init();
        int32_t i = 0;
        for (CountLoop loop(in, end); i < count && loop.more(); ++i) {
            SR3DsceneModel model;
            if (importSMmodel(in, model, pool, meshBase)) {
                boxutil::grow(group.box, model.modelBox);
                group.append(model);
            } else {
                errorReport("SceneModelGroup '" + name + "' has a count error (" + std::to_string(count)
                                + " objects expected, but only found " + std::to_string(i) + ")",
                            "ERROR");
            }
        }
        if (i < count)
            errorReport("SceneModelGroup '" + name + "' has a count error (" + std::to_string(count)
                            + " objects expected, but only found " + std::to_string(i) + ")",
                        "ERROR");
    }
    // Move past anything the group block holds beyond the list.
    seekTo(in, groupEnd);
}

bool Y3Dfile::importSMmodel(BinaryInputStream& in, SR3DsceneModel& model, SR3DmeshPool* pool, uint32_t meshBase)
{
    char found[4] = { 0, 0, 0, 0 };
    int32_t size = 0;
    if (!in.readBytes(found, sizeof found) || !in.read(size))
        return false;
    const std::string tag(found, sizeof found);
    const int32_t type = tag == "SMSH" ? SR3DsceneModel::TYPE_MESH
        : tag == "SMGP"                ? SR3DsceneModel::TYPE_GROUP
        : tag == "SMTX"                ? SR3DsceneModel::TYPE_TEXT
                                       : -1;
    if (type < 0)
        return false;
    if (size < 4) {
        errorReport("Block '" + tag + "' has an invalid size (" + std::to_string(size) + ")", "ERROR");
        in.stream().setstate(std::ios::failbit);
        return false;
    }
    const uint64_t blockEnd = static_cast<uint64_t>(std::streamoff(in.stream().tellg())) + uint64_t(size) - 4;
    if (m_depth >= kMaxGroupDepth) {
        errorReport("SceneModel nesting deeper than " + std::to_string(kMaxGroupDepth) + " levels", "ERROR");
        seekTo(in, blockEnd);
        return false;
    }
    DepthGuard depth(m_depth);
    static const char* const kinds[] = { "MESH", "GROUP", "TEXT" };
    logEntry(std::string("SceneModel: ") + kinds[type]);
    bool accepted = importSMheader(in, model, pool, meshBase);
    if (model.modelType != type) {
        // A header that contradicts its block would, for instance, hang letters or children on a
        // mesh model that nothing draws or edits that way.
        if (accepted)
            errorReport("SceneModel type " + std::to_string(model.modelType) + " does not match its block '" + tag
                            + "'",
                        "ERROR");
        accepted = false;
    } else if (type == SR3DsceneModel::TYPE_GROUP && accepted) {
        accepted = readModelChildren(in, model, pool, meshBase);
    }
    // Finite fields can still overflow once a box is carried through a matrix; such a box would
    // stretch the bounds of the whole scene.
    if (accepted && !(y3d::isFinite(model.box) && y3d::isFinite(model.modelBox))) {
        errorReport(kNotFinite, "ERROR");
        accepted = false;
    }
    seekTo(in, blockEnd);
    return accepted;
}

bool Y3Dfile::readModelChildren(BinaryInputStream& in, SR3DsceneModel& group, SR3DmeshPool* pool, uint32_t meshBase)
{
    uint64_t end = 0;
    if (nextTag("SMGM", in, end, false)) {
        int32_t count = 0;
        in.read(count);
        logEntry("    Group count: " + std::to_string(count));
        int32_t i = 0;
        for (CountLoop loop(in, end); i < count && loop.more(); ++i) {
            SR3DsceneModel child;
            if (importSMmodel(in, child, pool, meshBase)) {
                boxutil::grow(group.modelBox, child.modelBox);
                boxutil::grow(group.box, child.modelBox, group.modelMatrix);
                group.children.push_back(std::move(child));
                logEntry("    SceneModel GroupBox (" + boxText(group.modelBox) + ")");
            } else {
                errorReport("SceneModel subgroup count error", "ERROR");
            }
        }
        if (i < count)
            errorReport("SceneModel subgroup count error", "ERROR");
    }
    seekTo(in, end);
    return true;
}

bool Y3Dfile::importSMheader(BinaryInputStream& in, SR3DsceneModel& model, SR3DmeshPool* pool, uint32_t)
{
    // A model without a header keeps its defaults.
    uint64_t end = 0;
    if (!nextTag("SMHD", in, end, false)) {
        seekTo(in, end);
        return true;
    }
    // The placement, scale and flags.
    int32_t flags = 0;
    bool complete = y3d::readBox(in, model.modelBox) && y3d::readMat(in, model.modelMatrix)
        && y3d::readVec3(in, model.reservedVector);
    for (uint32_t& value : model.reservedQuad)
        complete = complete && in.read(value);
    complete = complete && y3d::readVec3(in, model.scale) && y3d::readVec3(in, model.center)
        && y3d::readMat(in, model.printMatrix) && in.read(model.tabRef) && in.read(flags);
    if (!complete)
        return false;
    // Checked before the clamp: an infinite translation is damage, not a far-away model.
    if (!finiteHeader(model)) {
        errorReport(kNotFinite, "ERROR");
        seekTo(in, end);
        return false;
    }
    if (model.tabRef < 0)
        model.tabRef = 0;
    // The flags say what the model is and how it shows.
    setFromHeaderFlags(model, flags);
    // Bring models stored far off the bed back within reach.
    CIwFVec3& t = model.modelMatrix.t;
    t = { clamped(t.x), clamped(t.y), clamped(t.z) };
    // The material, tied to this pool's textures by name.
    importMaterial(in, model.material);
    model.material.textureIndex = pool->getTextureRefByName(model.material.textureName);
    // Log the header read.
    logModelHeader(model, flags);
    // A mesh model's reference to its mesh, checked against this file's meshes.
    if (model.modelType == SR3DsceneModel::TYPE_MESH && !readMeshTail(in, model)) {
        seekTo(in, end);
        return false;
    }
    // A text model's text and font, and its letters when stored.
    if (model.modelType == SR3DsceneModel::TYPE_TEXT) {
        m_headerEnd = end;
        importText(in, model, 0xff808080, (flags & kTextMeshes) != 0);
    }
    // The connectors, which must all be finite.
    if (flags & kSnapPoints) {
        importSMsnapPoints(in, model);
        logEntry("    SceneModel snaps: " + std::to_string(model.snapPoints.size()));
        if (!std::all_of(model.snapPoints.begin(), model.snapPoints.end(), finiteConnector)) {
            errorReport(kNotFinite, "ERROR");
            seekTo(in, end);
            return false;
        }
    }
    // Move past whatever the header holds beyond what was read.
    seekTo(in, end);
    return true;
}

void Y3Dfile::logModelHeader(const SR3DsceneModel& model, int32_t flags)
{
    logEntry("    SceneModel modelBox (" + boxText(model.modelBox) + ")");
    logEntry("    SceneModel center " + decimal(model.center.x) + "," + decimal(model.center.y) + ","
             + decimal(model.center.z));
    logEntry("    SceneModel tabRef = " + std::to_string(model.tabRef));
    logEntry("    SceneModel visible = " + std::to_string(model.visible));
    logEntry("    SceneModel deleted = " + std::to_string(model.deleted));
    logEntry("    SceneModel selected = " + std::to_string(model.selected));
    logEntry("    SceneModel defaultPosition = " + std::to_string(model.defaultPosition));
    logEntry("    SceneModel printable = " + std::to_string(model.printable));
    logEntry("    SceneModel laiddown = " + std::to_string(model.laiddown));
    logEntry("    SceneModel weldedGroup = " + std::to_string(model.weldedGroup));
    logEntry("    SceneModel modelType = " + std::to_string(model.modelType));
    logEntry("    SceneModel Read Text Meshes = " + std::to_string((flags & kTextMeshes) ? 1 : 0));
    logEntry("    SceneModel SnapPoints = " + std::to_string(flags & kSnapPoints));
}

bool Y3Dfile::readMeshTail(BinaryInputStream& in, SR3DsceneModel& model)
{
    int32_t reference = -1;
    if (!in.read(reference) || !in.read(model.colour))
        return false;
    // Only this file's own meshes may be named: any other number would reach the meshes of
    // another scene or beyond the pool.
    const bool inRange = reference >= 0 && static_cast<size_t>(reference) < m_fileMeshes.size();
    model.meshIndex = inRange ? m_fileMeshes[static_cast<size_t>(reference)] : -1;
    logEntry("    SceneModel ref = " + std::to_string(model.meshIndex));
    if (model.modelBox.max.z - model.modelBox.min.z > kMaxModelDepth) {
        errorReport("** Mesh model corrupt - invalid bounds**", "ERROR");
        return false;
    }
    if (!inRange) {
        errorReport("Mesh model reference " + std::to_string(reference) + " is outside the file's "
                        + std::to_string(m_fileMeshes.size()) + " meshes",
                    "ERROR");
        return false;
    }
    if (model.meshIndex < 0) {
        errorReport("Mesh model refers to the dropped mesh " + std::to_string(reference), "ERROR");
        return false;
    }
    model.calcBounds(nullptr, CIwFMat::g_Identity);
    return true;
}

void Y3Dfile::importMaterial(BinaryInputStream& in, SR3Dmaterial& material)
{
    uint64_t end = 0;
    if (nextTag("MMAT", in, end, false)) {
        readPadded(in, material.name, end);
        in.read(material.diffuse);
        in.read(material.ambient);
        in.read(material.specular);
        in.read(material.emissive);
        in.read(material.shininess);
        in.read(material.textureIndex);
        readPadded(in, material.textureName, end);
        material.specular = 0xff101010;
    }
    seekTo(in, end);
}

void Y3Dfile::importText(BinaryInputStream& in, SR3DsceneModel& model, uint32_t colour, bool withTextMeshes)
{
    // The text, font name, font file and alignment.
    std::string text, fontName, fontFile;
    int32_t style = 0;
    const uint64_t headerEnd = m_headerEnd;
    if (!readPadded(in, text, headerEnd) || !readPadded(in, fontName, headerEnd)
        || !readPadded(in, fontFile, headerEnd) || !in.read(style))
        return;
    logEntry("SceneModel text = " + text);
    logEntry("SceneModel font = " + fontName);
    logEntry("SceneModel fontFile = " + fontFile);
    // Without a provider the stored file name is tried; the text falls back to the default font.
    const std::string fontPath = fontsProvider ? fontsProvider->getFontPath(fontName, fontFile) : fontFile;
    // Letters stored in the file replace the outlines of the font, so those are not built.
    SR3Dtext built;
    if (withTextMeshes) {
        built.text = text;
        built.font = fontName;
        built.fontFile = fontFile;
        built.alignment = style;
        uint64_t end = 0;
        if (nextTag("SMTM", in, end, false)) {
            int32_t count = 0;
            in.read(count);
            logEntry("No of letters = " + std::to_string(count));
            int32_t i = 0;
            for (CountLoop loop(in, end); i < count && loop.more(); ++i) {
                SR3Dmesh letter;
                importMesh(in, letter, 0);
                if (acceptMesh(letter, "Letter mesh")) {
                    boxutil::grow(built.box, letter.box);
                    built.letters.push_back(std::move(letter));
                }
            }
        }
        seekTo(in, end);
    } else {
        built = SR3Dtext(text, fontName, fontFile, fontPath, style, colour);
    }
    // The model's box takes in the text's.
    boxutil::grow(model.modelBox, built.box);
    model.text = std::move(built);
}

void Y3Dfile::importSMsnapPoints(BinaryInputStream& in, SR3DsceneModel& model)
{
    // The snap and body markers are not stored: they follow from the connectors read. The weld
    // marker is a stored flag of its own and stays as the header gave it.
    ModelFlags::setMarker(model, snapPoint::KIND_SNAP, false);
    ModelFlags::setMarker(model, snapPoint::KIND_BODY, false);
    uint64_t snapEnd = 0;
    if (!nextTag("SNAP", in, snapEnd, false)) {
        seekTo(in, snapEnd);
        return;
    }
    int32_t count = 0;
    in.read(count);
    uint64_t end = 0;
    int32_t i = 0;
    for (CountLoop loop(in, snapEnd); i < count && loop.more(); ++i) {
        if (nextTag("SNPT", in, end, false)) {
            snapPoint point;
            if (readSnapPoint(in, point, end)) {
                if (point.kind == snapPoint::KIND_SNAP || point.kind == snapPoint::KIND_BODY)
                    ModelFlags::setMarker(model, point.kind, true);
                model.snapPoints.push_back(std::move(point));
            }
        }
        seekTo(in, end);
    }
    seekTo(in, snapEnd);
}

bool Y3Dfile::readSnapPoint(BinaryInputStream& in, snapPoint& p, uint64_t end)
{
    int32_t flags = 0;
    bool complete = readPadded(in, p.name, end) && readPadded(in, p.groupName, end)
        && readPadded(in, p.uniqueId, end) && readPadded(in, p.partnerId, end)
        && y3d::readVec3(in, p.frame.origin) && y3d::readVec3(in, p.frame.direction)
        && y3d::readVec3(in, p.frame.axis1) && y3d::readVec3(in, p.frame.axis2) && in.read(p.kind)
        && in.read(p.size) && in.read(p.reservedInt);
    for (CIwFVec3& v : p.reservedVectors)
        complete = complete && y3d::readVec3(in, v);
    complete = complete && in.read(p.colour) && y3d::readMat(in, p.reservedMatrix) && in.read(flags);
    if (complete)
        setFromSnapFlags(p, flags);
    return complete;
}

void Y3Dfile::importCopyMaterials(SR3DmeshPool* pool, SR3DsceneModel& model)
{
    if (model.modelType == SR3DsceneModel::TYPE_MESH) {
        if (model.meshIndex >= 0 && static_cast<size_t>(model.meshIndex) < pool->meshList.size())
            model.material = pool->meshList[static_cast<size_t>(model.meshIndex)].material;
    } else if (model.modelType == SR3DsceneModel::TYPE_TEXT) {
        if (!model.text.letters.empty())
            model.material = model.text.letters.front().material;
    } else if (model.modelType == SR3DsceneModel::TYPE_GROUP) {
        for (SR3DsceneModel& child : model.children)
            importCopyMaterials(pool, child);
    }
}
