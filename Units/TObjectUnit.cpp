/*
 * Implements the reference-counted root object with its class references, named properties and
 * methods, delegate, handles and archives. Creation is Allocate, then Initialize, which sets the
 * count to 1; the Release that brings it to 0 calls Deallocate, which ends in delete this.
 * Autorelease puts an object in a process-wide table, and an event loop timer drains that table
 * later. Re-creation from an archive finds the class by name in the registry, so the class must be
 * registered first, then allocates, decodes and initializes the object.
 */
#include "Units/TObjectUnit.h"

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Units/NSObjectWrapper.h"
#include "Units/TArchiverUnit.h"
#include "Units/Utilities/CFUtilities.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <unistd.h>
#include <unordered_map>

using CFUtilities::CFSTR;

namespace {

// Process-wide state; main thread only, unguarded.
std::vector<TObject*> g_autoreleaseTable;
EventLoopTimerRef g_drainTimer = nullptr;
CFMutableDictionaryRef g_classRegistry = nullptr;
bool g_memoryNotes = false;
int g_archiveDepth = 0;

// Handles: the high 32 bits are this process's token, drawn once, so a handle
// from another process (or made up) names nothing here; the low 32 bits a
// serial that is never reused, so a handle of a freed object stays dead.
std::unordered_map<UInt32, TObject*> g_handles;
UInt32 g_nextSerial = 1;

UInt32 handleToken()
{
    // Mixes in the process id and the clock, so the token still differs between processes where
    // random_device yields a fixed sequence.
    static const UInt32 token = [] {
        std::random_device device;
        UInt32 value = device() ^ static_cast<UInt32>(::getpid()) ^
            static_cast<UInt32>(std::chrono::steady_clock::now().time_since_epoch().count());
        // Zero is replaced so that handle 0, the answer of GetObjectHandle when serials run out,
        // never matches the token.
        return value ? value : 0x9E3779B9u;
    }();
    return token;
}

// Values held without a retain (class registry, method tables).
const CFDictionaryValueCallBacks kUnretainedValueCallBacks = {0, TObjectUnit::RetainCallback, nullptr, nullptr,
                                                              nullptr};
// Elements retained and released as TObjects (cached objects).
const CFArrayCallBacks kObjectArrayCallBacks = {0, TObjectUnit::ObjectRetainCallback,
                                                TObjectUnit::ObjectReleaseCallback, nullptr, nullptr};

void writeLine(const ShortString& line)
{
    // The length is passed along, so printing does not rely on a terminating NUL.
    std::printf("%.*s\n", static_cast<int>(line.length()), line.data());
}

void note(const TObject* object, const char* prefix, bool shortForm)
{
    // Tested first, so the debug string is built only when notes are on.
    if (object->ShowNotes())
        writeLine(ShortString(prefix) + object->GetDebugString(shortForm));
}

CFMutableDictionaryRef newPropertyDictionary()
{
    // The CF callbacks retain keys and values, so a property lives at least as long as its entry.
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

}   // namespace

// Module state that TObject keeps private.
struct TObjectAccess {
    // The drain calls this for the entry it has just taken out, before the Release. Deallocate
    // then neither warns about a queued object nor searches the table for an entry that is gone.
    static void Dequeue(TObject* object)
    {
        --object->m_autoreleaseEntries;
        object->m_queued = false;
    }
};

// --- Class references ------------------------------------------------------------------

bool TObjectClass::InheritsFrom(const TObjectClass& other) const
{
    // A class inherits from itself. Classes are compared by address, so there must be a single
    // TObjectClass object per class.
    for (const TObjectClass* cls = this; cls; cls = cls->m_parent)
        if (cls == &other)
            return true;
    return false;
}

TObject* TObjectClass::Create() const
{
    TObject* object = Allocate();
    // Allocate may answer nil, as an abstract class does after its warning; nil is passed on.
    if (object)
        object->Initialize();
    return object;
}

TObject* TObjectClass::Instance() const
{
    // The creator's reference goes to the autorelease table, so the caller must retain the object
    // to keep it past the next drain.
    TObject* object = Create();
    return object ? object->Autorelease() : nullptr;
}

namespace TObjectDetail {

TObject* NoteAllocation(TObject* object)
{
    note(object, "* alloc ", true);
    return object;
}

void WarnAbstractAllocation(const TObjectClass& cls)
{
    std::printf("Warning: The class %s is abstract and can not be allocated.\n", cls.Name());
}

}   // namespace TObjectDetail

const TObjectDetail::ClassOf<TObject>& TObject::Class()
{
    // Built on first use, so it does not depend on the order of static initialization. The nil
    // parent ends the walk in InheritsFrom.
    static const TObjectDetail::ClassOf<TObject> cls("TObject", nullptr);
    return cls;
}

// --- Lifetime ------------------------------------------------------------------------------

TObject::~TObject()
{
    // Takes the handle out of the map, so FindObjectByHandle answers nil from here on instead of a
    // dangling pointer.
    if (m_handleSerial)
        g_handles.erase(m_handleSerial);
}

void TObject::Initialize()
{
    // Sets the count rather than adding to it: a Retain made before Initialize is lost.
    m_retainCount = 1;
    m_initialized = true;
    note(this, "* init ", true);
}

void TObject::RequestInitialization()
{
    // Lets decoding initialize the object early; a second Initialize would reset the count to 1.
    if (!m_initialized)
        Initialize();
}

TObject* TObject::Retain()
{
    ++m_retainCount;
    note(this, "* retain ", true);
    return this;
}

void TObject::Release()
{
    --m_retainCount;
    note(this, "* release ", true);
    // The note comes before this test because the object may be gone after it. A count below zero
    // deallocates as well.
    if (m_retainCount <= 0)
        Deallocate();
}

TObject* TObject::Autorelease()
{
    // Only a warning: the second entry is queued too, and the drain will release the object once
    // for each entry.
    if (m_queued)
        writeLine(ShortString("Warning: attempting to double-autorelease an object of class ") + GetDebugString(false));
    g_autoreleaseTable.push_back(this);
    ++m_autoreleaseEntries;
    // One timer serves the whole batch. With a delay and interval of 0 it fires once, when control
    // is back in the event loop. If installing fails, g_drainTimer stays nil and the next
    // Autorelease tries again.
    if (!g_drainTimer) {
        EventLoopTimerRef timer = nullptr;
        if (InstallEventLoopTimer(GetCurrentEventLoop(), 0, 0, TObjectUnit::AutoreleaseTimerCallback, nullptr,
                                  &timer) == noErr)
            g_drainTimer = timer;
    }
    m_queued = true;
    return this;
}

TObject* TObject::CacheObject(TObject* object)
{
    if (!object)
        return nullptr;
    // The array retains what is appended and releases it when Deallocate frees the array, so a
    // cached object lives at least as long as this one. The caller keeps its own reference.
    if (!m_cached)
        m_cached = CFArrayCreateMutable(nullptr, 0, &kObjectArrayCallBacks);
    CFArrayAppendValue(m_cached, object);
    return object;
}

void TObject::Deallocate()
{
    // This and the next check only warn; deallocation goes on.
    if (m_retainCount > 0)
        std::printf("Warning: Trying to deallocate an object with positive retain count\n");
    if (m_queued)
        writeLine(ShortString("Warning: Attempted to manually release an object (") + GetDebugString(false) +
                  ") in the auto-release table!");
    // Entries are set to nil, not erased: this may run inside DumpAutoreleaseTable, which walks by
    // index, and shifting the table would make it skip an entry.
    if (m_autoreleaseEntries > 0) {
        // The drain must never meet this object again once it is freed.
        for (TObject*& entry : g_autoreleaseTable)
            if (entry == this)
                entry = nullptr;
        m_autoreleaseEntries = 0;
        m_queued = false;
    }
    if (m_cached) {
        CFRelease(m_cached);
        m_cached = nullptr;
    }
    if (m_methods) {
        CFRelease(m_methods);
        m_methods = nullptr;
    }
    if (m_properties) {
        CFRelease(m_properties);
        m_properties = nullptr;
    }
    note(this, "* deallocate ", false);
    // The field is cleared before the Release, so code that runs while the delegate is freed finds
    // no delegate here. A delegate held without a retain is left alone.
    if (m_delegate && m_delegateRetained) {
        TObject* delegate = m_delegate;
        m_delegate = nullptr;
        delegate->Release();
    }
    delete this;
}

// --- Properties ------------------------------------------------------------------------------

void TObject::AllocateObjectProperties()
{
    if (!m_properties)
        m_properties = newPropertyDictionary();
}

void TObject::SetTypeProperty(const ShortString& key, CFTypeRef value)
{
    // The typed setters all end here. A nil value does not remove the property: the earlier value
    // stays, and RemoveProperty is the way to clear it.
    if (!value)
        return;
    AllocateObjectProperties();
    CFDictionarySetValue(m_properties, CFSTR(key), value);
}

void TObject::SetIntegerProperty(const ShortString& key, SInt32 value)
{
    SetTypeProperty(key, CFUtilities::CFNumberOf(value));
}

void TObject::SetStringProperty(const ShortString& key, const ShortString& value)
{
    SetTypeProperty(key, CFSTR(value));
}

void TObject::SetBooleanProperty(const ShortString& key, bool value)
{
    SetTypeProperty(key, value ? kCFBooleanTrue : kCFBooleanFalse);
}

void TObject::SetDataProperty(const ShortString& key, UInt32 size, const void* bytes)
{
    SetTypeProperty(key, CFUtilities::CFDataOf(size, bytes));
}

CFTypeRef TObject::GetTypeProperty(const ShortString& key) const
{
    // The value still belongs to the dictionary: a caller that keeps it past a change of the
    // property must retain it.
    return m_properties ? static_cast<CFTypeRef>(CFDictionaryGetValue(m_properties, CFSTR(key))) : nullptr;
}

bool TObject::GetBooleanProperty(const ShortString& key) const
{
    CFTypeRef value = GetTypeProperty(key);
    return CFUtilities::CFBooleanOf(value);
}

ShortString TObject::GetStringProperty(const ShortString& key) const
{
    CFTypeRef value = GetTypeProperty(key);
    return CFUtilities::CFShortStringOf(value);
}

SInt32 TObject::GetIntegerProperty(const ShortString& key) const
{
    CFTypeRef value = GetTypeProperty(key);
    // An absent property reads as -1, the same as a stored -1; ContainsProperty tells them apart.
    if (!value)
        return -1;
    return CFUtilities::CFIntegerOf(value);
}

bool TObject::GetDataProperty(const ShortString& key, void* buffer, UInt32 bufferSize) const
{
    CFTypeRef value = GetTypeProperty(key);
    return CFUtilities::CFDataGetBytes(value, buffer, bufferSize);
}

void TObject::RemoveProperty(const ShortString& key)
{
    if (!m_properties || !CFDictionaryContainsKey(m_properties, CFSTR(key)))
        return;
    CFDictionaryRemoveValue(m_properties, CFSTR(key));
    // Removing the last property drops the dictionary too, so EncodeData then has no properties to
    // write.
    if (CFDictionaryGetCount(m_properties) == 0) {
        CFRelease(m_properties);
        m_properties = nullptr;
    }
}

bool TObject::ContainsProperty(const ShortString& key)
{
    // Makes the dictionary when there is none, so unlike the getters this call can change the
    // object.
    AllocateObjectProperties();
    return CFDictionaryContainsKey(m_properties, CFSTR(key));
}

// --- Methods by name -----------------------------------------------------------------------

void TObject::RegisterMethod(const ShortString& name, TMethod method)
{
    // A nil method is ignored and does not unregister the name. Registering a name again replaces
    // its method.
    if (!method)
        return;
    if (!m_methods)
        m_methods = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kUnretainedValueCallBacks);
    CFDictionarySetValue(m_methods, CFSTR(name), reinterpret_cast<const void*>(method));
}

