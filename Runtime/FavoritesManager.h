// FavoritesManager: the user's favourite instances, script details kept in
// the user default "favorites" (an array, in the order they were added).
// Favourites are stored without "bundle" and found again by their "owner",
// the uuid of the bundle they were made from.
//
// One shared manager exists; FavoritesUnit::Initialize makes it at start-up
// and it loads the list at once. Main thread only.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/TObjectUnit.h"

class TDesktopScript;

class TFavoritesManager : public TObject {
    T_CLASS(TFavoritesManager, TObject)
public:
    // The shared manager, not owned by the caller.
    static TFavoritesManager* SharedManager();

    // An empty list, then Load.
    void Initialize() override;
    void Deallocate() override;

    // The first favourite whose "id" is the uuid; one whose bundle is gone
    // is resolved by its owner first (and answered either way). nil when
    // none has the id.
    NSMutableDictionary* GetFavorite(const NSString* uuid);
    // The favourites made from the script's bundle, in list order, each
    // pointed at that bundle (in memory, until the next save); those whose
    // bundle is missing or not accessible are left out with a line on
    // standard output. The favourites themselves, not copies (autoreleased array).
    NSArray* FavoritesForBundle(TDesktopScript* script);
    // Appends a copy of the details that shares nothing with them, and saves:
    // details handed here are often an instance's live properties.
    void AddFavorite(const NSDictionary* details);
    // Removes the first favourite with the id and every one equal to it,
    // then saves (also when none matched).
    void RemoveFavorite(const NSString* uuid);
    // Sets one entry of the favourite with the id and saves; nothing when
    // there is none. A nil value removes the entry.
    void SetProperty(const NSString* uuid, const ShortString& key, id value);
    // The list becomes mutable copies of the stored dictionaries (entries of
    // another type are dropped); empty when nothing is stored.
    void Load();
    // Stores the list and synchronises the user defaults.
    void Save();

    // The list itself (borrowed).
    NSMutableArray* GetFavorites() const { return m_favorites; }

private:
    NSMutableDictionary* Find(const NSString* uuid) const;

    NSMutableArray* m_favorites = nullptr;
};

namespace FavoritesUnit {

// The user default that holds the favourites.
extern NSString* const kFavoritesKey;   // "favorites"

// Start-up: makes the shared manager, which loads the list.
void Initialize();

}   // namespace FavoritesUnit
