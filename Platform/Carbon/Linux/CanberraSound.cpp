// Sounds through libcanberra, which hands them to the desktop's sound
// service (PulseAudio, PipeWire or ALSA) and does not wait for them.
#include "Platform/Carbon/Sound.h"

#include <canberra.h>

namespace {

class CanberraPlayer final : public SoundDetail::Player {
public:
    CanberraPlayer()
    {
        if (ca_context_create(&m_context) != CA_SUCCESS)
            m_context = nullptr;
        else
            ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Pendrels", nullptr);
    }
    ~CanberraPlayer() override
    {
        if (m_context)
            ca_context_destroy(m_context);
    }
    void playEvent(const std::string& eventID) override
    {
        if (m_context)
            ca_context_play(m_context, 0, CA_PROP_EVENT_ID, eventID.c_str(), nullptr);
    }
    void playFile(const std::string& path) override
    {
        if (m_context)
            ca_context_play(m_context, 0, CA_PROP_MEDIA_FILENAME, path.c_str(), nullptr);
    }

private:
    ca_context* m_context = nullptr;
};

}   // namespace

SoundDetail::Player& SoundDetail::canberraPlayer()
{
    static CanberraPlayer player;
    return player;
}
