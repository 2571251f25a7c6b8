/*
 * Sets and reads the access list of a file. SetRulesOfItsOwn replaces the list with two grants and
 * cuts it off from the folder's rules, and AccessRulesOf reads a list back and reduces it to two
 * answers. Both find Everyone by its SID, since the displayed name depends on the system's
 * language.
 */
#include "AccessRules_win.h"

#include <QDir>

#include <windows.h>

#include <aclapi.h>

#include <memory>
#include <string>

namespace {

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Memory from AllocateAndInitializeSid has to go back through FreeSid, not delete.
struct TSidFree {
    void operator()(void *sid) const { FreeSid(sid); }
};
using TSid = std::unique_ptr<void, TSidFree>;

TSid everyone()
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID sid = nullptr;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid);
    return TSid(sid);
}

} // namespace

bool SetRulesOfItsOwn(const QString &path)
{
    const TSid world = everyone();
    EXPLICIT_ACCESS_W grants[2] = {};
    grants[0].grfAccessPermissions = FILE_GENERIC_READ;
    grants[0].grfAccessMode = SET_ACCESS;
    grants[0].Trustee.TrusteeForm = TRUSTEE_IS_SID;
    grants[0].Trustee.ptstrName = static_cast<LPWSTR>(world.get());
    grants[1].grfAccessPermissions = FILE_ALL_ACCESS;
    grants[1].grfAccessMode = SET_ACCESS;
    grants[1].Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    grants[1].Trustee.ptstrName = const_cast<LPWSTR>(L"CURRENT_USER");
    PACL rules = nullptr;
    // With no old list to merge into, the new one holds just these two entries.
    if (!world || SetEntriesInAclW(2, grants, nullptr, &rules) != ERROR_SUCCESS)
        return false;
    std::wstring file = nativePath(path);
    // The protected flag stops inheritance; without it the folder's entries would be added again.
    const DWORD error =
        SetNamedSecurityInfoW(file.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, rules, nullptr);
    LocalFree(rules);
    return error == ERROR_SUCCESS;
}

TAccessRules AccessRulesOf(const QString &path)
{
    TAccessRules found;
    PACL rules = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // `rules` points into the descriptor, so only the descriptor is freed, after the loop.
    if (GetNamedSecurityInfoW(nativePath(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &rules, nullptr, &descriptor) != ERROR_SUCCESS)
        return found;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    found.OfItsOwn = control & SE_DACL_PROTECTED;
    const TSid world = everyone();
    ACCESS_MASK granted = 0;
    for (DWORD i = 0; rules && i < rules->AceCount; ++i) {
        void *rule = nullptr;
        if (GetAce(rules, i, &rule) &&
            static_cast<ACE_HEADER *>(rule)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(rule);
            if (EqualSid(&allowed->SidStart, world.get()))
                granted |= allowed->Mask;
        }
    }
    // The comparison is exact: one further right makes it false, and so does a list that never
    // names Everyone, where the sum stays 0.
    found.EveryoneOnlyReads = granted == FILE_GENERIC_READ;
    LocalFree(descriptor);
    return found;
}
