// The one object model behind both CoreFoundation and Foundation.
//
// Every CF type is an NSObject, as toll-free bridging makes them on the Mac:
// CFTypeRef is `const NSObject*` and CFRetain/CFRelease call retain/release.
// "alloc/init" is `new T(...)`, which hands back an object with a retain
// count of 1 owned by the caller; convenience factories hand back an
// autoreleased object. Selectors are interned names looked up in per-class
// method tables, so `performSelector` and `respondsToSelector` work on what a
// class registered with NS_METHOD in its .cpp.
#pragma once

#include "Platform/CoreFoundation/MacTypes.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

class NSObject;
class NSString;
class NSClass;

using id = NSObject*;
using Class = const NSClass*;

// Interned selector. Two SELs are equal exactly when their names are.
class NSSelector {
public:
    explicit NSSelector(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};
using SEL = const NSSelector*;

SEL sel_registerName(const char* name);
const char* sel_getName(SEL sel);
SEL NSSelectorFromString(const NSString* name);
NSString* NSStringFromSelector(SEL sel);   // autoreleased

// A method callable by name: receiver and up to two object arguments.
using IMP = id (*)(id self, id arg1, id arg2);

struct NSMethodEntry {
    const char* selector;
    IMP imp;
};

// The class object: name, superclass and method table.
class NSClass {
public:
    NSClass(const char* name, Class superclass, std::initializer_list<NSMethodEntry> methods);

    const char* name() const { return m_name; }
    Class superclass() const { return m_superclass; }
    IMP lookup(SEL sel) const;   // walks the superclass chain
    bool isSubclassOfClass(Class other) const;   // a class is a subclass of itself
    NSString* className() const;   // autoreleased

    // Adds a method after construction (the owning class's .cpp does this once).
    void addMethod(SEL sel, IMP imp);

private:
    const char* m_name;
    Class m_superclass;
    std::unordered_map<SEL, IMP> m_methods;
};

Class NSClassFromString(const NSString* name);
Class NSClassFromName(const char* name);
NSString* NSStringFromClass(Class cls);   // autoreleased

class NSObject {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    static Class classObject();
    virtual Class getClass() const;
    NSString* className() const;   // autoreleased

    // Reference counting. An object made with `new` starts at 1.
    id retain();
    void release();
    id autorelease();   // into the innermost NSAutoreleasePool of this thread
    NSUInteger retainCount() const;
    // Constant objects (interned strings, kCFNull, booleans) ignore retain and release.
    void makeImmortal();
    bool isImmortal() const;

    virtual BOOL isEqual(const NSObject* other) const;
    virtual NSUInteger hash() const;
    NSString* description() const;   // autoreleased
    virtual NSString* copyDescription() const;   // +1; what description and CFCopyDescription answer
    virtual CFTypeID cfTypeID() const;

    BOOL isKindOfClass(Class cls) const;
    BOOL isMemberOfClass(Class cls) const;
    BOOL respondsToSelector(SEL sel) const;
    static BOOL instancesRespondToSelector(Class cls, SEL sel);

    // Raises NSInvalidArgumentException for a selector the class does not answer.
    id performSelector(SEL sel);
    id performSelector(SEL sel, id arg);
    id performSelector(SEL sel, id arg1, id arg2);

