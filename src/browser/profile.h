#pragma once

#include <QString>

#include <memory>

class QLockFile;
class QWebEngineProfile;

namespace kelvane {

enum class ProfileProblem {
    None,
    Unusable, // its folder cannot be made or written
    InUse, // another running copy of the program keeps its profile there
};

// A profile for this copy of the program. It keeps cookies, what sites store and the
// HTTP cache for the next run, in the user's data and cache folders. Where its data
// folder cannot be made or written, or another running copy of the program has it, the
// profile keeps nothing past the end of the program, and problem says why.
struct MadeProfile
{
    QWebEngineProfile *profile = nullptr;
    // Held while the profile is, so that no other copy takes its folder meanwhile.
    std::unique_ptr<QLockFile> lock;
    ProfileProblem problem = ProfileProblem::None;
    // Its data folder; empty where the user has none.
    QString folder;
};
MadeProfile makeProfile();

} // namespace kelvane
