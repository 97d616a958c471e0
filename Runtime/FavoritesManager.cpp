/*
 * Keeps one in-memory list of mutable dictionaries and mirrors it to the user defaults. Lookups by
 * uuid go through Find, which hands back the stored dictionary itself, so changing the result
 * changes the list. Adding, removing and setting a property write the whole list out afterwards.
 * FavoritesForBundle alters entries without writing, and a later Save carries those changes along.
 */
#include "Runtime/FavoritesManager.h"

#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/ScriptDetails.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/Cocoa/SandboxUtilities.h"

#include <cstdio>

using NSStringShortStringUtilities::constantString;
using NSStringShortStringUtilities::shortUTF8String;

NSString* const FavoritesUnit::kFavoritesKey = "favorites"_ns;

namespace {

TFavoritesManager* g_sharedManager = nullptr;

void printLine(const char* prefix, const NSString* path)
{
    std::printf("%s%s\n", prefix, shortUTF8String(path).str().c_str());
    std::fflush(stdout);
}

}   // namespace

TFavoritesManager* TFavoritesManager::SharedManager()
{
    if (!g_sharedManager)
        FavoritesUnit::Initialize();
    return g_sharedManager;
}

// The array must exist before Load, which empties it without a null check.
void TFavoritesManager::Initialize()
{
    inherited::Initialize();
    if (!m_favorites)
        m_favorites = new NSMutableArray;
    Load();
}

void TFavoritesManager::Deallocate()
{
    if (m_favorites) {
        m_favorites->release();
        m_favorites = nullptr;
    }
    inherited::Deallocate();
}

void TFavoritesManager::Load()
{
    // Emptied before the default is read, so a missing default leaves an empty list, and changes
    // not yet saved are dropped.
    m_favorites->removeAllObjects();
    NSArray* stored = NSUserDefaults::standardUserDefaults()->arrayForKey(FavoritesUnit::kFavoritesKey);
    if (!stored)
        return;
    for (NSUInteger i = 0; i < stored->count(); ++i) {
        auto* details = dynamic_cast<NSDictionary*>(stored->objectAtIndex(i));
        if (!details)
            continue;
        // Other methods cast entries to NSMutableDictionary unchecked, so stored dictionaries go
        // in as mutable copies. The array retains the copy; the release gives up the reference
        // mutableCopy returned.
        NSMutableDictionary* favorite = details->mutableCopy();
        m_favorites->addObject(favorite);
        favorite->release();
    }
}

void TFavoritesManager::Save()
{
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(m_favorites, FavoritesUnit::kFavoritesKey);
    defaults->synchronize();
}

// A linear search in which the first match wins: of two entries with the same id, the later one is
// not reachable here. A nil uuid, or an entry without an id, matches nothing.
NSMutableDictionary* TFavoritesManager::Find(const NSString* uuid) const
{
    if (!uuid)
        return nullptr;
    for (NSUInteger i = 0; i < m_favorites->count(); ++i) {
        auto* favorite = static_cast<NSMutableDictionary*>(m_favorites->objectAtIndex(i));
        NSString* id = NSDictionaryScriptDetailsHelpers::scriptUUID(favorite);
        if (id && id->isEqualToString(uuid))
            return favorite;
    }
    return nullptr;
}

NSMutableDictionary* TFavoritesManager::GetFavorite(const NSString* uuid)
{
    NSMutableDictionary* favorite = Find(uuid);
    if (favorite) {
        NSString* bundle = NSDictionaryScriptDetailsHelpers::scriptBundle(favorite);
        if (!bundle || !NSStringPathUtilities::doesFileExist(bundle))
            TDesktopScript::Resolve(favorite);
    }
    return favorite;
}

NSArray* TFavoritesManager::FavoritesForBundle(TDesktopScript* script)
{
    NSMutableArray* found = NSMutableArray::array();
    NSString* uuid = script->GetUUID();
    NSString* bundle = script->GetBundle();
    for (NSUInteger i = 0; i < m_favorites->count(); ++i) {
        auto* favorite = static_cast<NSMutableDictionary*>(m_favorites->objectAtIndex(i));
        NSString* owner = NSDictionaryScriptDetailsHelpers::scriptOwner(favorite);
        if (!owner || !owner->isEqualToString(uuid))
            continue;
        // Set before the existence check, so an entry left out of the result is repointed too.
        if (bundle)
            favorite->setObject(bundle, "bundle"_ns);
        if (!bundle || !NSStringPathUtilities::doesFileExist(bundle)) {
            printLine("Bundle can't be found: ", bundle);
            continue;
        }
        // Access is asked for the folder that holds the bundle: for /a/b/Clock that is /a/b.
        NSString* folder = bundle->stringByDeletingLastPathComponent();
        if (!SandboxUtilities::StartAccessingBookmark(folder, true)) {
            printLine("failed to access favorite bundle: ", folder);
            continue;
        }
        found->addObject(favorite);
    }
    return NSArray::arrayWithArray(found);
}

void TFavoritesManager::AddFavorite(const NSDictionary* details)
{
    NSMutableDictionary* copy = ScriptDetails::CreateDeepCopy(details);
    if (!copy)
        return;
    m_favorites->addObject(copy);
    copy->release();
    Save();
}

void TFavoritesManager::RemoveFavorite(const NSString* uuid)
{
    if (NSMutableDictionary* favorite = Find(uuid)) {
        // Every entry equal to it goes too.
        favorite->retain();
        // The retain keeps the entry alive for the comparisons with the rest of the list, after
        // the list has dropped its own reference.
        m_favorites->removeObject(favorite);
        favorite->release();
    }
    Save();
}

void TFavoritesManager::SetProperty(const NSString* uuid, const ShortString& key, id value)
{
    NSMutableDictionary* favorite = Find(uuid);
    if (!favorite)
        return;
    // A dictionary cannot hold nil, so nil stands for removal.
    if (value)
        favorite->setObject(value, constantString(key));
    else
        favorite->removeObjectForKey(constantString(key));
    Save();
}

void FavoritesUnit::Initialize()
{
    // The pointer is set only once Create returns, so code that runs while the manager is being
    // made must not call SharedManager: it would start a second one.
    if (!g_sharedManager)
        g_sharedManager = TFavoritesManager::Create();
}
