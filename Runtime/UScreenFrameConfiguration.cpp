/*
 * Remembers where a widget window stands on each display, and finds or makes the record for a
 * given screen. ActiveConfiguration looks for a record with the screen's id; failing that it
 * copies another one and binds the copy with SetScreen, which replaces the id and bounds but
 * leaves the position, so the widget starts on the new display where it stood on the old one. An
 * origin of (-1, -1) stands for no position at all.
 */
#include "Runtime/UScreenFrameConfiguration.h"

#include "Platform/AppKit/NSScreen.h"
#include "Units/Cocoa/NSScreenUtilities.h"
#include "Units/TArchiverUnit.h"

#include <cstdio>

void TScreenFrameConfiguration::Construct(NSScreen* screen)
{
    SetScreen(screen);
    m_position = NSMakePoint(-1, -1);
    Initialize();
}

TScreenFrameConfiguration* TScreenFrameConfiguration::ActiveConfiguration(NSScreen* screen, TObjectArray* list)
{
    if (!screen || !list || list->Count() == 0)
        return nullptr;
    for (TObject* object : list->Elements<TObject>()) {
        auto* configuration = dynamic_cast<TScreenFrameConfiguration*>(object);
        if (configuration && configuration->IsDefinedForScreen(screen))
            return configuration;
    }
    // An id of 0 is the value before SetScreen has run, so a record bound to some display is
    // preferred as the model, and the first element serves only when there is none.
    TScreenFrameConfiguration* model = nullptr;
    for (TObject* object : list->Elements<TObject>()) {
        auto* configuration = dynamic_cast<TScreenFrameConfiguration*>(object);
        if (configuration && configuration->m_displayID != 0) {
            model = configuration;
            break;
        }
    }
    if (!model)
        model = dynamic_cast<TScreenFrameConfiguration*>(static_cast<TObject*>(list->GetFirstValue()));
    if (!model)
        return nullptr;
    auto* bound = static_cast<TScreenFrameConfiguration*>(model->Copy());
    bound->SetScreen(screen);
    list->AppendValue(bound);
    // The list holds its own reference, so the one from Copy is given back; the result stays valid
    // while the list keeps it.
    bound->Release();
    return bound;
}

void TScreenFrameConfiguration::SetScreen(NSScreen* screen)
{
    if (!screen)
        return;
    m_displayID = NSScreenUtilities::displayID(screen);
    const NSRect frame = screen->frame();
    // Only the size is taken: a screen at (1440, 0) of 1920 by 1080 gives {0, 0, 1920, 1080}, so
    // ContainsPoint expects points relative to the display.
    m_bounds = NSMakeRect(0, 0, frame.size.width, frame.size.height);
}

NSPoint TScreenFrameConfiguration::GetPosition() const
{
    return HasDefinedPosition() ? m_position : NSZeroPoint;
}

bool TScreenFrameConfiguration::IsDefinedForScreen(NSScreen* screen) const
{
    return screen && m_displayID == NSScreenUtilities::displayID(screen);
}

void TScreenFrameConfiguration::CopyInstanceVariables(TObject* source)
{
    inherited::CopyInstanceVariables(source);
    if (auto* other = dynamic_cast<TScreenFrameConfiguration*>(source)) {
        m_position = other->m_position;
        m_displayID = other->m_displayID;
        m_bounds = other->m_bounds;
    }
}

void TScreenFrameConfiguration::Show()
{
    std::printf("%s display %u position {%g, %g} size {%g, %g}\n", ClassRef().Name(), unsigned(m_displayID),
                double(m_position.x), double(m_position.y), double(m_bounds.size.width), double(m_bounds.size.height));
    std::fflush(stdout);
}

void TScreenFrameConfiguration::EncodeData(TArchiver* archiver)
{
    inherited::EncodeData(archiver);
    archiver->SetPointValue("position", m_position);
    archiver->SetIntegerValue("displayID", SInt32(m_displayID));
    archiver->SetRectValue("bounds", m_bounds);
}

void TScreenFrameConfiguration::DecodeData(TArchiver* archiver)
{
    inherited::DecodeData(archiver);
    m_position = archiver->GetPointValue("position");
    m_displayID = CGDirectDisplayID(archiver->GetIntegerValue("displayID"));
    m_bounds = archiver->GetRectValue("bounds");
}

void UScreenFrameConfiguration::Initialize()
{
    TObjectUnit::RegisterClass(TScreenFrameConfiguration::Class());
}
