#pragma once
#include <QByteArray>
#include <QtGlobal>

// Sets an environment variable for one scope, or unsets it when `value` is
// null, and puts the old state back at the scope's end.
struct ScopedEnv
{
    ScopedEnv(const char* name, const QByteArray& value) : name(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    const char* name;
    bool had;
    QByteArray old;
};
