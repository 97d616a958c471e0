// The system information, logging, modal alert and alert sound routines of the unit.
#include "Units/Utilities/CarbonUtilities.h"

#include "Platform/Carbon/Gestalt.h"
#include "Platform/Carbon/Sound.h"
#include "Platform/HIToolbox/Dialogs.h"
#include "Units/Utilities/FSUtilities.h"

#include <cstring>

namespace CarbonUtilities {

namespace {

// The system-sound action of the sound file registered last; 0: none.
SystemSoundActionID g_alertSound = 0;

// Keeps at most one sound registered. The new action stays registered after this returns, since
// the sound plays asynchronously, and is removed by the next call that plays a sound.
void playFile(const FSRef& file)
{
    if (g_alertSound != 0) {
        SystemSoundRemoveActionID(g_alertSound);
        g_alertSound = 0;
    }
    if (SystemSoundGetActionID(&file, &g_alertSound) == noErr)
        AlertSoundPlayCustomSound(g_alertSound);
    else
        g_alertSound = 0;
}

}   // namespace

// --- System information, logging and modal alerts

SInt32 MacOSVersion()
{
    SInt32 minor = 0;
    return Gestalt(gestaltSystemVersionMinor, &minor) == noErr ? minor : 0;
}

SInt32 MacOSVersion(SInt16 major, SInt16 minor)
{
    // The sum has the same form as MacOSFullVersion's result: 10 and 4 give 14.
    return SInt32(major) + minor;
}

SInt32 MacOSFullVersion()
{
    // A part that cannot be read counts as 0, so the sum may hold just the other part.
    SInt32 major = 0;
    if (Gestalt(gestaltSystemVersionMajor, &major) != noErr)
        major = 0;
    return major + MacOSVersion();
}

void WriteLog(const ShortString& text)
{
    CFShow(CFSTR(text));
}

void UserNotificationDialog(const ShortString& text)
{
    SInt16 hit = 0;
    // The text is the explanation under a fixed title, whereas ShowError makes it the title. Only
    // this routine stores the alert's status in Err.
    Err = StandardAlert(kAlertStopAlert, ShortString("Alert").pascal(), text.pascal(), nullptr, &hit);
}

void ShowError(const ShortString& text)
{
    SInt16 hit = 0;
    StandardAlert(kAlertCautionAlert, text.pascal(), ShortString(" ").pascal(), nullptr, &hit);
}

// --- Alert sounds

void Beep()
{
    SysBeep(1);
}

void PlayAlertSound(const FSRef& file)
{
    // A missing file changes nothing: the sound registered before stays registered.
    if (FSUtilities::FSRefExists(file))
        playFile(file);
}

void PlayAlertSound(const ShortString& name)
{
    // Unlike the FSRef overload, this drops the earlier sound before looking for the new one, so
    // an empty or unknown name still unregisters it. playFile then finds 0 and skips its own
    // removal.
    if (g_alertSound != 0) {
        SystemSoundRemoveActionID(g_alertSound);
        g_alertSound = 0;
    }
    const std::string folder = SoundDetail::systemSoundsFolder();
    FSRef file{};
    if (folder.empty() || name.empty() || !FSUtilities::FSGetPathRef(ShortString(folder + "/") + name, file))
        return;
    playFile(file);
}

}   // namespace CarbonUtilities
