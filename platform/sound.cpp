#include "platform/sound.h"

namespace {

constexpr size_t kKeptCalls = 1000;

std::vector<SoundCall>& Calls() {
    static std::vector<SoundCall> calls;
    return calls;
}

void Keep(const std::string& name, int how) {
    std::vector<SoundCall>& calls = Calls();
    if (calls.size() >= kKeptCalls) calls.erase(calls.begin());
    calls.push_back(SoundCall{name, how});
}

} // namespace

void PlaySoundNamed(const std::string& name, int how) {
    Keep(name, how);
}

void StopAllSounds() {
    Keep(std::string(), kSoundToEnd);
}

const std::vector<SoundCall>& SoundCalls() {
    return Calls();
}

void ClearSoundCalls() {
    Calls().clear();
}