TMethod TObject::FindMethod(const ShortString& name) const
{
    if (!m_methods)
        return nullptr;
    return reinterpret_cast<TMethod>(const_cast<void*>(CFDictionaryGetValue(m_methods, CFSTR(name))));
}

void* TObject::InvokeMethod(const ShortString& name, void* params)
{
    // A method registered under the name wins, and its result is returned. Otherwise the name and
    // params go to Dispatch, whose answer is dropped, so nil can mean either an unhandled name or
    // a method that returned nil.
    if (TMethod method = FindMethod(name))
        return method(this, params);
    DispatchMessage message{name, params};
    Dispatch(message);
    return nullptr;
}

void* TObject::InvokeMethod(TMethod method, void* params)
{
    return method ? method(this, params) : nullptr;
}

void TObject::InvokeDelegate(const ShortString& name, void* params)
{
    // The method runs on the delegate, with the delegate as its first argument; the sender is
    // known to it only if params carries it. The result is dropped.
    if (m_delegate)
        m_delegate->InvokeMethod(name, params);
}

bool TObject::GetMethodResponse(const ShortString&)
{
    return false;
}

bool TObject::Dispatch(DispatchMessage&)
{
    return false;
}

// --- Delegate ---------------------------------------------------------------------------------

void TObject::SetDelegate(TObject* delegate, bool retain)
{
    // Retain the new delegate first: setting the one already held must not
    // free it when this object holds its last reference.
    if (delegate && retain)
        delegate->Retain();
    // Both fields are switched before the old delegate is released, so code run by that Release
    // sees the new state. Setting a retained delegate of count 1 again takes it to 2 and back to
    // 1.
    TObject* previous = m_delegate;
    const bool previousRetained = m_delegateRetained;
    m_delegate = delegate;
    m_delegateRetained = retain;
    if (previous && previousRetained)
        previous->Release();
}

