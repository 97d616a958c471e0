// TObjectUnit: the root class of the system's own object model and the
// process-wide services it relies on: reference counting with deferred release
// on the next main-loop pass, per-object properties, methods called by name, a
// delegate, copying, archive hooks and the class registry.
//
// TObject is not an NSObject: its retain count is a plain 32-bit integer and
// everything here runs on the main thread. Ownership: what Create, Allocate,
// Copy, CopyOfClass and the Copy... operations return belongs to the caller
// (retain count 1); what Instance and Transform return is autoreleased; Get
// operations hand out no retain.
//
// Declaring a class takes one line in its body and nothing in the .cpp:
//
//     class TArray : public TObject {
//         T_CLASS(TArray, TObject)
//     public:
//         void Initialize() override;
//     protected:
//         void Construct(CFArrayRef source);   // a constructor with arguments
//     };
//
// T_CLASS gives the class reference `Class()`, the virtual `ClassRef()` of an
// object, `inherited` (the parent), and the typed factories `Create()`,
// `Allocate()` and `Instance()`; what follows it is private until an access
// specifier. A class that archives name is registered by its module's start-up
// routine: TObjectUnit::RegisterClass(TName::Class()). A constructor with
// arguments is a `Construct(...)` member that sets up the new object and ends
// by calling `Initialize()`; `Create(arguments...)` of any class allocates an
// object of exactly that class and runs the Construct overload that fits, so
// constructors are inherited as the object model expects (a subclass that
// declares Construct overloads of its own adds `using Parent::Construct;` to
// keep the inherited ones). A class with pure virtual members is abstract: its
// factories answer nil after a warning line.
#pragma once

#include "Platform/Carbon/CarbonEvents.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Units/Utilities/ToolboxAll.h"

#include <concepts>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class TObject;
class TArchiver;
class NSObjectWrapper;
struct FSRef;

// --- Class references ----------------------------------------------------------

// Stands for TObject or one of its subclasses: its name, its parent, and the
// class-level factories that make an instance of exactly that class.
class TObjectClass {
public:
    constexpr TObjectClass(const char* name, const TObjectClass* parent) : m_name(name), m_parent(parent) {}
    TObjectClass(const TObjectClass&) = delete;
    TObjectClass& operator=(const TObjectClass&) = delete;

    const char* Name() const { return m_name; }
    ShortString ClassName() const { return ShortString(m_name); }
    const TObjectClass* ClassParent() const { return m_parent; }
    // A class inherits from itself.
    bool InheritsFrom(const TObjectClass& other) const;

    // Retain count 1, not initialized; writes the "* alloc " note. nil, after a
    // warning line, for an abstract class.
    virtual TObject* Allocate() const = 0;
    // Allocate, then Initialize.
    virtual TObject* Create() const;
    // Create, then Autorelease.
    virtual TObject* Instance() const;

protected:
    ~TObjectClass() = default;

private:
    const char* m_name;
    const TObjectClass* m_parent;
};

namespace TObjectDetail {

TObject* NoteAllocation(TObject* object);

// T, named through a template argument so that a use inside a template waits
// for the instantiation (Create(arguments...) finds Construct only then).
template <class T, class>
struct Dependent {
    using type = T;
};
void WarnAbstractAllocation(const TObjectClass& cls);

// The one class reference of T (made by T_CLASS).
template <class T>
class ClassOf final : public TObjectClass {
public:
    using TObjectClass::TObjectClass;

    TObject* Allocate() const override
    {
        if constexpr (std::is_abstract_v<T>) {
            WarnAbstractAllocation(*this);
            return nullptr;
        } else {
            return NoteAllocation(new T());
        }
    }
};

}   // namespace TObjectDetail

// A class reference known to stand for Base or a descendant (TArrayClass,
// TDictionaryClass): made from `Derived::Class()`, checked when compiled.
template <class Base>
class TClassRef {
public:
    template <class Derived>
    requires std::derived_from<Derived, Base> TClassRef(const TObjectDetail::ClassOf<Derived>& cls) : m_class(&cls) {}