    // Deferred and cross-thread performs (the run loop's). The receiver and the
    // argument are retained until the perform has run.
    // On the main thread with `wait`, runs at once; otherwise at the main loop's
    // next pass, blocking the caller until then when `wait` is set.
    void performSelectorOnMainThread(SEL sel, id arg, BOOL wait);
    // On a new thread of its own; what it throws is caught and reported there.
    void performSelectorInBackground(SEL sel, id arg);
    // A one-shot timer on the current (main) run loop.
    void performSelector(SEL sel, id arg, double afterDelay);
    static void cancelPreviousPerformRequestsWithTarget(id target);
    static void cancelPreviousPerformRequestsWithTarget(id target, SEL sel, id arg);

protected:
    virtual ~NSObject();
    // Called when the count reaches zero; an override releases its own state
    // and ends with NSObject::dealloc(), which frees the object.
    virtual void dealloc();

private:
    static constexpr int32_t kImmortal = INT32_MAX / 2;
    std::atomic<int32_t> m_retainCount{1};
};

// Typed helpers for platform code and tests: they keep the pointer's type.
template <class T>
T* NSRetain(T* object)
{
    if (object)
        const_cast<std::remove_const_t<T>*>(object)->retain();
    return object;
}

template <class T>
T* NSAutorelease(T* object)
{
    if (object)
        const_cast<std::remove_const_t<T>*>(object)->autorelease();
    return object;
}

template <class T>
void NSRelease(T* object)
{
    if (object)
        const_cast<std::remove_const_t<T>*>(object)->release();
}

// The platform's exception: a name and a reason. `raise` throws it as a C++
// exception; nothing throws across a thread boundary or a C callback.
class NSException : public std::exception {
public:
    NSException(std::string name, std::string reason) : m_name(std::move(name)), m_reason(std::move(reason)) {}
    [[noreturn]] static void raise(const std::string& name, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    [[noreturn]] void raise() const { throw *this; }
    const std::string& name() const { return m_name; }
    const std::string& reason() const { return m_reason; }
    const char* what() const noexcept override { return m_reason.c_str(); }

private:
    std::string m_name;
    std::string m_reason;
};

extern const char* const NSInvalidArgumentException;
extern const char* const NSRangeException;
extern const char* const NSInternalInconsistencyException;
extern const char* const NSGenericException;

// --- Class declaration macros ------------------------------------------------
//
// In the class body:   NS_DECLARE_CLASS(NSString, NSObject)
// In the .cpp:         NS_DEFINE_CLASS(NSString, NSObject, NS_METHOD(NSString, "length", length), ...)

#define NS_DECLARE_CLASS(Name, Super)                                                                                  \
public:                                                                                                                \
    using super = Super;                                                                                               \
    static Class classObject();                                                                                        \
    Class getClass() const override;                                                                                   \
                                                                                                                       \
private:

#define NS_DEFINE_CLASS(Name, Super, ...)                                                                              \
    Class Name::classObject()                                                                                          \
    {                                                                                                                  \
        static const NSClass cls(#Name, Super::classObject(), {__VA_ARGS__});                                          \
        return &cls;                                                                                                   \
    }                                                                                                                  \
    Class Name::getClass() const                                                                                       \
    {                                                                                                                  \
        return Name::classObject();                                                                                    \
    }                                                                                                                  \
    [[maybe_unused]] static const Class kRegistered_##Name = Name::classObject();

#define NS_METHOD(Name, selector, member)                                                                              \
    NSMethodEntry                                                                                                      \
    {                                                                                                                  \
        selector, &::NSObjectDetail::Thunk<&Name::member>::call                                                        \
    }

namespace NSObjectDetail {

template <class T>
T argument(id value)
{
    static_assert(std::is_pointer_v<T>, "methods called by name take object arguments");
    using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
    return static_cast<T>(static_cast<Pointee*>(value));
}

template <class R>
id result(R value)
{
    if constexpr (std::is_pointer_v<R>)
        return const_cast<NSObject*>(static_cast<const NSObject*>(value));
    else
        return reinterpret_cast<id>(static_cast<intptr_t>(value));
}

template <class Self, class Method, class R, class... A, size_t... I>
id invoke(Self* self, Method method, id* args, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>) {
        (self->*method)(argument<A>(args[I])...);
        return nullptr;
    } else {
        return result<R>((self->*method)(argument<A>(args[I])...));
    }
}

template <auto M>
struct Thunk;

template <class C, class R, class... A, R (C::*M)(A...)>
struct Thunk<M> {
    static_assert(sizeof...(A) <= 2, "at most two arguments");
    static id call(id self, id a1, id a2)
    {
        id args[] = {a1, a2};
        return invoke<C, decltype(M), R, A...>(static_cast<C*>(self), M, args, std::index_sequence_for<A...>{});
    }
};

template <class C, class R, class... A, R (C::*M)(A...) const>
struct Thunk<M> {
    static_assert(sizeof...(A) <= 2, "at most two arguments");
    static id call(id self, id a1, id a2)
    {
        id args[] = {a1, a2};
        return invoke<const C, decltype(M), R, A...>(static_cast<const C*>(self), M, args,
                                                     std::index_sequence_for<A...>{});
    }
};

}   // namespace NSObjectDetail