void TObject::RemoveDelegate()
{
    // Cleared before the Release, for the same reason as in SetDelegate.
    TObject* previous = m_delegate;
    const bool previousRetained = m_delegateRetained;
    m_delegate = nullptr;
    m_delegateRetained = false;
    if (previous && previousRetained)
        previous->Release();
}

// --- Copying -------------------------------------------------------------------------------------

TObject* TObject::Copy(void* params)
{
    TObject* copy = ClassRef().Allocate();
    if (!copy)
        return nullptr;
    // The flag and the params are set before the variables are copied, so both
    // CopyInstanceVariables and Initialize can consult them. CopyOfClass sets neither.
    copy->m_fromCopying = true;
    if (params)
        copy->m_copyParams = params;
    // Copying comes before Initialize, which can then build on the copied values and gives the
    // copy its own count of 1. The caller owns the copy.
    copy->CopyInstanceVariables(this);
    copy->Initialize();
    return copy;
}

TObject* TObject::CopyOfClass(const TObjectClass& cls)
{
    TObject* copy = cls.Allocate();
    if (!copy)
        return nullptr;
    copy->CopyInstanceVariables(this);
    copy->Initialize();
    return copy;
}

// TObject carries nothing over: properties, registered methods, cached objects and the delegate
// stay with the source unless a subclass copies them.
void TObject::CopyInstanceVariables(TObject*) {}

