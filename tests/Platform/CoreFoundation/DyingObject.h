// An object that says when it is freed, for tests of who keeps what alive.
#pragma once

#include "Platform/CoreFoundation/NSObject.h"

class Dying : public NSObject {
public:
    explicit Dying(bool* flag) : m_flag(flag) {}
    ~Dying() override { *m_flag = true; }

private:
    bool* m_flag;
};
