/*
 * Turns fontconfig patterns into plain FaceInfo values and answers lookups from them. faceNamed
 * and facesOfFamily search one process-wide list that allFaces builds on first use, while match
 * goes past that list and asks fontconfig for its best choice. All three hold the same mutex,
 * which also covers their static caches, and return copies, so callers hold nothing owned by
 * fontconfig. Faces without a PostScript name are dropped on both routes.
 */
#include "Platform/AppKit/Linux/FontConfig.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <strings.h>
#include <tuple>

namespace FontConfig {

namespace {

// Not recursive: code that holds it must not call faceNamed, facesOfFamily or match, or it
// deadlocks.
std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}

// Copies the property's first value, because the string belongs to the pattern and dies with it. A
// missing property gives an empty string.
std::string stringOf(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch && value
        ? reinterpret_cast<const char*>(value)
        : std::string();
}

FaceInfo infoOf(FcPattern* pattern)
{
    FaceInfo info;
    info.postScriptName = stringOf(pattern, FC_POSTSCRIPT_NAME);
    info.family = stringOf(pattern, FC_FAMILY);
    info.style = stringOf(pattern, FC_STYLE);
    info.fullName = stringOf(pattern, FC_FULLNAME);
    // Gives faceNamed a full name to find: family "Foo" with style "Bold" becomes "Foo Bold", and
    // without a style just "Foo".
    if (info.fullName.empty())
        info.fullName = info.style.empty() ? info.family : info.family + " " + info.style;
    int value = 0;
    // A property that is missing or of another type leaves the default of FaceInfo in place.
    if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &value) == FcResultMatch)
        info.weight = value;
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &value) == FcResultMatch)
        info.slant = value;
    // Fontconfig's spacing values rise from proportional through dual to mono and charcell, so
    // this takes in character-cell fonts but not dual-width ones.
    if (FcPatternGetInteger(pattern, FC_SPACING, 0, &value) == FcResultMatch)
        info.fixedPitch = value >= FC_MONO;
    return info;
}

// Every scalable face, read once (fontconfig's list is the installed set).
const std::vector<FaceInfo>& allFaces()
{
    static const std::vector<FaceInfo> faces = [] {
        std::vector<FaceInfo> list;
        FcPattern* pattern = FcPatternCreate();
        // The listed patterns carry only these properties; another one read by infoOf has to be
        // added here too, or it looks missing.
        FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_WEIGHT,
                                                FC_SLANT, FC_SPACING, FC_SCALABLE, nullptr);
        if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcBool scalable = FcTrue;
                FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable);
                FaceInfo info = infoOf(set->fonts[i]);
                if (scalable && !info.postScriptName.empty() && !info.family.empty())
                    list.push_back(std::move(info));
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        // One entry per PostScript name (fonts installed twice, in several formats).
        std::sort(list.begin(), list.end(),
                  [](const FaceInfo& a, const FaceInfo& b) { return a.postScriptName < b.postScriptName; });
        // std::unique drops only neighbours, hence the sort before it. The sort is not stable, so
        // which of several equal names survives is not fixed.
        list.erase(
            std::unique(list.begin(), list.end(),
                        [](const FaceInfo& a, const FaceInfo& b) { return a.postScriptName == b.postScriptName; }),
            list.end());
        return list;
    }();
    return faces;
}

bool same(const std::string& a, const std::string& b, bool caseless)
{
    return caseless ? strcasecmp(a.c_str(), b.c_str()) == 0 : a == b;
}

// The face of the family nearest to regular weight and upright.
const FaceInfo* regularOf(const std::vector<const FaceInfo*>& faces)
{
    const FaceInfo* best = nullptr;
    // The 1000 outweighs the weight differences among fontconfig's constants, so slant decides
    // first: upright bold (200) costs 120, regular italic costs 1000, and bold wins. On a tie the
    // earlier face stays.
    auto cost = [](const FaceInfo& f) { return std::abs(f.weight - FC_WEIGHT_REGULAR) + (f.slant != 0 ? 1000 : 0); };
    for (const FaceInfo* face : faces)
        if (!best || cost(*face) < cost(*best))
            best = face;
    return best;
}

}   // namespace

std::optional<FaceInfo> faceNamed(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    std::lock_guard<std::mutex> guard(lock());
    static std::map<std::string, std::optional<FaceInfo>> cache;
    if (auto found = cache.find(name); found != cache.end())
        return found->second;
    const std::vector<FaceInfo>& faces = allFaces();
    std::optional<FaceInfo> result;
    // The exact pass tries all three kinds of name before case is ignored, so an exact family name
    // beats a PostScript name that differs in case. Where several faces fit by PostScript or full
    // name, the last in the list wins.
    for (bool caseless : {false, true}) {
        for (const FaceInfo& face : faces)
            if (same(face.postScriptName, name, caseless))
                result = face;
        if (!result)
            for (const FaceInfo& face : faces)
                if (same(face.fullName, name, caseless))
                    result = face;
        if (!result) {
            std::vector<const FaceInfo*> family;
            for (const FaceInfo& face : faces)
                if (same(face.family, name, caseless))
                    family.push_back(&face);
            if (const FaceInfo* regular = regularOf(family))
                result = *regular;
        }
        if (result)
            break;
    }
    // Misses are stored as well, so an unknown name costs the two passes only once.
    cache.emplace(name, result);
    return result;
}

std::vector<FaceInfo> facesOfFamily(const std::string& family)
{
    std::lock_guard<std::mutex> guard(lock());
    std::vector<FaceInfo> result;
    for (const FaceInfo& face : allFaces())
        if (face.family == family)
            result.push_back(face);
    return result;
}

std::optional<FaceInfo> match(const std::string& family, int weight, int slant)
{
    std::lock_guard<std::mutex> guard(lock());
    // A match costs fontconfig's whole substitution and sort, and the system
    // font is asked for at every refresh of every widget: kept, as faceNamed
    // keeps its answers.
    static std::map<std::tuple<std::string, int, int>, std::optional<FaceInfo>> cache;
    const auto key = std::make_tuple(family, weight, slant);
    if (auto found = cache.find(key); found != cache.end())
        return found->second;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, slant);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch: the first applies the configured rules,
    // such as those for generic families, and the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult status = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &status);
    std::optional<FaceInfo> result;
    // The match is the nearest font, not necessarily one of the requested family, so callers
    // should read the family from the result.
    if (found) {
        FaceInfo info = infoOf(found);
        if (!info.postScriptName.empty())
            result = std::move(info);
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    cache.emplace(key, result);
    return result;
}

}   // namespace FontConfig