// --- Cocoa ----------------------------------------------------------------------------------------

NSObjectWrapper* TObject::GetCocoaObject()
{
    return NSObjectWrapper::wrapperWithObject(this);
}

UInt64 TObject::GetObjectHandle()
{
    // The serial is drawn on the first request, so objects never asked for a handle take no room
    // in the map, and later requests give the same handle.
    if (!m_handleSerial) {
        // The counter wraps to 0 after 0xFFFFFFFF and stays there, so new objects get no handle
        // while existing ones keep theirs.
        if (g_nextSerial == 0)   // all 2^32 - 1 serials used
            return 0;
        m_handleSerial = g_nextSerial++;
        g_handles.emplace(m_handleSerial, this);
    }
    // With token 0x12345678 and serial 5 the handle is 0x1234567800000005.
    return (static_cast<UInt64>(handleToken()) << 32) | m_handleSerial;
}

// --- Membership and description ------------------------------------------------------------------

bool TObject::IsMember(const TObjectClass& cls) const
{
    return ClassRef().InheritsFrom(cls);
}

bool TObject::IsMember(const ShortString& name) const
{
    // The name is looked up in the registry, so an unregistered one writes a warning and answers
    // false.
    return TObjectUnit::MemberOfClass(this, name);
}

bool TObject::IsMember(const TObject* other) const
{
    // Asks whether this object is of the other's class or a subclass of it; it is not symmetric.
    return other && IsMember(other->ClassRef());
}

