// The access rules of a file on Windows, for the tests of what a save keeps. Apart from the tests
// themselves: the system's security headers declare an IXMLDocument of their own.
#pragma once

#include <QString>

struct TAccessRules {
    // The file's rules are its own, none inherited from its folder.
    bool OfItsOwn = false;
    // Everyone may read the file and do nothing else with it.
    bool EveryoneOnlyReads = false;
};

// Gives the file rules of its own: everyone reads it, the current user keeps every right.
bool SetRulesOfItsOwn(const QString &path);

TAccessRules AccessRulesOf(const QString &path);
