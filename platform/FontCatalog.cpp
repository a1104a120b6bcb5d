/*
 * Lists and finds outline fonts through fontconfig and turns its patterns into plain FontFace
 * values. listPatterns() fetches the installed fonts, and faceOf() decides which patterns are
 * usable and names them, for installed fonts and single files alike. findFontFace() tries full and
 * PostScript names first and asks for the closest family match only when that fails. The public
 * functions take configMutex before they call fontconfig; the helpers expect it to be held. The
 * strings of a FontFace are copies, so they outlive the pattern they came from.
 */
#include "platform/FontCatalog.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <strings.h>

namespace platform {

namespace {

struct PatternDeleter { void operator()(FcPattern* p) const { FcPatternDestroy(p); } };
struct ObjectSetDeleter { void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); } };
struct FontSetDeleter { void operator()(FcFontSet* s) const { FcFontSetDestroy(s); } };
struct ConfigDeleter { void operator()(FcConfig* c) const { FcConfigDestroy(c); } };
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDeleter>;

// Not recursive: a helper that locked it again under a public function would deadlock.
std::mutex configMutex;

// One configuration for the process, loaded on first use; fontconfig calls on it are
// serialised because the cache may be rebuilt underneath.
FcConfig* config()
{
    // A load that fails is not tried again: the pointer stays null for the life of the process,
    // and listPatterns() and findFontFace() then find nothing.
    static ConfigPtr loaded { FcInitLoadConfigAndFonts() };
    return loaded.get();
}

std::string text(const FcChar8* s)
{
    return s ? reinterpret_cast<const char*>(s) : std::string();
}

// Fonts carry names in several languages; prefer the English one, else the first.
std::string englishValue(FcPattern* p, const char* object, const char* langObject)
{
    FcChar8* first = nullptr;
    FcPatternGetString(p, object, 0, &first);
    // The name at position i belongs to the language at position i. For the names "Schrift" (de)
    // and "Font" (en) the second round returns "Font"; without an English entry the loop runs out
    // and "Schrift" is returned.
    for (int i = 0;; ++i) {
        FcChar8* value = nullptr;
        FcChar8* lang = nullptr;
        if (FcPatternGetString(p, object, i, &value) != FcResultMatch)
            break;
        if (FcPatternGetString(p, langObject, i, &lang) == FcResultMatch
            && FcStrCmpIgnoreCase(lang, reinterpret_cast<const FcChar8*>("en")) == 0)
            return text(value);
    }
    return text(first);
}

// Looks at the names in every language, so a font is also found by a name that faceOf() would not
// display.
bool hasValueNoCase(FcPattern* p, const char* object, const std::string& wanted)
{
    for (int i = 0;; ++i) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(p, object, i, &value) != FcResultMatch)
            return false;
        if (strcasecmp(reinterpret_cast<const char*>(value), wanted.c_str()) == 0)
            return true;
    }
}

std::optional<FontFace> faceOf(FcPattern* p)
{
    FcBool variable = FcFalse;
    // A variable master stands for a range of styles and not for one face, so it is refused.
    if (FcPatternGetBool(p, FC_VARIABLE, 0, &variable) == FcResultMatch && variable)
        return std::nullopt;
    FcChar8* file = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !file || file[0] != '/')
        return std::nullopt;
    FontFace face;
    face.file = text(file);
    FcPatternGetInteger(p, FC_INDEX, 0, &face.index);
    face.family = englishValue(p, FC_FAMILY, FC_FAMILYLANG);
    face.style = englishValue(p, FC_STYLE, FC_STYLELANG);
    face.fullName = englishValue(p, FC_FULLNAME, FC_FULLNAMELANG);
    if (face.fullName.empty()) {
        // Without a full name, family "DejaVu Sans" and style "Bold" give "DejaVu Sans Bold",
        // while an empty, "Regular" or "Medium" style leaves just "DejaVu Sans".
        bool plain = face.style.empty() || strcasecmp(face.style.c_str(), "Regular") == 0
            || strcasecmp(face.style.c_str(), "Medium") == 0;
        face.fullName = plain ? face.family : face.family + " " + face.style;
    }
    if (face.fullName.empty())
        return std::nullopt;
    return face;
}

FontSetPtr listPatterns()
{
    PatternPtr pattern { FcPatternCreate() };
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    // The listed patterns carry only the properties named here, so one that faceOf() or
    // findByFullName() starts to read must be added to this list. The null ends the arguments.
    ObjectSetPtr objects { FcObjectSetBuild(FC_FULLNAME, FC_FULLNAMELANG, FC_FAMILY, FC_FAMILYLANG,
        FC_STYLE, FC_STYLELANG, FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, FC_VARIABLE, nullptr) };
    if (!pattern || !objects || !config())
        return nullptr;
    return FontSetPtr { FcFontList(config(), pattern.get(), objects.get()) };
}

std::optional<FontFace> findByFullName(FcFontSet* set, const std::string& name)
{
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        if (hasValueNoCase(p, FC_FULLNAME, name) || hasValueNoCase(p, FC_POSTSCRIPT_NAME, name)) {
            // A pattern with the right name may still be refused by faceOf(), for example a
            // variable master; the search then goes on to the next one.
            if (auto face = faceOf(p))
                return face;
        }
    }
    return std::nullopt;
}

std::optional<FontFace> findByFamily(const std::string& name)
{
    PatternPtr pattern { FcPatternCreate() };
    if (!pattern)
        return std::nullopt;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    // FcFontMatch expects a pattern that has been through both substitutions: the first applies
    // the rules of the configuration, the second fills in defaults for what is still unset.
    FcConfigSubstitute(config(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match { FcFontMatch(config(), pattern.get(), &result) };
    // The match is whatever comes closest, often a different family: only accept the one asked for.
    if (!match || !hasValueNoCase(match.get(), FC_FAMILY, name))
        return std::nullopt;
    return faceOf(match.get());
}

}  // namespace

std::vector<FontFace> listFontFaces()
{
    std::lock_guard lock(configMutex);
    std::vector<FontFace> faces;
    FontSetPtr set = listPatterns();
    if (!set)
        return faces;
    for (int i = 0; i < set->nfont; ++i) {
        if (auto face = faceOf(set->fonts[i]))
            faces.push_back(std::move(*face));
    }
    return faces;
}

std::optional<FontFace> findFontFace(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    std::lock_guard lock(configMutex);
    // Checked here because findByFamily() passes config() on without a look of its own.
    if (!config())
        return std::nullopt;
    if (FontSetPtr set = listPatterns()) {
        if (auto face = findByFullName(set.get(), name))
            return face;
    }
    return findByFamily(name);
}

std::optional<FontFace> faceOfFile(const std::string& file, int index)
{
    // A negative index must stop here, since the cast to unsigned below would turn it into a huge
    // face number.
    if (file.empty() || index < 0)
        return std::nullopt;
    // The faces are told by absolute paths: a file named relative to the working folder (the
    // resource folder given on the command line) is made absolute first.
    std::error_code error;
    const std::string path = std::filesystem::absolute(file, error).string();
    if (error)
        return std::nullopt;
    std::lock_guard lock(configMutex);
    int faces = 0;
    PatternPtr pattern { FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), static_cast<unsigned>(index),
                                         nullptr, &faces) };
    // There is no pattern when the file is missing, is not a font or has no face at this index.
    if (!pattern)
        return std::nullopt;
    return faceOf(pattern.get());
}

}  // namespace platform