ShortString TObject::GetDebugString(bool shortForm) const
{
    // The address takes at least 8 digits (all of a 64-bit one).
    char address[32];
    // Upper-case hex padded with zeros: 0x1A2B gives "00001A2B".
    std::snprintf(address, sizeof address, "%08" PRIXPTR, reinterpret_cast<uintptr_t>(this));
    ShortString text = ClassRef().ClassName() + " (" + address + ")";
    // The long form adds the retain count, as in "TObject (00001A2B) #1".
    if (!shortForm)
        text = text + " #" + ToolboxAll::NSTR(m_retainCount);
    return text;
}

void TObject::Show()
{
    CFStringRef description = CopyDescription();
    CFShow(description);
    if (description)
        CFRelease(description);
}

CFStringRef TObject::CopyDescription()
{
    // The caller owns the string and must release it, as Show does.
    return CFStringCreateWithPascalString(nullptr, GetDebugString(false).pascal(), kCFStringEncodingMacRoman);
}

bool TObject::IsEqual(const TObject* other) const
{
    // Equality is identity here; contents are not compared.
    return other == this;
}

bool TObject::ShowNotes() const
{
    // Matches the exact class name, so a subclass of dTDictionary under another name still writes
    // notes.
    return g_memoryNotes && std::strcmp(ClassRef().Name(), "dTDictionary") != 0;
}

void TObject::InitializeParameter(SInt32, const ParameterType&) {}

// --- Archiving -----------------------------------------------------------------------------------

bool TObject::AllowArchiving()
{
    return true;
}

void TObject::EncodeData(TArchiver* archiver)
{
    // recreate reads this key to find the class, so an object can come back only if its class is
    // registered under this very name.
    archiver->SetStringValue("system.class", ClassRef().ClassName());
    // Properties are written only when m_archiveProperties is set.
    if (m_archiveProperties && m_properties)
        archiver->SetValue("system.objectProperties", m_properties);
}

void TObject::DecodeData(TArchiver* archiver)
{
    // An archive without the key leaves the present properties as they are.
    if (!archiver->ContainsKey("system.objectProperties"))
        return;
    CFTypeRef value = archiver->GetValue("system.objectProperties");
    // An archive can hold a value of another type under this key, so the type is checked before
    // the cast below.
    if (!CFUtilities::CFIsType(value, CFDictionaryGetTypeID())) {
        std::printf(
            "Warning: The archive of a %s holds system.objectProperties that is no dictionary; it was ignored.\n",
            ClassRef().Name());
        return;
    }
    // A mutable copy of its own, so later property changes do not reach the archiver's dictionary.
    // It replaces the old properties as a whole; nothing is merged.
    CFMutableDictionaryRef properties = CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(value));
    if (m_properties)
        CFRelease(m_properties);
    m_properties = properties;
}

TArchiver* TObject::CopyArchive()
{
    TArchiver* archiver = TArchiver::Create();
    // The new archive holds only what EncodeData writes; the caller owns it.
    EncodeData(archiver);
    return archiver;
}

void TObject::ArchiveObject(TArchiver* archiver, const ShortString& key)
{
    // An object that disallows archiving is left out silently, and the key is not written.
    if (!archiver || !AllowArchiving())
        return;
    TArchiver* archive = CopyArchive();
    archiver->SetArchive(key, archive);
    archive->Release();
}