    const TObjectClass& Get() const { return *m_class; }
    Base* Allocate() const { return static_cast<Base*>(m_class->Allocate()); }
    Base* Create() const { return static_cast<Base*>(m_class->Create()); }
    Base* Instance() const { return static_cast<Base*>(m_class->Instance()); }

private:
    const TObjectClass* m_class;
};

// In the body of every class derived from TObject: T_CLASS(TName, TParent).
// The class is named through Self wherever a macro argument would stand bare
// before `*`, where it cannot take parentheses.
#define T_CLASS(Name, Parent)                                                                                          \
public:                                                                                                                \
    using Self = Name;                                                                                                 \
    using inherited = Parent;                                                                                          \
    static const ::TObjectDetail::ClassOf<Name>& Class()                                                               \
    {                                                                                                                  \
        static const ::TObjectDetail::ClassOf<Name> cls(#Name, &Parent::Class());                                      \
        return cls;                                                                                                    \
    }                                                                                                                  \
    const ::TObjectClass& ClassRef() const override                                                                    \
    {                                                                                                                  \
        return Class();                                                                                                \
    }                                                                                                                  \
    static Self* Allocate()                                                                                            \
    {                                                                                                                  \
        return static_cast<Self*>(Class().Allocate());                                                                 \
    }                                                                                                                  \
    static Self* Create()                                                                                              \
    {                                                                                                                  \
        return static_cast<Self*>(Class().Create());                                                                   \
    }                                                                                                                  \
    template <class A0, class... A>                                                                                    \
    static Self* Create(A0&& first, A&&... rest)                                                                       \
    {                                                                                                                  \
        typename ::TObjectDetail::Dependent<Name, A0>::type* object = Allocate();                                      \
        if (object)                                                                                                    \
            object->Construct(std::forward<A0>(first), std::forward<A>(rest)...);                                      \
        return object;                                                                                                 \
    }                                                                                                                  \
    static Self* Instance()                                                                                            \
    {                                                                                                                  \
        return static_cast<Self*>(Class().Instance());                                                                 \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    friend class ::TObjectDetail::ClassOf<Name>;

// --- Records ---------------------------------------------------------------------

// One initialization parameter (AllocateClass with a parameter list).
struct ParameterType {
    SInt32 integer = 0;
    ShortString string;
    void* pointer = nullptr;
    bool flag = false;
};
using ParameterArray = std::vector<ParameterType>;

// What a named handler receives (InvokeMethod, second step of the lookup).
struct DispatchMessage {
    ShortString name;
    void* params = nullptr;
};

// A method called by name: code of the object's class, called with the object
// and an untyped parameters pointer, returning an untyped pointer.
using TMethod = void* (*)(TObject* self, void* params);

namespace TObjectDetail {

template <auto Member>
struct MethodThunk;

template <class C, class R, class... A>
void* CallMember(C* self, R (C::*member)(A...), void* params)
{
    static_assert(sizeof...(A) <= 1, "a method takes at most the parameters pointer");
    if constexpr (sizeof...(A) == 0) {
        if constexpr (std::is_void_v<R>) {
            (self->*member)();
            return nullptr;
        } else {
            static_assert(std::is_pointer_v<R>, "a method answers a pointer or nothing");
            return const_cast<void*>(static_cast<const void*>((self->*member)()));
        }
    } else {
        using P = std::tuple_element_t<0, std::tuple<A...>>;
        static_assert(std::is_pointer_v<P>, "the parameters arrive as a pointer");
        if constexpr (std::is_void_v<R>) {
            (self->*member)(static_cast<P>(params));
            return nullptr;
        } else {
            static_assert(std::is_pointer_v<R>, "a method answers a pointer or nothing");
            return const_cast<void*>(static_cast<const void*>((self->*member)(static_cast<P>(params))));
        }
    }
}

// A member function of C as a TMethod. The object is checked to be a C: a
// method handed to an object of another class answers nil and does nothing.
template <class C, class R, class... A, R (C::*Member)(A...)>
struct MethodThunk<Member> {
    static void* Call(TObject* self, void* params)
    {
        C* object = dynamic_cast<C*>(self);
        return object ? CallMember(object, Member, params) : nullptr;
    }
};

}   // namespace TObjectDetail

// The TMethod of a member function: TMethodOf<&TScriptInstance::GetScript>.
template <auto Member>
inline constexpr TMethod TMethodOf = &TObjectDetail::MethodThunk<Member>::Call;

// --- The property interface --------------------------------------------------------

// TObject's property operations as an interface (found with dynamic_cast, or
// TObject::QueryInterface<IObjectProperties>()). It holds no reference count.
class IObjectProperties {
public:
    static constexpr const char* kInterfaceName = "IObjectProperties";

    virtual void SetTypeProperty(const ShortString& key, CFTypeRef value) = 0;
    virtual void SetIntegerProperty(const ShortString& key, SInt32 value) = 0;
    virtual void SetStringProperty(const ShortString& key, const ShortString& value) = 0;
    virtual void SetBooleanProperty(const ShortString& key, bool value) = 0;
    virtual void SetDataProperty(const ShortString& key, UInt32 size, const void* bytes) = 0;
    virtual CFTypeRef GetTypeProperty(const ShortString& key) const = 0;
    virtual bool GetBooleanProperty(const ShortString& key) const = 0;
    virtual ShortString GetStringProperty(const ShortString& key) const = 0;
    virtual SInt32 GetIntegerProperty(const ShortString& key) const = 0;
    virtual bool GetDataProperty(const ShortString& key, void* buffer, UInt32 bufferSize) const = 0;
    virtual void RemoveProperty(const ShortString& key) = 0;
    virtual bool ContainsProperty(const ShortString& key) = 0;

protected:
    ~IObjectProperties() = default;
};

// --- TObject -------------------------------------------------------------------------

class TObject : public IObjectProperties {
public:
    using inherited = void;
    static const TObjectDetail::ClassOf<TObject>& Class();
    virtual const TObjectClass& ClassRef() const { return Class(); }
    static TObject* Allocate() { return Class().Allocate(); }
    static TObject* Create() { return Class().Create(); }
    static TObject* Instance() { return Class().Instance(); }

    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    // --- Lifetime
    // Sets the retain count to 1 and the initialized flag. An override calls
    // the inherited one first.
    virtual void Initialize();
    // Initialize unless the object is already initialized.
    void RequestInitialization();
    bool IsInitialized() const { return m_initialized; }
    TObject* Retain();
    // One less; at 0 or below the object is deallocated.
    virtual void Release();
    // Queues one Release for the next pass of the main loop.
    TObject* Autorelease();
    bool IsAutoreleasing() const { return m_queued; }
    SInt32 GetRetainCount() const { return m_retainCount; }
    void SetRetainCount(SInt32 count) { m_retainCount = count; }
    // Keeps the object alive (retained) until this one is deallocated; answers it.
    TObject* CacheObject(TObject* object);

    // --- Properties (IObjectProperties)
    // The value must not be nil (nil is ignored).
    void SetTypeProperty(const ShortString& key, CFTypeRef value) override;
    void SetIntegerProperty(const ShortString& key, SInt32 value) override;
    void SetStringProperty(const ShortString& key, const ShortString& value) override;
    void SetBooleanProperty(const ShortString& key, bool value) override;
    void SetDataProperty(const ShortString& key, UInt32 size, const void* bytes) override;
    // nil when absent.
    CFTypeRef GetTypeProperty(const ShortString& key) const override;
    // false when absent or the false constant; true for any other value.
    bool GetBooleanProperty(const ShortString& key) const override;
    // Empty when absent or not a string.
    ShortString GetStringProperty(const ShortString& key) const override;
    // -1 when absent; 0 for a number not exactly a 32-bit integer, or a value
    // that is no number.
    SInt32 GetIntegerProperty(const ShortString& key) const override;
    // Copies the stored bytes into the buffer and answers true. false, and
    // nothing copied, when absent, not data, or longer than bufferSize.
    bool GetDataProperty(const ShortString& key, void* buffer, UInt32 bufferSize) const override;
    template <class Record>
    requires std::is_trivially_copyable_v<Record>
    bool GetDataProperty(const ShortString& key, Record& record) const
    {
        return GetDataProperty(key, &record, sizeof(Record));
    }
    // Removes the key; an emptied dictionary is released.
    void RemoveProperty(const ShortString& key) override;
    // Makes the dictionary when there is none.
    bool ContainsProperty(const ShortString& key) override;
    void AllocateObjectProperties();
    // The property dictionary itself, or nil.
    CFMutableDictionaryRef GetObjectProperties() const { return m_properties; }
    void SetObjectPropertiesArchivable(bool flag) { m_archiveProperties = flag; }
    bool GetObjectPropertiesArchivable() const { return m_archiveProperties; }

    template <class Interface>
    Interface* QueryInterface()
    {
        return dynamic_cast<Interface*>(this);
    }

    // --- Methods by name. The table belongs to the object, not its class.
    void RegisterMethod(const ShortString& name, TMethod method);
    void RegisterVoidMethod(const ShortString& name, TMethod method) { RegisterMethod(name, method); }
    // A member function: RegisterMethod<&TScriptInstance::GetScript>("GetScript").
    template <auto Member>
    void RegisterMethod(const ShortString& name)
    {
        RegisterMethod(name, TMethodOf<Member>);
    }
    TMethod FindMethod(const ShortString& name) const;
    bool IsMethodRegistered(const ShortString& name) const { return FindMethod(name) != nullptr; }
    // The registered method's result; otherwise the named handlers get a
    // DispatchMessage (Dispatch), and the result is nil.
    void* InvokeMethod(const ShortString& name, void* params = nullptr);
    void* InvokeMethod(TMethod method, void* params = nullptr);
    // InvokeMethod on the delegate, result dropped; nothing without a delegate.
    void InvokeDelegate(const ShortString& name, void* params = nullptr);
    virtual bool GetMethodResponse(const ShortString& name);

    // --- Delegate
    void SetDelegate(TObject* delegate, bool retain = true);
    TObject* ObjectDelegate() const { return m_delegate; }
    void RemoveDelegate();

    // --- Copying: a new object of the same class (the caller owns it).
    TObject* Copy(void* params = nullptr);
    // A new object of the given class with this object's state; the caller owns it.
    TObject* CopyOfClass(const TObjectClass& cls);
    void SetCopyParameters(void* params) { m_copyParams = params; }
    void* GetCopyParameters() const { return m_copyParams; }
    bool DidInitializeFromCopying() const { return m_fromCopying; }

    // --- Cocoa
    // A new wrapper of the object (NSObjectWrapper.h), autoreleased in the
    // current Cocoa pool (not the drain of this unit).
    NSObjectWrapper* GetCocoaObject();
    // The object's process-local handle, issued on first use and never reused:
    // it names this object while it lives (TObjectUnit::FindObjectByHandle) and
    // nothing after, nor in another process. 0 when no handle can be issued.
    UInt64 GetObjectHandle();

    // --- Membership and description
    bool IsMember(const TObjectClass& cls) const;
    bool IsMember(const ShortString& name) const;   // the class must be registered
    bool IsMember(const TObject* other) const;
    ShortString GetDebugString() const { return GetDebugString(false); }
    // Short: "TName (ADDRESS)"; long: the short form, " #", the retain count.
    ShortString GetDebugString(bool shortForm) const;
    virtual void Show();
    virtual CFStringRef CopyDescription();   // +1
    virtual bool IsEqual(const TObject* other) const;
    bool ShowNotes() const;
    virtual void InitializeParameter(SInt32 index, const ParameterType& parameter);

    // --- Archiving (the keyed archiver, TArchiverUnit)
    virtual bool AllowArchiving();
    // Writes "system.class" and, when archivable, "system.objectProperties".
    // An override calls the inherited one first.
    virtual void EncodeData(TArchiver* archiver);
    // Takes a dictionary under "system.objectProperties" as the new property
    // dictionary. An override calls the inherited one first.
    virtual void DecodeData(TArchiver* archiver);
    // A new archiver filled by EncodeData; the caller releases it.
    TArchiver* CopyArchive();
    // Stores the archive under the key, or appends it to the child list.
    void ArchiveObject(TArchiver* archiver, const ShortString& key);
    void ArchiveObject(TArchiver* archiver);
    // DecodeData, then RequestInitialization.
    void DecodeAndInitializeFromArchive(TArchiver* archiver, void* params);
    void* GetInitializationParameters() const { return m_initParams; }
    bool DidInitializeFromArchive() const { return m_fromArchive; }

    // Releases the object's state and frees it. Called by the Release that
    // brings the count to 0 (a direct call warns about a positive count). An
    // override releases its own state and calls the inherited one last.
    virtual void Deallocate();
    // Copies the source's fields of this class; the source may be of another
    // class (CopyOfClass), so an override checks it with dynamic_cast. An
    // override calls the inherited one first.
    virtual void CopyInstanceVariables(TObject* source);

protected:
    TObject() = default;
    virtual ~TObject();

    // The named handlers: an override that handles message.name does so and
    // answers true, otherwise answers the inherited result. None in TObject.
    virtual bool Dispatch(DispatchMessage& message);

private:
    friend class TObjectDetail::ClassOf<TObject>;
    friend struct TObjectAccess;

    CFMutableDictionaryRef m_methods = nullptr;
    CFMutableDictionaryRef m_properties = nullptr;
    CFMutableArrayRef m_cached = nullptr;
    bool m_queued = false;
    SInt32 m_retainCount = 1;
    bool m_initialized = false;
    bool m_fromArchive = false;
    bool m_fromCopying = false;
    void* m_initParams = nullptr;
    void* m_copyParams = nullptr;
    TObject* m_delegate = nullptr;
    bool m_archiveProperties = false;
    bool m_delegateRetained = false;
    // Entries of this object in the autorelease table, so that deallocating
    // a queued object can take them out and the drain never meets it freed.
    SInt32 m_autoreleaseEntries = 0;
    // The serial part of the object's handle; 0 until one is issued.
    UInt32 m_handleSerial = 0;
};

// --- TCFType -------------------------------------------------------------------------

// Lets a CoreFoundation object take part in autorelease: owns one reference.
class TCFType : public TObject {
    T_CLASS(TCFType, TObject)
public:
    CFTypeRef GetCFObject() const { return m_object; }
    void Deallocate() override;

protected:
    // Create(object): takes over the caller's reference (no extra retain),
    // then Initialize.
    void Construct(CFTypeRef object);

private:
    CFTypeRef m_object = nullptr;
};

// --- Module routines -------------------------------------------------------------------

namespace TObjectUnit {

// Registers the class under its own name, or the given one. The first
// registration of a name stays.
void RegisterClass(const TObjectClass& cls);
void RegisterClass(const ShortString& name, const TObjectClass& cls);
bool ClassRegistered(const ShortString& name);
// The registered class, or nil after a warning line.
const TObjectClass* FindClass(const ShortString& name);
const TObjectClass* FindClass(CFStringRef name);
// Allocate of the registered class (no Initialize); nil after warning lines.
TObject* AllocateClass(const ShortString& name);
// The same, then InitializeParameter(index from 1, element) for each element.
TObject* AllocateClass(const ShortString& name, const ParameterArray& params);
bool MemberOfClass(const TObject* object, const TObjectClass& cls);
bool MemberOfClass(const TObject* object, const ShortString& name);
// "TName.name", cut to 255 bytes.
ShortString InstanceVarName(const TObjectClass& cls, const ShortString& name);
// object.CopyOfClass(cls), autoreleased.
TObject* Transform(TObject* object, const TObjectClass& cls);

// Releases what the variable holds and stores the object without retaining it.
template <class T, class U>
requires std::derived_from<T, TObject> && std::convertible_to<U*, T*>
void AssignObject(T*& variable, U* object)
{
    if (variable)
        variable->Release();
    variable = object;
}

// Releases the variable's object (when not nil) and sets the variable to nil.
template <class T>
requires std::derived_from<T, TObject>
void ReleaseObject(T*& variable)
{
    if (T* object = variable) {
        variable = nullptr;
        object->Release();
    }
}

// Stores the object in the variable, retained, and releases what the variable
// held. The new object is retained first, so storing the object the variable
// already holds keeps it alive even when that is its last reference.
template <class T, class U>
requires std::derived_from<T, TObject> && std::convertible_to<U*, T*>
void RetainObject(T*& variable, U* object)
{
    T* incoming = object;
    if (incoming)
        incoming->Retain();
    ReleaseObject(variable);
    variable = incoming;
}

// For a CF object the caller owns: released on the next drain. nil is answered
// at once and nothing is queued.
CFTypeRef CFAutoreleaseType(CFTypeRef object);
template <class T>
requires std::convertible_to<T, CFTypeRef> T CFAutorelease(T object)
{
    CFAutoreleaseType(object);
    return object;
}

using ToolboxAll::CFRelease;

void ToggleMemoryNotes();
bool MemoryNotesEnabled();

// The drain: releases every queued object, including those queued meanwhile.
void DumpAutoreleaseTable();
// The drain timer's handler: the drain, then the timer is removed.
void AutoreleaseTimerCallback(EventLoopTimerRef timer, void* userData);
// Entries waiting in the autorelease table, and whether a drain is pending.
size_t AutoreleaseTableCount();
bool AutoreleaseDrainPending();

// Container callbacks: Retain and Release of TObject elements; a retain that
// hands the element back unchanged.
const void* ObjectRetainCallback(CFAllocatorRef allocator, const void* value);
void ObjectReleaseCallback(CFAllocatorRef allocator, const void* value);
const void* RetainCallback(CFAllocatorRef allocator, const void* value);

// --- Re-creating objects from archives (TArchiverUnit). Each answers a new
// object with retain count 1, or nil: an unregistered class name, a missing
// archive, nesting deeper than kMaxArchiveDepth, or a class that is not the
// expected one (the Of forms; a warning line) give nil.
constexpr int kMaxArchiveDepth = 256;
TObject* AllocateFromArchive(TArchiver* archiver, void* params = nullptr);
TObject* AllocateFromArchive(TArchiver* archiver, const ShortString& key, void* params = nullptr);
TObject* AllocateFromArchive(TArchiver* archiver, UInt32 index, void* params);
TObject* AllocateFromDictionary(CFDictionaryRef dictionary, void* params);
TObject* AllocateFromXMLData(CFDataRef data, void* params);
// The archive of the file (a file reference, or a POSIX path); the key
// "system.class" takes the file's top level as the archive, another key its
// child archive. status (may be nil) receives the result of TArchiver::Load.
TObject* AllocateFromArchive(const FSRef& file, const ShortString& key = "system.class", void* params = nullptr,
                             SInt32* status = nullptr);
TObject* AllocateFromArchiveFile(CFStringRef path, const ShortString& key = "system.class", void* params = nullptr,
                                 SInt32* status = nullptr);

// The same, refusing with a warning line (and nil) an archive whose class does
// not descend from `expected`, before anything is decoded.
TObject* AllocateFromArchiveOf(const TObjectClass& expected, TArchiver* archiver, void* params = nullptr);
TObject* AllocateFromArchiveOf(const TObjectClass& expected, TArchiver* archiver, const ShortString& key,
                               void* params = nullptr);
TObject* AllocateFromArchiveOf(const TObjectClass& expected, TArchiver* archiver, UInt32 index, void* params);
template <class T, class... A>
T* AllocateFromArchiveAs(TArchiver* archiver, A&&... args)
{
    return static_cast<T*>(AllocateFromArchiveOf(T::Class(), archiver, std::forward<A>(args)...));
}

// The live object a handle of GetObjectHandle names; nil for 0, for a handle
// of an object since deallocated, and for one made by another process.
TObject* FindObjectByHandle(UInt64 handle);

// Start-up: registers TObject under "TObject".
void Initialize();

}   // namespace TObjectUnit
