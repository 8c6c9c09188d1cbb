/*
 * Checks that platform::desktopUser takes the invoking user from PKEXEC_UID or SUDO_UID ahead of
 * the name passed in, and that only a root process with both variables empty falls back to that
 * name.
 */
#include "platform/InvokingUser.h"

#include <QtGlobal>

#include <unistd.h>

#include <gtest/gtest.h>

#include "ScopedEnv.h"

TEST(DesktopUser, TheProcessBeatsAStoredName)
{
    const auto nobody = platform::userNamed("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user 'nobody' in the password database";
    // Both variables carry the uid as decimal text.
    const QByteArray uid = QByteArray::number(nobody->uid);
    {
        ScopedEnv pkexec("PKEXEC_UID", uid);
        ScopedEnv sudo("SUDO_UID", QByteArray());
        EXPECT_EQ(platform::desktopUser("root").name, "nobody");  // a stale "root" must not win
    }
    {
        ScopedEnv pkexec("PKEXEC_UID", QByteArray());
        ScopedEnv sudo("SUDO_UID", uid);
        EXPECT_EQ(platform::desktopUser("root").name, "nobody");
    }
    // The stored-name fallback is reached only when the real uid is root, so this block runs only
    // then; an unknown stored name yields uid 0.
    if (::getuid() == 0) {
        // Root with nothing telling who asked: the stored name is the fallback.
        ScopedEnv pkexec("PKEXEC_UID", QByteArray());
        ScopedEnv sudo("SUDO_UID", QByteArray());
        EXPECT_EQ(platform::desktopUser("nobody").name, "nobody");
        EXPECT_EQ(platform::desktopUser("no-such-user-here").uid, 0u);
    }
}