void TObject::ArchiveObject(TArchiver* archiver)
{
    if (!archiver || !AllowArchiving())
        return;
    TArchiver* archive = CopyArchive();
    archiver->AppendArchive(archive);
    archive->Release();
}

void TObject::DecodeAndInitializeFromArchive(TArchiver* archiver, void* params)
{
    // Flag and params are set first so that DecodeData and Initialize can use them. Decoding
    // precedes initialization, which therefore sees the restored values.
    m_fromArchive = true;
    m_initParams = params;
    DecodeData(archiver);
    RequestInitialization();
}

// --- TCFType -------------------------------------------------------------------------------------

void TCFType::Construct(CFTypeRef object)
{
    // Takes over the caller's reference without a retain; Deallocate releases it.
    m_object = object;
    Initialize();
}

void TCFType::Deallocate()
{
    if (m_object) {
        CFRelease(m_object);
        m_object = nullptr;
    }
    inherited::Deallocate();
}

// --- Module routines -------------------------------------------------------------------------------

namespace TObjectUnit {

namespace {

const TObjectClass* findClass(CFStringRef key, const ShortString& name)
{
    // An absent registry gets a warning of its own, apart from that for an unknown name.
    if (!g_classRegistry) {
        writeLine(ShortString("Warning: No classes are registered! The class ") + name + " can not be found.");
        return nullptr;
    }
    const void* cls = key ? CFDictionaryGetValue(g_classRegistry, key) : nullptr;
    if (!cls) {
        writeLine(ShortString("Warning: The class ") + name + " is not registered.");
        return nullptr;
    }
    return static_cast<const TObjectClass*>(cls);
}

// Re-creates the object an archive describes: its class by name, Allocate,
// DecodeData, then Initialize.
TObject* recreate(TArchiver* archive, void* params, const TObjectClass* expected)
{
    if (!archive)
        return nullptr;
    const ShortString name = archive->GetStringValue("system.class");
    // Decoding an object may re-create its children through here again, so the depth counts the
    // calls now in progress. The limit keeps a deeply nested archive from exhausting the stack.
    if (g_archiveDepth >= kMaxArchiveDepth) {
        writeLine(ShortString("Warning: Archives are nested too deeply; the object of class ") + name +
                  " was not re-created.");
        return nullptr;
    }
    const TObjectClass* cls = FindClass(name);
    if (!cls) {
        writeLine(ShortString("Warning: The class ") + name + " is not registered.");
        return nullptr;
    }
    // Checked before Allocate, so an archive of the wrong class creates no object.
    if (expected && !cls->InheritsFrom(*expected)) {
        writeLine(ShortString("Warning: The archived class ") + name + " is not a " + expected->ClassName() +
                  "; nothing was re-created.");
        return nullptr;
    }
    TObject* object = cls->Allocate();
    if (!object)
        return nullptr;
    // Lowers the depth again however the scope is left, even by an exception. It spans the
    // decoding, where nested objects are re-created: the outermost object decodes at depth 1, its
    // child at 2.
    struct DepthGuard {
        DepthGuard() { ++g_archiveDepth; }
        ~DepthGuard() { --g_archiveDepth; }
    } guard;
    object->DecodeAndInitializeFromArchive(archive, params);
    return object;
}

TObject* recreateChild(TArchiver* child, void* params, const TObjectClass* expected)
{
    if (!child)
        return nullptr;
    TObject* object = recreate(child, params, expected);
    // Consumes the caller's reference to the child archive, whether or not an object came of it.
    child->Release();
    return object;
}

}   // namespace

void RegisterClass(const TObjectClass& cls)
{
    RegisterClass(cls.ClassName(), cls);
}

void RegisterClass(const ShortString& name, const TObjectClass& cls)
{
    if (!g_classRegistry)
        g_classRegistry =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kUnretainedValueCallBacks);
    // Adding keeps the class first registered under a name; later ones are ignored. Only the
    // address is stored, so the class object must outlive the registry.
    CFDictionaryAddValue(g_classRegistry, CFSTR(name), &cls);
}

