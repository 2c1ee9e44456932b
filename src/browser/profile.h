#pragma once

#include <QString>

class QWebEngineProfile;

namespace kelvane {

// The profile every page of the program shares, made at its first use (the first page),
// so that nothing of it costs anything before. It keeps cookies, what sites store and
// the HTTP cache for the next run, in the user's data and cache folders. Where its data
// folder cannot be made or written, or another running copy of the program has it, the
// profile keeps nothing past the end of the program; takeProfileProblem() says why.
// Null once the program has begun to end.
QWebEngineProfile *browserProfile();

enum class ProfileProblem {
    None,
    Unusable, // its folder cannot be made or written
    InUse, // another running copy of the program keeps its profile there
};

// Why the profile forgets everything when the program ends, told once: to the first
// caller after the profile was made. None to every later one, and when it remembers.
ProfileProblem takeProfileProblem();

// What the user is told of the problem.
QString profileProblemText(ProfileProblem problem);

} // namespace kelvane
