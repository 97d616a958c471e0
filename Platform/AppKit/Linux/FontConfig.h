// Installed faces through fontconfig: lookups by PostScript name, full name
// or family, the faces of a family, and what the generic families
// ("sans-serif", "monospace") resolve to. Results are cached per name (and
// per name, weight and slant for matches);
// thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace FontConfig {

struct FaceInfo {
    std::string postScriptName;
    std::string family;
    std::string style;
    std::string fullName;
    int weight = 80;   // FC_WEIGHT
    int slant = 0;   // FC_SLANT
    bool fixedPitch = false;
};

// A face by PostScript name, then full name, then family (its regular
// face); exact spelling first, then without regard to case.
std::optional<FaceInfo> faceNamed(const std::string& name);
// Every face of the family (exact family name).
std::vector<FaceInfo> facesOfFamily(const std::string& family);
// The face fontconfig chooses for a family or generic name and weight.
std::optional<FaceInfo> match(const std::string& family, int weight, int slant);

}   // namespace FontConfig