bool ClassRegistered(const ShortString& name)
{
    return g_classRegistry && CFDictionaryContainsKey(g_classRegistry, CFSTR(name));
}

const TObjectClass* FindClass(const ShortString& name)
{
    return findClass(CFSTR(name), name);
}

const TObjectClass* FindClass(CFStringRef name)
{
    return findClass(name, CFStringToShortString(name));
}

TObject* AllocateClass(const ShortString& name)
{
    // The object is allocated but not initialized; that is left to the caller, as
    // TObjectClass::Create does it.
    if (const TObjectClass* cls = FindClass(name))
        return cls->Allocate();
    writeLine(ShortString("Warning: The class ") + name + " is not registered.");
    return nullptr;
}

TObject* AllocateClass(const ShortString& name, const ParameterArray& params)
{
    TObject* object = AllocateClass(name);
    // Parameters are numbered from 1: params[0] arrives with index 1.
    if (object)
        for (size_t i = 0; i < params.size(); ++i)
            object->InitializeParameter(static_cast<SInt32>(i + 1), params[i]);
    return object;
}

bool MemberOfClass(const TObject* object, const TObjectClass& cls)
{
    return object && object->ClassRef().InheritsFrom(cls);
}

bool MemberOfClass(const TObject* object, const ShortString& name)
{
    if (!object)
        return false;
    const TObjectClass* cls = FindClass(name);
    return cls && MemberOfClass(object, *cls);
}

ShortString InstanceVarName(const TObjectClass& cls, const ShortString& name)
{
    // For class TObject and name "count" this gives "TObject.count".
    return cls.ClassName() + "." + name;
}

TObject* Transform(TObject* object, const TObjectClass& cls)
{
    if (!object)
        return nullptr;
    // Makes a new object and leaves the source as it was. What it carries over is up to the
    // CopyInstanceVariables of the target class.
    TObject* copy = object->CopyOfClass(cls);
    return copy ? copy->Autorelease() : nullptr;
}

CFTypeRef CFAutoreleaseType(CFTypeRef object)
{
    if (!object)
        return nullptr;
    // The wrapper takes over the caller's reference and releases it when the drain frees the
    // wrapper. Until then the returned object stays usable.
    TCFType::Create(object)->Autorelease();
    return object;
}

void ToggleMemoryNotes()
{
    g_memoryNotes = !g_memoryNotes;
}

bool MemoryNotesEnabled()
{
    return g_memoryNotes;
}

void DumpAutoreleaseTable()
{
    // By index, re-reading the size: a Release may queue more objects, and
    // they are released by this same pass. A freed object's entries are nil.
    for (size_t i = 0; i < g_autoreleaseTable.size(); ++i) {
        TObject* object = g_autoreleaseTable[i];
        if (!object)
            continue;
        // Emptied before the Release, which may free the object. The Release may also queue
        // objects and so move the table's storage, which is why entries are reached by index and
        // no reference is held across it.
        g_autoreleaseTable[i] = nullptr;
        TObjectAccess::Dequeue(object);
        object->Release();
    }
    g_autoreleaseTable.clear();
}

void AutoreleaseTimerCallback(EventLoopTimerRef, void*)
{
    // Drains before the timer is dropped: objects queued during the pass are released by it, and
    // as g_drainTimer is still set they install no second timer.
    DumpAutoreleaseTable();
    if (g_drainTimer) {
        RemoveEventLoopTimer(g_drainTimer);
        g_drainTimer = nullptr;
    }
}

size_t AutoreleaseTableCount()
{
    size_t count = 0;
    // Entries blanked by a drain or a deallocation do not count; an object queued twice counts
    // twice.
    for (TObject* entry : g_autoreleaseTable)
        if (entry)
            ++count;
    return count;
}

bool AutoreleaseDrainPending()
{
    return g_drainTimer != nullptr;
}

const void* ObjectRetainCallback(CFAllocatorRef, const void* value)
{
    if (value)
        static_cast<TObject*>(const_cast<void*>(value))->Retain();
    return value;
}

