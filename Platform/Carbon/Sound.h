// Alert sounds: the system beep and sound files registered as system-sound
// actions, played through the desktop's sound theme service (libcanberra,
// Linux/CanberraSound.cpp): the beep is the freedesktop.org sound theme's
// "bell" event, a registered file is played as it is (any format the sound
// service reads: Ogg, WAV...). Playing does not wait for the sound; with no
// sound service nothing is heard and nothing fails.
#pragma once

#include "Platform/Carbon/Files.h"

#include <string>

using SystemSoundActionID = UInt32;
constexpr OSStatus kSystemSoundUnspecifiedError = -1500;

// The duration is not used: the theme's bell has its own length.
void SysBeep(SInt16 duration);
// Registers the file under a new action ID (never 0); fnfErr when the
// reference names no file.
OSStatus SystemSoundGetActionID(const FSRef* userFile, SystemSoundActionID* outAction);
// kSystemSoundUnspecifiedError for an ID that is not registered.
OSStatus SystemSoundRemoveActionID(SystemSoundActionID action);
// Plays the registered file; an unknown ID plays nothing.
void AlertSoundPlayCustomSound(SystemSoundActionID action);

namespace SoundDetail {

// Not platform calls: where sounds go. The libcanberra one is the default;
// tests put their own in place.
class Player {
public:
    virtual ~Player() = default;
    // A sound theme event ("bell").
    virtual void playEvent(const std::string& eventID) = 0;
    virtual void playFile(const std::string& path) = 0;
};

Player& canberraPlayer();
// nil puts the libcanberra one back.
void setPlayerForTesting(Player* player);

// The folder of the desktop's standard alert sounds: the freedesktop.org
// sound theme's stereo sounds in the first data folder ($XDG_DATA_DIRS,
// default /usr/local/share:/usr/share) that has them; empty when none has.
std::string systemSoundsFolder();

}   // namespace SoundDetail
