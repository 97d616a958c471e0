// Helpers shared by the object-model tests: a probe class that records its
// life, the autorelease drain run on the main loop, and captured output.
#pragma once

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Units/TArchiverUnit.h"
#include "Units/TArrayUnit.h"
#include "Units/TObjectUnit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ObjectModelTest {

// What probes did, in order: "dealloc:<tag>", "init:<tag>".
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

}   // namespace ObjectModelTest

// A TObject that records its deallocation and initialization, copies and
// archives one tag and one number, and can queue another object for release
// when it goes (an autorelease during a drain).
class TProbe : public TObject {
    T_CLASS(TProbe, TObject)
public:
    std::string tag;
    SInt32 number = 0;
    SInt32 initializeCalls = 0;
    // The number Initialize saw: decoding and copying run before it.
    SInt32 numberSeenByInitialize = -1;
    bool archivable = true;
    TObject* autoreleaseWhenDeallocated = nullptr;

    void Initialize() override
    {
        inherited::Initialize();
        ++initializeCalls;
        numberSeenByInitialize = number;
        ObjectModelTest::Log().push_back("init:" + tag);
    }
    void Deallocate() override
    {
        ObjectModelTest::Log().push_back("dealloc:" + tag);
        if (TObject* other = autoreleaseWhenDeallocated) {
            autoreleaseWhenDeallocated = nullptr;
            other->Autorelease();
        }
        inherited::Deallocate();
    }
    void CopyInstanceVariables(TObject* source) override
    {
        inherited::CopyInstanceVariables(source);
        if (auto* probe = dynamic_cast<TProbe*>(source)) {
            tag = probe->tag + "-copy";
            number = probe->number;
        }
    }
    bool AllowArchiving() override { return archivable; }
    void EncodeData(TArchiver* archiver) override
    {
        inherited::EncodeData(archiver);
        archiver->SetStringValue("tag", ShortString(tag));
        archiver->SetIntegerValue("number", number);
    }
    void DecodeData(TArchiver* archiver) override
    {
        inherited::DecodeData(archiver);
        tag = archiver->GetStringValue("tag").str();
        number = archiver->GetIntegerValue("number");
    }

    static TProbe* Make(const std::string& tag, SInt32 number = 0)
    {
        TProbe* probe = Allocate();
        probe->tag = tag;
        probe->number = number;
        probe->Initialize();
        return probe;
    }
};

namespace ObjectModelTest {

// Registers the classes the archive tests re-create by name.
inline void RegisterTestClasses()
{
    TObjectUnit::Initialize();
    TArrayUnit::Initialize();
    TObjectUnit::RegisterClass(TProbe::Class());
}

// Runs the main loop until the pending autorelease drain has run.
inline bool Drain()
{
    return CFRunLoopRunUntil([] { return !TObjectUnit::AutoreleaseDrainPending(); }, 5.0);
}

inline std::string CaptureStdout(const std::function<void()>& work)
{
    testing::internal::CaptureStdout();
    work();
    return testing::internal::GetCapturedStdout();
}

inline bool Contains(const std::vector<std::string>& log, const std::string& entry)
{
    for (const auto& line : log)
        if (line == entry)
            return true;
    return false;
}

}   // namespace ObjectModelTest