void ObjectReleaseCallback(CFAllocatorRef, const void* value)
{
    if (value)
        static_cast<TObject*>(const_cast<void*>(value))->Release();
}

const void* RetainCallback(CFAllocatorRef, const void* value)
{
    // Takes no reference; the tables that use it have no release callback to match.
    return value;
}

TObject* AllocateFromArchive(TArchiver* archiver, void* params)
{
    // The archiver stays the caller's and is not released here, unlike the child archives given to
    // recreateChild.
    return recreate(archiver, params, nullptr);
}

TObject* AllocateFromArchive(TArchiver* archiver, const ShortString& key, void* params)
{
    return archiver ? recreateChild(archiver->CopyArchive(key), params, nullptr) : nullptr;
}

TObject* AllocateFromArchive(TArchiver* archiver, UInt32 index, void* params)
{
    // CopyArchive takes a signed index; without this check 0x80000000 would reach it as a negative
    // number.
    if (!archiver || index > static_cast<UInt32>(INT32_MAX))
        return nullptr;
    return recreateChild(archiver->CopyArchive(static_cast<SInt32>(index)), params, nullptr);
}

TObject* AllocateFromDictionary(CFDictionaryRef dictionary, void* params)
{
    return recreateChild(TArchiver::CreateWithDictionary(dictionary), params, nullptr);
}

TObject* AllocateFromXMLData(CFDataRef data, void* params)
{
    return recreateChild(TArchiver::CreateWithXMLData(data), params, nullptr);
}

namespace {

TObject* recreateFromFile(TArchiver* file, const ShortString& key, void* params, SInt32* status)
{
    const SInt32 loaded = file->Load();
    // The load status is reported even when loading fails; the result is then nil.
    if (status)
        *status = loaded;
    TObject* object = nullptr;
    if (loaded == 0) {
        // A child archive under the key is preferred. Failing that, the key "system.class" stands
        // for the file's top level, which is then itself the object's archive.
        if (TArchiver* child = file->CopyArchive(key))
            object = recreateChild(child, params, nullptr);
        else if (key == ShortString("system.class"))
            object = recreate(file, params, nullptr);
    }
    // The file archiver is owned by this routine and released on success and failure alike.
    file->Release();
    return object;
}

}   // namespace

TObject* AllocateFromArchive(const FSRef& file, const ShortString& key, void* params, SInt32* status)
{
    return recreateFromFile(TArchiver::CreateWithFile(file), key, params, status);
}

TObject* AllocateFromArchiveFile(CFStringRef path, const ShortString& key, void* params, SInt32* status)
{
    return recreateFromFile(TArchiver::CreateWithPath(path), key, params, status);
}

TObject* AllocateFromArchiveOf(const TObjectClass& expected, TArchiver* archiver, void* params)
{
    return recreate(archiver, params, &expected);
}

TObject* AllocateFromArchiveOf(const TObjectClass& expected, TArchiver* archiver, const ShortString& key, void* params)
{
    return archiver ? recreateChild(archiver->CopyArchive(key), params, &expected) : nullptr;
}

TObject* AllocateFromArchiveOf(const TObjectClass& expected, TArchiver* archiver, UInt32 index, void* params)
{
    if (!archiver || index > static_cast<UInt32>(INT32_MAX))
        return nullptr;
    return recreateChild(archiver->CopyArchive(static_cast<SInt32>(index)), params, &expected);
}

TObject* FindObjectByHandle(UInt64 handle)
{
    // A handle with another token is refused before its serial is looked at, since the same serial
    // may be in use here for an unrelated object.
    if (static_cast<UInt32>(handle >> 32) != handleToken())
        return nullptr;
    // The cast keeps the low 32 bits, the serial. The object found is not retained for the caller.
    auto found = g_handles.find(static_cast<UInt32>(handle));
    return found == g_handles.end() ? nullptr : found->second;
}

void Initialize()
{
    // Also brings the registry into being if no class was registered before.
    RegisterClass(TObject::Class());
}

}   // namespace TObjectUnit
